// SPDX-License-Identifier: MIT
// The lab's lessons: rounds, network and unit inspector, avalanche and strict avalanche,
// patterns with modes, the attack with its search in Web Workers, and the guided tour. Every
// number drawn here is an answer of the core.
"use strict";

const Lessons = (() => {
  const $ = (id) => document.getElementById(id);
  const call = (...args) => JiamiWasm.call(...args);
  const ok = (answer) => Page.succeeded(answer);

  function el(tag, props, ...children) {
    const e = document.createElement(tag);
    if (props) {
      for (const [k, v] of Object.entries(props)) {
        if (k === "class") e.className = v;
        else if (k === "text") e.textContent = v;
        else if (k === "style") e.style.cssText = v; // through CSSOM, which the page's policy allows
        else if (k.startsWith("on")) e.addEventListener(k.slice(2), v);
        else e.setAttribute(k, v);
      }
    }
    for (const c of children) if (c !== null && c !== undefined) e.append(c);
    return e;
  }

  const hexOf = (v, digits = 2) => v.toString(16).padStart(digits, "0");
  const cleanHex = (text) => text.replace(/[^0-9a-fA-F]/g, "").toLowerCase();

  // The block the rounds and the avalanche start from, shared as in the lab's session.
  const block = { text: "春眠不觉", hex: "", index: 0, direction: 0, bit: 0, marked: null };

  function setBlockFromText(text) {
    const answer = JiamiWasm.callText("lab_block_from_text", text);
    if (!ok(answer)) return false;
    block.text = text;
    block.hex = answer.block;
    return true;
  }

  function setBlockFromHex(hex) {
    const h = cleanHex(hex);
    if (h.length !== 16) {
      Page.showError("A block is 16 hex digits.");
      return false;
    }
    block.hex = h;
    block.text = "";
    return true;
  }

  // The block controls, one set per view that uses them.
  function blockControls(container, onChange) {
    const text = el("input", { type: "text", value: block.text, "aria-label": "文本 Text", size: "10" });
    const hex = el("input", { type: "text", value: block.hex, "aria-label": "十六进制 Hex", size: "18", spellcheck: "false" });
    const index = el("input", { type: "number", min: "0", value: String(block.index), "aria-label": "分组序号 Block index" });
    const direction = el("select", { "aria-label": "方向 Direction" },
      el("option", { value: "0", text: "加密 encrypt" }), el("option", { value: "1", text: "解密 decrypt" }));
    const refresh = () => {
      text.value = block.text;
      hex.value = block.hex;
      index.value = String(block.index);
      direction.value = String(block.direction);
    };
    text.addEventListener("change", () => { if (setBlockFromText(text.value)) onChange(); refresh(); });
    hex.addEventListener("change", () => { if (setBlockFromHex(hex.value)) onChange(); refresh(); });
    index.addEventListener("change", () => {
      const v = Number(index.value);
      if (Number.isInteger(v) && v >= 0 && v <= Number.MAX_SAFE_INTEGER) block.index = v;
      onChange();
      refresh();
    });
    direction.addEventListener("change", () => { block.direction = Number(direction.value); onChange(); });
    container.append(
      el("label", null, "文本 Text (≤ 8 字节 bytes) ", text),
      el("label", null, "分组 Block (hex) ", hex),
      el("label", null, "序号 Index ", index),
      el("label", null, "方向 Direction ", direction));
    return refresh;
  }

  // An 8x8 bit matrix: row r is byte r, column c is bit c.
  function bitGrid(hex, options = {}) {
    const bytes = JiamiWasm.hexToBytes(hex);
    const grid = el("div", { class: "bits", role: "grid", "aria-label": options.label || "位 Bits" });
    for (let r = 0; r < 8; r++) {
      const row = el("div", { class: "bit-row", role: "row" });
      for (let c = 0; c < 8; c++) {
        const n = 8 * r + c;
        const on = (bytes[r] >> c) & 1;
        const cell = el("button", {
          type: "button", role: "gridcell", class: `bit b${on}`, "data-bit": String(n),
          "aria-label": `位 bit ${n} = ${on}`, text: String(on),
        });
        if (options.mark && options.mark(n)) cell.classList.add("marked");
        if (options.differ && options.differ(n)) cell.classList.add("differs");
        if (options.onBit) cell.addEventListener("click", () => options.onBit(n));
        row.append(cell);
      }
      row.append(el("span", { class: "byte", text: hexOf(bytes[r]) }));
      grid.append(row);
    }
    return grid;
  }

  function bitOfWord(hexWord, n) {
    // A 64-bit word as 16 hex digits, bit 0 the lowest.
    const nibble = parseInt(hexWord[15 - (n >> 2)], 16);
    return (nibble >> (n & 3)) & 1;
  }

  function stepName(step) {
    if (step.layer === "input") return "输入 input";
    if (step.layer === "substitute") return `代换 substitute ${step.round}`;
    return `置换 permute ${step.round}`;
  }

  // ---- Rounds ---------------------------------------------------------------------------------
  let refreshRoundsControls = null;

  function drawRounds() {
    const answer = call("lab_trace", block.hex, block.index, block.direction);
    if (!ok(answer)) return;
    const trace = answer.trace;
    const steps = trace.steps;
    $("rounds-summary").textContent =
      `分组 block ${trace.index}: 序号 mod 7 = ${trace.index % 7}, 轮数表数字 schedule digit ${answer.scheduleDigit}, ` +
      `${trace.rounds} 次代换 substitutions, ${steps.length} 个状态 states. ` +
      `结果 result ${steps[steps.length - 1].block}` +
      (block.marked ? ` · 标记 marked: ${block.marked.state === 0 ? "输入位 input bit" : "状态 state " + block.marked.state + " 位 bit"} ${block.marked.bit}` : "");
    const states = $("rounds-states");
    states.textContent = "";
    steps.forEach((step, s) => {
      const mark = (n) => {
        const m = block.marked;
        if (!m) return false;
        if (m.state === 0) return bitOfWord(answer.reaches[s][m.bit], n) === 1;
        if (s === m.state) return n === m.bit;
        if (s > m.state) return false;
        return bitOfWord(answer.dependsOn[m.state][m.bit], n) === 1 && s === 0;
      };
      const card = el("figure", { class: "state", "data-state": String(s) },
        el("figcaption", { text: `${s}. ${stepName(step)}` }),
        bitGrid(cleanHex(step.block), {
          label: stepName(step), mark,
          onBit: (n) => {
            block.marked = block.marked && block.marked.state === s && block.marked.bit === n ? null : { state: s, bit: n };
            drawRounds();
          },
        }));
      if (step.columns) {
        card.append(el("div", { class: "columns" },
          ...step.columns.map((c, i) => el("span", {
            title: `列 column ${i}: 单元 unit ${c.fired} 激活 fired, 其他最大和 others' largest sum ${c.otherMax}`,
            text: `${hexOf(c.in)}→${hexOf(c.out)}`,
          }))));
      }
      states.append(card);
    });
  }

  // ---- Network ---------------------------------------------------------------------------------
  let selectedUnit = null;

  function drawNetwork() {
    const column = Number($("net-column").value);
    const direction = Number($("net-direction").value);
    const net = call("lab_network", column, direction);
    if (!ok(net)) return;
    $("net-summary").textContent =
      `列 column ${hexOf(net.in)} → 单元 unit ${net.fired} 的和为 8, 超过阈值 7 (sums to 8, over the threshold 7) → 输出 out ${hexOf(net.out)}; ` +
      `其他单元最大 the others at most ${Math.max(...net.matchSums.filter((_, j) => j !== net.fired))}.`;
    const grid = $("net-grid");
    grid.textContent = "";
    net.matchSums.forEach((sum, j) => {
      const cell = el("button", {
        type: "button", class: `unit s${sum < 0 ? "m" + -sum : sum}`, "data-unit": String(j),
        title: `单元 unit ${j} (${hexOf(j)}): 和 sum ${sum}`, "aria-label": `单元 unit ${j}, 和 sum ${sum}`, text: String(sum),
      });
      if (j === net.fired) cell.classList.add("fired");
      if (j === selectedUnit) cell.classList.add("selected");
      cell.addEventListener("click", () => { selectedUnit = j; drawNetwork(); });
      grid.append(cell);
    });
    inspect(column, selectedUnit === null ? net.fired : selectedUnit, direction);
  }

  function inspect(column, unit, direction) {
    const u = call("lab_unit", column, unit, direction);
    if (!ok(u)) return;
    const table = el("table", { class: "inspector" },
      el("tr", null, el("th", { text: "r" }), ...u.inputs.map((_, r) => el("th", { text: `r${r}` }))),
      el("tr", null, el("th", { text: "列 column" }), ...u.inputs.map((v) => el("td", { text: v > 0 ? "+1" : "−1" }))),
      el("tr", null, el("th", { text: "权重 weight" }), ...u.weights.map((v, r) => el("td", { class: v !== u.inputs[r] ? "differs" : "", text: v > 0 ? "+1" : "−1" }))));
    const box = $("net-inspector");
    box.textContent = "";
    box.append(
      el("p", { text: `单元 unit ${u.unit} (权重 weights ${hexOf(u.weightValue)}), 列 column ${hexOf(u.column)}` }),
      table,
      el("p", { id: "net-sum", text: `和 sum = 8 − 2 × ${u.differingBits} = ${u.sum}; ${u.fires ? `激活 fires → 输出 gives ${hexOf(u.outputValue)}` : "不激活 does not fire"}` }));
    const sbox = $("net-sbox");
    sbox.textContent = "";
    const head = el("div", { class: "sbox-row" }, el("span", { class: "h", text: "" }));
    for (let l = 0; l < 16; l++) head.append(el("span", { class: "h", text: hexOf(l, 1) }));
    sbox.append(head);
    for (let h = 0; h < 16; h++) {
      const row = el("div", { class: "sbox-row" }, el("span", { class: "h", text: hexOf(h, 1) }));
      for (let l = 0; l < 16; l++) {
        const v = 16 * h + l;
        const cell = el("span", { text: hexOf(u.sbox[v]) });
        if (v === column) cell.classList.add("selected");
        if (u.sboxFixedPoints.includes(v) && direction === 0) cell.classList.add("fixed");
        row.append(cell);
      }
      sbox.append(row);
    }
  }

  // ---- Permutation ---------------------------------------------------------------------------
  function drawPermutation() {
    const p = call("lab_permutation");
    if (!ok(p)) return;
    const grid = $("perm-grid");
    grid.textContent = "";
    p.goesTo.forEach((to, n) => {
      const cell = el("span", { class: "perm", "data-bit": String(n), role: "gridcell", text: `${n}→${to}`,
        "aria-label": `位 bit ${n} 到 goes to ${to}` });
      if (p.fixedBits.includes(n)) cell.classList.add("fixed");
      grid.append(cell);
    });
    $("perm-fixed").textContent = `不动的位 bits that stay where they are: ${p.fixedBits.join(", ")}`;
    $("perm-cycles").textContent = `${p.cycles.length} 个循环 cycles: ${p.cycles.map((c) => `(${c.join(" ")})`).join(" ")}`;
  }

  // ---- Avalanche --------------------------------------------------------------------------------
  let refreshAvalancheControls = null;

  function drawAvalanche() {
    const a = call("lab_avalanche", block.hex, block.index, block.bit, block.direction);
    if (!ok(a)) return;
    const steps = $("avalanche-steps");
    steps.textContent = "";
    steps.append(el("p", { class: "summary", text: `翻转输入位 flipped input bit ${a.bit}; ${a.rounds} 次代换 substitutions; 最后改变 finally changed: ${a.steps[a.steps.length - 1].changed} / 64` }));
    a.steps.forEach((s, i) => {
      steps.append(el("figure", { class: "state", "data-state": String(i) },
        el("figcaption", { text: `${i}. ${stepName(s)}: ${s.changed} 位不同 bits differ` }),
        bitGrid(s.flipped, {
          label: stepName(s), differ: (n) => bitOfWord(s.difference, n) === 1,
          onBit: i === 0 ? (n) => { block.bit = n; drawAvalanche(); } : null,
        }),
        el("div", { class: "meter" }, el("span", { style: `width:${(100 * s.changed) / 64}%` }))));
    });
  }

  function measureAvalanche() {
    // At most a million samples, under a second's work: the page never holds up for long.
    const samples = Math.min(1000000, Math.max(64, Math.floor(Number($("sac-samples").value) || 20000)));
    const rounds = Math.min(10, Math.max(1, Math.floor(Number($("sac-rounds").value) || 4)));
    $("sac-samples").value = String(samples);
    $("sac-rounds").value = String(rounds);
    $("sac-info").textContent = "测量中… measuring";
    // Drawn after the message shows: the measurement holds the page for a moment.
    setTimeout(() => {
      const stats = call("lab_avalanche_statistics", samples, rounds, 1);
      if (!ok(stats)) { $("sac-info").textContent = ""; return; }
      const bars = $("sac-means");
      bars.textContent = "";
      stats.meanChangedBits.forEach((mean, r) => {
        bars.append(el("div", { class: "bar-row" },
          el("span", { class: "label", text: `${r + 1} 轮 rounds` }),
          el("span", { class: "bar-track" }, el("span", { style: `width:${(100 * mean) / 64}%` })),
          el("span", { class: "value", text: mean.toFixed(2) })));
      });
      const canvas = $("sac-map");
      const g = canvas.getContext("2d");
      const cell = canvas.width / 64;
      for (let i = 0; i < 64; i++) {
        for (let j = 0; j < 64; j++) {
          const p = stats.sac[i][j];
          // 0.5, the ideal, is mid grey; 0 dark blue, 1 bright yellow.
          const hue = p < 0.5 ? 230 : 55;
          const light = 20 + 60 * p;
          g.fillStyle = `hsl(${hue}, ${Math.round(Math.abs(p - 0.5) * 180)}%, ${light}%)`;
          g.fillRect(j * cell, i * cell, cell, cell);
        }
      }
      $("sac-info").textContent =
        `${stats.samples} 个样本 samples, ${stats.sacRounds} 轮 rounds: 行 = 翻转的输入位 row = the flipped input bit, 列 = 输出位 column = the output bit; 灰色 = 0.5 是理想值 grey, 0.5, is ideal.`;
    }, 20);
  }

  // ---- Patterns -----------------------------------------------------------------------------
  let patternBytes = null;
  let patternWidth = 128;

  function drawBytes(canvas, bytes, width) {
    const height = Math.max(1, Math.ceil(bytes.length / width));
    canvas.width = width;
    canvas.height = height;
    const g = canvas.getContext("2d");
    const image = g.createImageData(width, height);
    for (let i = 0; i < width * height; i++) {
      const v = i < bytes.length ? bytes[i] : 0;
      image.data[4 * i] = image.data[4 * i + 1] = image.data[4 * i + 2] = v;
      image.data[4 * i + 3] = 255;
    }
    g.putImageData(image, 0, 0);
  }

  function drawPatterns() {
    if (!patternBytes) {
      const example = call("lab_example_picture");
      patternBytes = JiamiWasm.hexToBytes(example.bytes);
      patternWidth = example.width;
      $("pat-width").value = String(patternWidth);
    }
    const mode = Number($("pat-mode").value);
    const rounds = Number($("pat-rounds").value);
    $("pat-rounds").disabled = mode !== 1;
    const answer = JiamiWasm.callBytes("lab_patterns", patternBytes, mode, rounds);
    if (!ok(answer)) return;
    const width = Math.max(8, Number($("pat-width").value) || 128);
    drawBytes($("pat-plain"), patternBytes, width);
    drawBytes($("pat-cipher"), JiamiWasm.hexToBytes(answer.cipher), width);
    const p = answer.plaintext;
    const c = answer.ciphertext;
    $("pat-summary").textContent =
      `${p.blocks} 个分组 blocks. 明文 plaintext: ${p.distinct} 种不同 distinct, ${p.repeated} 个重复 repeated; ` +
      `密文 ciphertext (${answer.mode}): ${c.distinct} 种不同 distinct, ${c.repeated} 个重复 repeated.`;
  }

  // ---- Attack -------------------------------------------------------------------------------------
  const attack = { current: null, workers: [], started: 0, found: [], searched: [], finished: 0 };
  const ChunkPositions = 1 << 20;

  function newSecret() {
    cancelSearch(false);
    const answer = call("attack_new", Number($("atk-bits").value));
    if (!ok(answer)) return;
    attack.current = answer;
    $("atk-case").dataset.ciphertext = answer.ciphertext;
    $("atk-case").textContent =
      `密文 ciphertext (${answer.ciphertext.length / 2} 字节 bytes): ${answer.ciphertext.slice(0, 48)}… · ` +
      `搜索的位置 positions searched: ${answer.first} – ${answer.last} (${answer.last - answer.first + 1}) · ${answer.guesses} 种猜测 guesses (padding 1–8)`;
    $("atk-result").textContent = "";
    $("atk-status").textContent = "";
    $("atk-progress").value = 0;
  }

  function workerCount() {
    return Math.max(1, Math.min(navigator.hardwareConcurrency || 2, 32));
  }

  function startSearch() {
    if (!attack.current) newSecret();
    if (attack.workers.length) return;
    const { first, last, ciphertext } = attack.current;
    const n = Math.min(workerCount(), last - first + 1);
    attack.found = [];
    attack.searched = new Array(n).fill(0);
    attack.finished = 0;
    attack.started = performance.now();
    const total = last - first + 1;
    $("atk-start").disabled = true;
    $("atk-cancel").disabled = false;
    $("atk-result").textContent = "";
    for (let k = 1; k <= n; k++) {
      const part = call("lab_part", first, last, k, n);
      const worker = new Worker("search-worker.js");
      worker.onmessage = (event) => {
        const m = event.data;
        if (m.error) {
          cancelSearch(false);
          Page.showError(m.error);
          return;
        }
        attack.searched[k - 1] = m.searched;
        for (const c of m.candidates || []) attack.found.push(c);
        if (m.done) attack.finished++;
        const searched = attack.searched.reduce((a, b) => a + b, 0);
        const seconds = (performance.now() - attack.started) / 1000;
        const rate = searched / Math.max(seconds, 1e-3);
        $("atk-progress").value = searched / total;
        const whole = call("attack_duration", 4294967296 / rate);
        $("atk-status").textContent =
          `${n} 个线程 workers · 已搜索 searched ${searched} / ${total} · ${seconds.toFixed(1)} 秒 s · ` +
          `${Math.round(rate).toLocaleString("en")} 种子/秒 seeds/s · 全部 2^32 个种子需要 all 2^32 seeds would take ${whole.text || ""}`;
        if (attack.finished === n) finishSearch(false);
      };
      worker.onerror = (event) => {
        event.preventDefault();
        cancelSearch(false);
        Page.showError(`search worker: ${event.message || "failed"}`);
      };
      worker.postMessage({ ciphertext, first: part.first, last: part.last, chunk: ChunkPositions });
      attack.workers.push(worker);
    }
  }

  function stopWorkers() {
    for (const w of attack.workers) w.terminate();
    attack.workers = [];
    $("atk-start").disabled = false;
    $("atk-cancel").disabled = true;
  }

  function cancelSearch(report) {
    if (!attack.workers.length) return;
    stopWorkers();
    if (report) finishSearch(true);
  }

  function finishSearch(cancelled) {
    stopWorkers();
    const searched = attack.searched.reduce((a, b) => a + b, 0);
    const seconds = (performance.now() - attack.started) / 1000;
    const lines = attack.found.map((c) => `${c.seed} ${c.schedule} ${c.knownText}`).join("\n");
    const r = call("attack_finish", lines, cancelled ? 1 : 0, searched, seconds);
    if (!ok(r)) return;
    const box = $("atk-result");
    box.textContent = "";
    const keys = r.candidates.length
      ? `找到的密钥 keys found: ${r.candidates.map((c) => `种子 seed ${c.seed}, 轮数表 schedule ${c.schedule}`).join("; ")}`
      : "没有找到密钥 no key found";
    box.append(el("p", { id: "atk-found", text: cancelled
      ? `已取消 cancelled, 秘密仍然保密 the secret stays hidden (搜索了 searched ${searched}). ${keys}`
      : keys }));
    if (r.secret) {
      box.append(el("p", { id: "atk-secret", text: `秘密密钥 the secret key: 种子 seed ${r.secret.seed}, 轮数表 schedule ${r.secret.schedule} — ${r.found ? "找到了 found" : "没有找到 not found"}` }));
      if (r.decrypted !== undefined) box.append(el("pre", { class: "decrypted", text: r.decrypted }));
    }
  }

  function weakOnes() {
    const t = call("lab_trace", "ffffffffffffffff", 5, 0);
    if (!ok(t)) return;
    const steps = t.trace.steps;
    $("weak-ones-result").textContent =
      `ffffffffffffffff, 分组 block 5, ${t.trace.rounds} 轮 rounds → ${steps[steps.length - 1].block}`;
  }

  function weakFixed() {
    const f = call("lab_key_facts");
    if (!ok(f)) return;
    $("weak-fixed-result").textContent =
      `S[v] = v: ${f.sboxFixedPoints.map((v) => hexOf(v)).join(", ") || "—"} · 不动的位 bits that stay: ${f.permutationFixedBits.join(", ")} · 各类的轮数 rounds by index mod 7: ${f.roundsByIndexMod7.join(" ")}`;
  }

  // ---- Tour ---------------------------------------------------------------------------------
  const tour = { steps: [], at: 0, title: "" };

  async function loadTour() {
    try {
      const response = await fetch("tours/default.json");
      const data = await response.json();
      tour.title = data.title;
      tour.steps = data.steps;
    } catch (e) {
      tour.steps = [];
      tour.title = "导览没有加载 The tour did not load";
    }
    drawTour();
  }

  // The lab's views that the page does not have are shown in the nearest one it has.
  const TourViews = { rounds: "rounds", network: "network", permutation: "permutation", avalanche: "avalanche",
    patterns: "patterns", compare: "avalanche", mirror: "rounds", attack: "attack" };

  function drawTour() {
    $("tour-title").textContent = tour.title;
    const step = tour.steps[tour.at];
    $("tour-position").textContent = tour.steps.length ? `${tour.at + 1} / ${tour.steps.length}` : "";
    $("tour-prev").disabled = tour.at === 0;
    $("tour-next").disabled = tour.at + 1 >= tour.steps.length;
    $("tour-step-title").textContent = step ? step.title : "";
    $("tour-explanation").textContent = step ? step.explanation || "" : "";
    $("tour-question").textContent = step && step.question ? `问题 Question: ${step.question}` : "";
  }

  function showTourStep() {
    const step = tour.steps[tour.at];
    if (!step) return;
    if (typeof step.text === "string") setBlockFromText(step.text);
    if (typeof step.block === "string") setBlockFromHex(step.block);
    if (Number.isInteger(step.index)) block.index = step.index;
    if (step.direction) block.direction = step.direction === "decrypt" ? 1 : 0;
    block.marked = null;
    const view = TourViews[step.view] || "rounds";
    Page.selectTab($(`tab-${view}`), true);
  }

  // ---- Wiring -------------------------------------------------------------------------------
  const drawn = {};

  function shown(view) {
    const draw = { rounds: drawRounds, network: drawNetwork, permutation: drawPermutation, avalanche: drawAvalanche, patterns: drawPatterns }[view];
    if (view === "rounds" && refreshRoundsControls) refreshRoundsControls();
    if (view === "avalanche" && refreshAvalancheControls) refreshAvalancheControls();
    if (draw && JiamiWasm.module) draw();
    drawn[view] = true;
  }

  function keyChanged() {
    // Every lesson reads the key in use: the one shown is drawn again.
    const current = document.querySelector('[role="tab"][aria-selected="true"]');
    if (current) shown(current.id.replace(/^tab-/, ""));
    $("weak-fixed-result").textContent = "";
    $("weak-ones-result").textContent = "";
  }

  function start() {
    setBlockFromText(block.text);
    refreshRoundsControls = blockControls($("rounds-controls"), drawRounds);
    refreshAvalancheControls = blockControls($("avalanche-controls"), drawAvalanche);
    $("net-column").addEventListener("change", () => { selectedUnit = null; drawNetwork(); });
    $("net-direction").addEventListener("change", () => { selectedUnit = null; drawNetwork(); });
    $("sac-run").addEventListener("click", measureAvalanche);
    $("pat-mode").addEventListener("change", drawPatterns);
    $("pat-rounds").addEventListener("change", drawPatterns);
    $("pat-width").addEventListener("change", drawPatterns);
    $("pat-example").addEventListener("click", () => { patternBytes = null; drawPatterns(); });
    $("pat-file").addEventListener("click", () => $("pat-file-input").click());
    $("pat-file-input").addEventListener("change", async (event) => {
      const file = event.target.files[0];
      event.target.value = "";
      if (!file) return;
      // A picture of the first 4 MiB is plenty to see the patterns.
      patternBytes = new Uint8Array(await file.slice(0, 4 << 20).arrayBuffer());
      drawPatterns();
    });
    $("atk-new").addEventListener("click", newSecret);
    $("atk-start").addEventListener("click", startSearch);
    $("atk-cancel").addEventListener("click", () => cancelSearch(true));
    $("weak-ones").addEventListener("click", weakOnes);
    $("weak-fixed").addEventListener("click", weakFixed);
    $("tour-prev").addEventListener("click", () => { if (tour.at > 0) { tour.at--; drawTour(); } });
    $("tour-next").addEventListener("click", () => { if (tour.at + 1 < tour.steps.length) { tour.at++; drawTour(); } });
    $("tour-show").addEventListener("click", showTourStep);
    loadTour();
  }

  return { start, shown, keyChanged, state: block };
})();
