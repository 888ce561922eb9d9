// SPDX-License-Identifier: MIT
// The page's lessons in headless Chromium: the same numbers as jiami-cli's models (trace, S-box,
// avalanche, patterns), the attack finding the secret key of a 2^24 range with its search in
// Web Workers, Cancel keeping the secret, the tour and the keyboard.
"use strict";

const { test, before, after } = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
const { Browser, serve, cli, tempFolder, Patience } = require("./driver.js");

let browser;
let server;
let page;
let work;

before(async () => {
  work = tempFolder();
  server = await serve();
  browser = await Browser.launch();
  page = await browser.newPage();
  await page.send("Storage.clearDataForOrigin", { origin: server.origin, storageTypes: "all" });
  await page.open(`${server.origin}/index.html`);
});

after(async () => {
  if (browser) await browser.close();
  if (server) await server.close();
  if (work) fs.rmSync(work, { recursive: true, force: true });
});

const cliJson = (args) => JSON.parse(cli([...args, "--json"], { cwd: work }).toString("utf8"));

test("a trace's states, drawn and computed, are jiami-cli trace --json's", { timeout: 120000 }, async () => {
  const cases = [
    { name: "text at index 0", text: "春眠不觉", index: 0, decrypt: 0 },
    { name: "ten rounds", block: "0123456789abcdef", index: 5, decrypt: 0 },
    { name: "decrypt, a large index", block: "fedcba9876543210", index: 4000000003, decrypt: 1 },
  ];
  await page.click("tab-rounds");
  for (const c of cases) {
    const args = ["trace", "-i", String(c.index), ...(c.decrypt ? ["-d"] : []), ...(c.text ? ["--text", c.text] : [c.block])];
    const expected = cliJson(args);
    const block = c.text ? (await page.eval(`JiamiWasm.callText("lab_block_from_text", ${JSON.stringify(c.text)})`)).block : c.block;
    const answer = await page.eval(`JiamiWasm.call("lab_trace", "${block}", ${c.index}, ${c.decrypt})`);
    assert.deepEqual(answer.trace, expected, c.name);

    // The view draws each state's bytes as the trace has them.
    await page.eval(`(() => { const s = Lessons.state; s.hex = "${block}"; s.text = ""; s.index = ${c.index}; s.direction = ${c.decrypt}; s.marked = null; Page.selectTab(document.getElementById("tab-rounds")); })()`);
    const drawn = await page.eval("[...document.querySelectorAll('#rounds-states .state')].map(s => [...s.querySelectorAll('.byte')].map(b => b.textContent).join(''))");
    assert.deepEqual(drawn, expected.steps.map((s) => s.block), c.name);
  }

  // An index the page cannot hold exactly is refused, never cast.
  for (const bad of [-1, 1.5, 2 ** 60, "NaN"]) {
    const answer = await page.eval(`JiamiWasm.call("lab_trace", "0123456789abcdef", ${bad}, 0)`);
    assert.match(answer.error || "", /not a whole number/, String(bad));
  }

  // Marking: input bit 0 reaches, after the first substitution, exactly the bits of column 0.
  await page.eval("Lessons.state.index = 0; Lessons.state.hex = '0000000000000000'; Page.selectTab(document.getElementById('tab-rounds'))");
  await page.eval("document.querySelector('#rounds-states .state[data-state=\"0\"] .bit[data-bit=\"0\"]').click()");
  const marked = await page.eval("[...document.querySelectorAll('#rounds-states .state[data-state=\"1\"] .bit.marked')].map(b => Number(b.dataset.bit))");
  assert.deepEqual(marked, [0, 8, 16, 24, 32, 40, 48, 56]);
  assert.deepEqual(page.consoleErrors, []);
});

test("the network's output for every column value is jiami-cli's S-box, and the inspector's sum adds up", async () => {
  const { sbox } = cliJson(["sbox"]);
  const outs = await page.eval("Array.from({ length: 256 }, (_, v) => JiamiWasm.call('lab_network', v, 0).out)");
  assert.deepEqual(outs, sbox);
  const back = await page.eval("Array.from({ length: 256 }, (_, v) => JiamiWasm.call('lab_network', v, 1).out)");
  assert.deepEqual(back.map((v) => sbox[v]), Array.from({ length: 256 }, (_, v) => v));

  await page.click("tab-network");
  await page.eval("document.getElementById('net-column').value = '200'; document.getElementById('net-column').dispatchEvent(new Event('change'))");
  assert.equal(await page.eval("document.querySelector('#net-grid .unit.fired').dataset.unit"), "200");
  await page.eval("document.querySelector('#net-grid .unit[data-unit=\"201\"]').click()");
  // 200 and 201 differ in one bit: 8 - 2 = 6, and the unit does not fire.
  assert.match(await page.eval("document.getElementById('net-sum').textContent"), /8 − 2 × 1 = 6; 不激活 does not fire/);
  assert.deepEqual(page.consoleErrors, []);
});

