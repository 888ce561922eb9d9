// SPDX-License-Identifier: MIT
// The page's window in headless Chromium: its files byte for byte what jiami-cli makes, its
// errors the desktop's messages, nothing fetched but its own files, no console error.
"use strict";

const { test, before, after } = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
const { Browser, serve, cli, tempFolder, Site, Patience } = require("./driver.js");

let browser;
let server;
let work;

before(async () => {
  work = tempFolder();
  server = await serve();
  browser = await Browser.launch();
});

after(async () => {
  if (browser) await browser.close();
  if (server) await server.close();
  if (work) fs.rmSync(work, { recursive: true, force: true });
});

// A fresh page, with storage of its own (each test runs in a new browser context's origin
// data, cleared first).
async function freshPage(options) {
  const page = await browser.newPage(options);
  await page.send("Storage.clearDataForOrigin", { origin: server.origin, storageTypes: "all" });
  await page.open(`${server.origin}/index.html`);
  return page;
}

function write(name, bytes) {
  const file = path.join(work, name);
  fs.writeFileSync(file, bytes);
  return file;
}

// The desktop session of jiami-cli demo in a folder of its own: xf.txt, yf.txt, zf.txt.
function demoFiles(settings) {
  const folder = tempFolder("jiami-web-demo-");
  try {
    cli([...(settings ? ["-s", settings] : []), "demo", folder]);
    const files = {};
    for (const name of ["xf.txt", "yf.txt", "zf.txt"]) files[name] = fs.readFileSync(path.join(folder, name));
    return files;
  } finally {
    fs.rmSync(folder, { recursive: true, force: true });
  }
}