test("the permutation view draws jiami-cli's permutation, its cycles and the bit that stays", async () => {
  const tables = cliJson(["sbox"]);
  const facts = cliJson(["key"]);
  await page.click("tab-permutation");
  const cells = await page.eval("[...document.querySelectorAll('#perm-grid .perm')].map(c => c.textContent)");
  assert.deepEqual(cells, tables.inversePermutation.map((to, n) => `${n}→${to}`));
  assert.deepEqual(await page.eval("JiamiWasm.call('lab_permutation').cycles"), facts.permutationCycles);
  assert.match(await page.eval("document.getElementById('perm-fixed').textContent"), new RegExp(`: ${facts.permutationFixedBits.join(", ")}$`));
  assert.deepEqual(page.consoleErrors, []);
});

test("the avalanche statistics and the strict avalanche matrix are jiami-cli avalanche's", async () => {
  const expected = cliJson(["avalanche", "-n", "640", "-r", "3"]);
  const stats = await page.eval("JiamiWasm.call('lab_avalanche_statistics', 640, 3, 1)");
  assert.equal(stats.samples, 640);
  assert.deepEqual(stats.meanChangedBits, expected.byRounds.map((r) => r.meanChangedBits));
  const matrix = expected.sac.matrix;
  for (let i = 0; i < 64; i++) {
    for (let j = 0; j < 64; j++) {
      assert.ok(Math.abs(stats.sac[i][j] - matrix[i][j]) < 1e-9, `sac[${i}][${j}]: ${stats.sac[i][j]} vs ${matrix[i][j]}`);
    }
  }
  // The view's measurement draws what the core gives.
  await page.click("tab-avalanche");
  await page.eval("document.getElementById('sac-samples').value = '640'; document.getElementById('sac-rounds').value = '3'; document.getElementById('sac-run').click()");
  await page.waitFor("document.querySelectorAll('#sac-means .bar-row').length === 10", "the means");
  const shown = await page.eval("[...document.querySelectorAll('#sac-means .value')].map(v => Number(v.textContent))");
  assert.deepEqual(shown, expected.byRounds.map((r) => Number(r.meanChangedBits.toFixed(2))));
  assert.deepEqual(page.consoleErrors, []);
});

test("the patterns picture is encrypted as jiami-cli encrypts it, its repeats counted as jiami-cli patterns counts them", async () => {
  await page.click("tab-patterns");
  await page.waitFor("document.getElementById('pat-summary').textContent !== ''", "the patterns");
  const picture = Buffer.from((await page.eval("JiamiWasm.call('lab_example_picture')")).bytes, "hex");
  const file = path.join(work, "picture.bin");
  fs.writeFileSync(file, picture);
  cli(["encrypt", file, path.join(work, "picture.cipher")], { cwd: work });
  const modes = [
    { mode: 0, name: "position", rounds: 4 },
    { mode: 1, name: "fixed", rounds: 2 },
    { mode: 2, name: "chained", rounds: 4 },
  ];
  for (const m of modes) {
    const answer = await page.eval(`JiamiWasm.callBytes("lab_patterns", JiamiWasm.hexToBytes(JiamiWasm.call('lab_example_picture').bytes), ${m.mode}, ${m.rounds})`);
    const expected = cliJson(["patterns", "-m", m.name, ...(m.mode === 1 ? ["-r", String(m.rounds)] : []), file]);
    assert.equal(answer.mode, m.name);
    for (const side of ["plaintext", "ciphertext"]) {
      assert.equal(answer[side].blocks, expected[side].blocks, `${m.name} ${side}`);
      assert.equal(answer[side].distinct, expected[side].distinctBlocks, `${m.name} ${side}`);
      assert.equal(answer[side].repeated, expected[side].repeatedBlocks, `${m.name} ${side}`);
    }
    if (m.mode === 0) assert.deepEqual(Buffer.from(answer.cipher, "hex"), fs.readFileSync(path.join(work, "picture.cipher")));
  }
  assert.deepEqual(page.consoleErrors, []);
});

test("the attack finds the secret key of a 2^24 range in Web Workers; Cancel keeps it secret", { timeout: 600000 }, async () => {
  await page.click("tab-attack");

  // Cancelled in the range of all 2^32 seeds, which no machine searches in the test's time:
  // nothing revealed, and a search can start again.
  await page.eval("document.getElementById('atk-bits').value = '32'");
  await page.click("atk-new");
  await page.click("atk-start");
  await page.waitFor("document.getElementById('atk-status').textContent !== ''", "the first progress");
  await page.click("atk-cancel");
  assert.match(await page.eval("document.getElementById('atk-found').textContent"), /^已取消 cancelled/);
  assert.equal(await page.eval("document.getElementById('atk-secret')"), null);
  assert.equal(await page.eval("document.getElementById('atk-start').disabled"), false);

  await page.eval("document.getElementById('atk-bits').value = '24'");

  // The whole range: the workers find the key, and the secret is revealed as found.
  await page.click("atk-new");
  const ciphertext = await page.eval("document.getElementById('atk-case').textContent");
  assert.match(ciphertext, /16777216/);
  await page.click("atk-start");
  await page.waitFor("document.getElementById('atk-secret')", "the search's end", 500000);
  const secret = await page.eval("document.getElementById('atk-secret').textContent");
  assert.match(secret, /found$/);
  assert.doesNotMatch(secret, /not found/);
  const [, seed, schedule] = secret.match(/seed (\d+), 轮数表 schedule (\d{7})/);
  assert.match(await page.eval("document.getElementById('atk-found').textContent"), new RegExp(`seed ${seed}\\b`));

  // Independently: jiami-cli with the revealed key encrypts the window's first plaintext into the
  // attack's ciphertext, and the page decrypted it back with the key found.
  const settings = path.join(work, "secret.conf");
  fs.writeFileSync(settings, `[cipher]\nseed=${seed}\nroundSchedule=${schedule}\n`);
  const demo = path.join(work, "demo");
  fs.mkdirSync(demo);
  cli(["-s", settings, "demo", demo], { cwd: work });
  const attackCipher = await page.eval("JiamiWasm.hexToBytes(document.getElementById('atk-case').dataset.ciphertext).length");
  assert.equal(attackCipher, 128);
  assert.equal(await page.eval("document.getElementById('atk-case').dataset.ciphertext"), fs.readFileSync(path.join(demo, "yf.txt")).toString("hex"));
  const plaintext = new TextDecoder("gbk").decode(fs.readFileSync(path.join(demo, "xf.txt"))).replace(/\r\n/g, "\n");
  assert.equal(await page.eval("document.querySelector('#atk-result pre.decrypted').textContent"), plaintext);
  assert.deepEqual(page.consoleErrors, []);
});

test("the tour walks the lab's built-in steps and shows each in its view", async () => {
  const tour = JSON.parse(fs.readFileSync(path.join(__dirname, "..", "..", "lab", "tours", "default.json"), "utf8"));
  await page.click("tab-tour");
  await page.waitFor("document.getElementById('tour-position').textContent !== ''", "the tour");
  assert.equal(await page.eval("document.getElementById('tour-position').textContent"), `1 / ${tour.steps.length}`);
  const at = tour.steps.findIndex((s) => s.block === "ffffffffffffffff");
  for (let i = 0; i < at; i++) await page.click("tour-next");
  assert.equal(await page.eval("document.getElementById('tour-step-title').textContent"), tour.steps[at].title);
  await page.click("tour-show");
  assert.equal(await page.eval("document.getElementById('tab-rounds').getAttribute('aria-selected')"), "true");
  const states = await page.eval("[...document.querySelectorAll('#rounds-states .state')].map(s => [...s.querySelectorAll('.byte')].map(b => b.textContent).join(''))");
  assert.ok(states.length > 2);
  assert.ok(states.every((s) => s === "ffffffffffffffff"), "the all-FF block stays as it is");
  assert.deepEqual(page.consoleErrors, []);
});

test("the tabs answer the keyboard", async () => {
  await page.eval("document.getElementById('tab-window').click(); document.getElementById('tab-window').focus()");
  await page.key("ArrowRight", "ArrowRight", 39);
  assert.equal(await page.eval("document.activeElement.id"), "tab-rounds");
  assert.equal(await page.eval("document.getElementById('view-rounds').hidden"), false);
  assert.equal(await page.eval("document.getElementById('view-window').hidden"), true);
  await page.key("End", "End", 35);
  assert.equal(await page.eval("document.activeElement.id"), "tab-tour");
  await page.key("Home", "Home", 36);
  assert.equal(await page.eval("document.activeElement.id"), "tab-window");
  assert.deepEqual(page.consoleErrors, []);
});