test("start, Encrypt and Decrypt give the desktop's files and text, byte for byte", async () => {
  const page = await freshPage({ downloads: work });
  assert.equal(await page.eval("document.getElementById('Memo1').value"), "xxxxxxxx");
  assert.deepEqual([...await page.driveFile("xf.txt")], [...Buffer.from("xxxxxxxx")]);

  await page.command("jiami");
  const expected = demoFiles();
  assert.deepEqual(await page.driveFile("xf.txt"), expected["xf.txt"]);
  assert.deepEqual(await page.driveFile("yf.txt"), expected["yf.txt"]);
  // The padded plaintext as the text area shows it (GBK decoded, a line break per CR LF), then
  // the status lines.
  const plaintext = new TextDecoder("gbk").decode(expected["xf.txt"]).replace(/\r\n/g, "\n");
  assert.match(plaintext, /^xxxxxxxx\n这是一个示范表演\n春晓 {12}Quorin\n[^]* {3}2003\.3\.1\. {8}$/);
  assert.equal(await page.eval("document.getElementById('Memo1').value"), `${plaintext}\ni=128\n加密过程\n结束`);

  await page.command("jiemi");
  assert.deepEqual(await page.driveFile("zf.txt"), expected["xf.txt"]);
  assert.match(await page.eval("document.getElementById('Memo1').value"), /解密过程\n结束$/);
  assert.equal(await page.errorText(), null);

  // The listing names the three files with their sizes, and each downloads as it is.
  const listing = await page.eval("[...document.querySelectorAll('#drive-files tbody tr')].map(r => r.cells[0].textContent + ' ' + r.cells[1].textContent)");
  assert.deepEqual(listing, ["xf.txt 128", "yf.txt 128", "zf.txt 128"]);
  await page.eval("document.querySelector('#drive-files button[data-file=\"yf.txt\"]').click()");
  const downloaded = path.join(work, "yf.txt");
  const end = Date.now() + Patience;
  while (!(fs.existsSync(downloaded) && fs.statSync(downloaded).size === 128) && Date.now() < end) {
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  assert.deepEqual(fs.readFileSync(downloaded), expected["yf.txt"]);

  // The drive folder is the page's storage: a reload finds the ciphertext still there.
  await page.open(`${server.origin}/index.html`);
  assert.deepEqual(await page.driveFile("yf.txt"), expected["yf.txt"]);
  assert.deepEqual(page.consoleErrors, []);
  await page.close();
});

test("a GBK file opened, encrypted and decrypted, as jiami-cli does", async () => {
  // LF line breaks, GBK text, a byte that starts no GBK sequence (0xFF), and the euro sign 0x80.
  const gbk = Buffer.concat([
    Buffer.from("first line\n", "latin1"),
    Buffer.from([0xc4, 0xe3, 0xba, 0xc3, 0x0a]), // 你好
    Buffer.from([0xff, 0x80, 0x41]),
  ]);
  const file = write("gbk.txt", gbk);
  const page = await freshPage();
  await page.pickFile("open-file", file);
  await page.waitFor("document.getElementById('Memo1').value.startsWith('first line')", "the opened file");
  assert.equal(await page.eval("document.getElementById('Memo1').value"), "first line\n你好\n\udcff€A");

  await page.command("jiami");
  const xf = await page.driveFile("xf.txt");
  // The file's bytes with CR LF breaks, then the sample lines, then the padding.
  const loaded = Buffer.from(gbk.toString("latin1").replace(/\n/g, "\r\n"), "latin1");
  assert.deepEqual(xf.subarray(0, loaded.length), loaded);
  assert.equal(xf.length % 8, 0);
  const xfFile = write("web-xf.txt", xf);
  cli(["encrypt", xfFile, path.join(work, "cli-yf.txt")], { cwd: work });
  assert.deepEqual(await page.driveFile("yf.txt"), fs.readFileSync(path.join(work, "cli-yf.txt")));

  await page.command("jiemi");
  assert.deepEqual(await page.driveFile("zf.txt"), xf);
  assert.deepEqual(page.consoleErrors, []);
  await page.close();
});

test("a file put as yf.txt decrypts as jiami-cli decrypts it; a short last block is reported", async () => {
  // Five whole blocks and three bytes more: the whole blocks decrypt as jiami-cli decrypts
  // them, and the tail is named in the error box, as the desktop's commands do.
  const bytes = Buffer.from(Array.from({ length: 43 }, (_, i) => (i * 37 + 11) & 255));
  const cipher = write("some-cipher.bin", bytes);
  const whole = write("whole-blocks.bin", bytes.subarray(0, 40));
  const page = await freshPage();
  await page.pickFile("put-yf-file", cipher);
  await page.waitFor("[...document.querySelectorAll('#drive-files tbody tr')].some(r => r.cells[0].textContent === 'yf.txt' && r.cells[1].textContent === '43')", "yf.txt listed");
  await page.command("jiemi");
  assert.equal(await page.errorText(), "/drive/yf.txt: 3 bytes at the end are not a whole 8-byte block and were not decrypted.");
  cli(["decrypt", whole, path.join(work, "cli-zf.txt")], { cwd: work });
  assert.deepEqual(await page.driveFile("zf.txt"), fs.readFileSync(path.join(work, "cli-zf.txt")));
  await page.close();
});

test("a session key and a settings file's key encrypt as jiami-cli does with that key, and neither is kept", async () => {
  const settings = write("mykey.conf", "[cipher]\nseed=3000000000\nroundSchedule=2718281\n");
  const expected = demoFiles(settings);
  const page = await freshPage();

  await page.eval("document.getElementById('key-seed').value = '3000000000'; document.getElementById('key-schedule').value = '2718281'");
  await page.eval("document.getElementById('key-form').requestSubmit()");
  assert.equal(await page.errorText(), null);
  assert.match(await page.eval("document.getElementById('key-source').textContent"), /session/);
  assert.equal(await page.eval("document.getElementById('key-seed').value + document.getElementById('key-schedule').value"), "");
  await page.command("jiami");
  assert.deepEqual(await page.driveFile("yf.txt"), expected["yf.txt"]);

  // Back to the built-in key, then the same key from a settings file.
  await page.click("key-builtin");
  await page.open(`${server.origin}/index.html`);
  await page.pickFile("key-settings-file", settings);
  await page.waitFor("/settings/.test(document.getElementById('key-source').textContent)", "the settings file's key");
  await page.command("jiami");
  assert.deepEqual(await page.driveFile("yf.txt"), expected["yf.txt"]);

  // Nothing of the key in the page's storage: only the theme, if anything, is kept.
  const stored = await page.eval("JSON.stringify(Object.keys(localStorage)) + JSON.stringify(Object.values(localStorage))");
  assert.doesNotMatch(stored, /3000000000|2718281/);
  await page.close();
});

test("bad input gives the desktop's messages and changes nothing", async () => {
  const page = await freshPage();
  const cases = [
    // A settings file with an unknown key, and one with a bad value: the message jiami-cli
    // gives after its prefix, as the desktop shows it (with a full stop).
    { name: "unknown key", input: "key-settings-file", file: write("bad.conf", "[cipher]\nseed=12\nfoo=1\n"), settings: true },
    { name: "bad value", input: "key-settings-file", file: write("bad2.conf", "[cipher]\nseed=abc\n"), settings: true },
    // One byte over the text area's capacity.
    { name: "over the limit", input: "open-file", file: write("big.txt", Buffer.alloc(16 * 1024 * 1024 + 1, 0x61)), message: "Text exceeds memo capacity." },
  ];
  for (const c of cases) {
    let message = c.message;
    if (c.settings) {
      const r = require("node:child_process").spawnSync(require("./driver.js").Cli, ["-s", path.basename(c.file), "key"], { cwd: work, encoding: "utf8" });
      assert.notEqual(r.status, 0, c.name);
      message = `${r.stderr.trim().replace(/^jiami-cli: /, "")}.`;
    }
    const before = await page.eval("document.getElementById('Memo1').value");
    await page.pickFile(c.input, c.file);
    await page.waitFor("document.getElementById('error-box').open", `${c.name}: the error box`);
    assert.equal(await page.errorText(), message, c.name);
    await page.dismissError();
    assert.equal(await page.eval("document.getElementById('Memo1').value"), before, c.name);
    assert.match(await page.eval("document.getElementById('key-source').textContent"), /built-in/, c.name);
  }

  // A file far beyond the limit (a sparse 2 GiB) is refused as quickly, without being read
  // whole, even though its text would end at its first NUL.
  const huge = path.join(work, "huge.txt");
  fs.writeFileSync(huge, "a");
  fs.truncateSync(huge, 2 * 1024 * 1024 * 1024);
  await page.pickFile("open-file", huge);
  await page.waitFor("document.getElementById('error-box').open", "the huge file's answer");
  assert.equal(await page.errorText(), "Text exceeds memo capacity.");
  await page.dismissError();
  assert.equal(await page.eval("document.getElementById('Memo1').value"), "xxxxxxxx");

  // Text GBK cannot hold: Encrypt names the character and its line, and writes nothing.
  await page.typeInto("Memo1", "ok\nsmile \u{1F600}");
  await page.command("jiami");
  assert.match(await page.errorText(), /^Line 2: the character .*U\+1F600/);
  await page.dismissError();
  assert.equal(await page.eval("document.getElementById('Memo1').value"), "ok\nsmile \u{1F600}");
  assert.deepEqual([...await page.driveFile("xf.txt")], [...Buffer.from("xxxxxxxx")]);

  // Decrypt with no yf.txt: "File not found", and the status line stays.
  await page.typeInto("Memo1", "fine");
  await page.eval("JiamiWasm.module.FS.readdir('/drive').includes('yf.txt') && JiamiWasm.module.FS.unlink('/drive/yf.txt')");
  await page.command("jiemi");
  assert.equal(await page.errorText(), "File not found.");
  await page.dismissError();
  assert.equal(await page.eval("document.getElementById('Memo1').value"), "fine\n解密过程");
  assert.deepEqual(page.consoleErrors, []);
  await page.close();
});

test("打开 asks before a file replaces typed text; declined, the text stays", async () => {
  const page = await freshPage();
  await page.typeInto("Memo1", "typed, not yet encrypted");
  const dialog = new Promise((resolve) => page.browser.on((m) => {
    if (m.sessionId === page.sessionId && m.method === "Page.javascriptDialogOpening") resolve(m.params);
  }));
  const clicked = page.click("open");  // held up by the question until it is answered
  const asked = await dialog;
  assert.equal(asked.type, "confirm");
  assert.match(asked.message, /replaces the text you typed/);
  await page.send("Page.handleJavaScriptDialog", { accept: false });
  await clicked;
  assert.equal(await page.eval("document.getElementById('Memo1').value"), "typed, not yet encrypted");
  await page.close();
});

test("the page asks for nothing but its own files", async () => {
  server.requests.length = 0;
  const page = await freshPage();
  await page.command("jiami");
  const own = new Set(["/index.html", ...fs.readdirSync(Site).map((f) => `/${f}`), "/tours/default.json"]);
  const elsewhere = page.requests.filter((url) => !url.startsWith(`${server.origin}/`) && !url.startsWith("blob:") && !url.startsWith("data:") && url !== "about:blank");
  assert.deepEqual(elsewhere, []);
  assert.deepEqual(server.requests.filter((p) => !own.has(p)), []);
  assert.deepEqual(page.consoleErrors, []);
  await page.close();
});
