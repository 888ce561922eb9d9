// SPDX-License-Identifier: MIT
// The browser tests' driver: the system's Chromium, headless, spoken to over Chrome's DevTools
// protocol on a pipe (no port, no library), and a server for the page's folder on 127.0.0.1
// that the test itself runs and stops. Every wait has a deadline, so that a test fails rather
// than hangs; the deadlines are generous, for a loaded machine.
"use strict";

const { spawn, spawnSync } = require("node:child_process");
const fs = require("node:fs");
const http = require("node:http");
const os = require("node:os");
const path = require("node:path");

const Root = path.resolve(__dirname, "..", "..");
// The folder scripts/build-web made, and the native build's jiami-cli, as CTest passes them.
const Site = process.env.JIAMI_WEB_SITE || path.join(Root, "build-web", "site");
const Cli = process.env.JIAMI_CLI || path.join(Root, "build", "cli", "jiami-cli");
const Patience = Number(process.env.JIAMI_WEB_PATIENCE_MS || 60000);

function findChromium() {
  for (const name of ["chromium", "chromium-browser", "google-chrome"]) {
    const found = spawnSync("sh", ["-c", `command -v ${name}`], { encoding: "utf8" });
    if (found.status === 0 && found.stdout.trim()) return found.stdout.trim();
  }
  throw new Error("no Chromium on PATH: run scripts/install-deps web");
}

function tempFolder(prefix = "jiami-web-") {
  return fs.mkdtempSync(path.join(os.tmpdir(), prefix));
}

// ---- The server ----------------------------------------------------------------------------
const Types = {
  ".html": "text/html; charset=utf-8", ".js": "text/javascript", ".css": "text/css",
  ".wasm": "application/wasm", ".json": "application/json", ".svg": "image/svg+xml",
};

// Serves `folder` on 127.0.0.1 at a free port; every path asked for is kept in `requests`.
async function serve(folder = Site) {
  const requests = [];
  const server = http.createServer((req, res) => {
    const url = new URL(req.url, "http://127.0.0.1");
    requests.push(url.pathname);
    const file = path.join(folder, path.normalize(decodeURIComponent(url.pathname)).replace(/^(\.\.[/\\])+/, ""));
    const target = file.endsWith(path.sep) ? path.join(file, "index.html") : file;
    if (!target.startsWith(folder) || !fs.existsSync(target) || fs.statSync(target).isDirectory()) {
      res.writeHead(404).end();
      return;
    }
    res.writeHead(200, { "Content-Type": Types[path.extname(target)] || "application/octet-stream", "Cache-Control": "no-store" });
    fs.createReadStream(target).pipe(res);
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  const origin = `http://127.0.0.1:${server.address().port}`;
  return {
    origin, requests,
    close: () => new Promise((resolve) => { server.closeAllConnections(); server.close(resolve); }),
  };
}

// ---- The browser ---------------------------------------------------------------------------
class Browser {
  static async launch() {
    const userData = tempFolder("jiami-web-profile-");
    const args = [
      "--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
      "--disable-background-networking", "--disable-component-update", "--disable-sync",
      "--disable-extensions", "--disable-default-apps", "--no-default-browser-check",
      "--disable-dev-shm-usage", "--mute-audio", "--hide-scrollbars",
      "--disable-breakpad", `--crash-dumps-dir=${userData}`,
      `--user-data-dir=${userData}`, "--remote-debugging-pipe", "about:blank",
    ];
    // The sandbox needs an unprivileged user: as root (CI) Chromium refuses to start with it.
    if (process.getuid && process.getuid() === 0) args.unshift("--no-sandbox");
    // Its home is the profile's folder too, so that nothing it writes (crash reports, the
    // certificate store) lands outside the test's own folder.
    const env = { ...process.env, HOME: userData, XDG_CONFIG_HOME: userData, XDG_CACHE_HOME: userData };
    const child = spawn(findChromium(), args, { stdio: ["ignore", "ignore", "pipe", "pipe", "pipe"], env });
    const browser = new Browser(child, userData);
    await browser.send("Target.setDiscoverTargets", { discover: true });
    return browser;
  }

  constructor(child, userData) {
    this.child = child;
    this.userData = userData;
    this.nextId = 1;
    this.pending = new Map();
    this.listeners = [];
    this.stderr = "";
    let buffered = "";
    child.stderr.on("data", (d) => { this.stderr = (this.stderr + d).slice(-4000); });
    child.stdio[4].on("data", (chunk) => {
      buffered += chunk.toString("utf8");
      let end;
      while ((end = buffered.indexOf("\0")) >= 0) {
        const message = JSON.parse(buffered.slice(0, end));
        buffered = buffered.slice(end + 1);
        this.dispatch(message);
      }
    });
    this.exited = new Promise((resolve) => child.on("exit", resolve));
    this.exited.then(() => {
      for (const { reject } of this.pending.values()) reject(new Error(`Chromium ended: ${this.stderr}`));
      this.pending.clear();
    });
  }

  dispatch(message) {
    if (message.id !== undefined) {
      const waiting = this.pending.get(message.id);
      if (!waiting) return;
      this.pending.delete(message.id);
      if (message.error) waiting.reject(new Error(`${waiting.method}: ${message.error.message}`));
      else waiting.resolve(message.result);
      return;
    }
    for (const listener of this.listeners) listener(message);
  }

  send(method, params = {}, sessionId = undefined) {
    const id = this.nextId++;
    const message = { id, method, params };
    if (sessionId) message.sessionId = sessionId;
    return withDeadline(new Promise((resolve, reject) => {
      this.pending.set(id, { resolve, reject, method });
      this.child.stdio[3].write(JSON.stringify(message) + "\0");
    }), Patience, method);
  }

  on(listener) {
    this.listeners.push(listener);
  }

  async newPage(options = {}) {
    const { targetId } = await this.send("Target.createTarget", { url: "about:blank" });
    const { sessionId } = await this.send("Target.attachToTarget", { targetId, flatten: true });
    const page = new Page(this, sessionId, targetId);
    await page.init(options);
    return page;
  }

  async close() {
    try {
      await withDeadline(this.send("Browser.close"), 10000, "Browser.close");
    } catch (e) {
      this.child.kill("SIGKILL");
    }
    await withDeadline(this.exited, 10000, "Chromium's exit").catch(() => this.child.kill("SIGKILL"));
    fs.rmSync(this.userData, { recursive: true, force: true });
  }
}

function withDeadline(promise, ms, what) {
  let timer;
  const deadline = new Promise((_, reject) => {
    timer = setTimeout(() => reject(new Error(`${what}: no answer within ${ms} ms`)), ms);
  });
  return Promise.race([promise, deadline]).finally(() => clearTimeout(timer));
}

class Page {
  constructor(browser, sessionId, targetId) {
    this.browser = browser;
    this.sessionId = sessionId;
    this.targetId = targetId;
    this.consoleErrors = [];
    this.requests = [];
    browser.on((m) => {
      if (m.sessionId !== sessionId) return;
      if (m.method === "Runtime.consoleAPICalled" && (m.params.type === "error" || m.params.type === "assert")) {
        this.consoleErrors.push(m.params.args.map((a) => a.value ?? a.description).join(" "));
      } else if (m.method === "Runtime.exceptionThrown") {
        this.consoleErrors.push(m.params.exceptionDetails.exception?.description || m.params.exceptionDetails.text);
      } else if (m.method === "Log.entryAdded" && m.params.entry.level === "error") {
        this.consoleErrors.push(`${m.params.entry.source}: ${m.params.entry.text} ${m.params.entry.url || ""}`);
      } else if (m.method === "Network.requestWillBeSent") {
        this.requests.push(m.params.request.url);
      }
    });
  }

  send(method, params) {
    return this.browser.send(method, params, this.sessionId);
  }

  async init({ width = 1280, height = 800, mobile = false, downloads = null } = {}) {
    await this.send("Page.enable");
    await this.send("Runtime.enable");
    await this.send("Log.enable");
    await this.send("Network.enable");
    await this.send("Emulation.setDeviceMetricsOverride", { width, height, deviceScaleFactor: 1, mobile });
    if (downloads) {
      await this.browser.send("Browser.setDownloadBehavior", { behavior: "allow", downloadPath: downloads, eventsEnabled: true });
    }
  }

  // Opens the page and waits until it has started (the core loaded, start-up done).
  async open(url) {
    await this.send("Page.navigate", { url });
    await this.waitFor("document.body && document.body.dataset.ready === 'true'", "the page's start");
  }

  // The value of `expression` in the page, promises awaited.
  async eval(expression) {
    const r = await this.send("Runtime.evaluate", { expression, awaitPromise: true, returnByValue: true });
    if (r.exceptionDetails) {
      throw new Error(`${expression}: ${r.exceptionDetails.exception?.description || r.exceptionDetails.text}`);
    }
    return r.result.value;
  }

  // Polls until `expression` is true in the page.
  async waitFor(expression, what = expression, ms = Patience) {
    const end = Date.now() + ms;
    for (;;) {
      if (await this.eval(`Boolean(${expression})`)) return;
      if (Date.now() > end) throw new Error(`${what}: not true within ${ms} ms`);
      await new Promise((resolve) => setTimeout(resolve, 50));
    }
  }

  // Types `text` into the element `id` in place of what it holds, as the keyboard would.
  async typeInto(id, text) {
    await this.eval(`(() => { const e = document.getElementById(${JSON.stringify(id)}); e.focus(); e.select(); })()`);
    await this.send("Input.insertText", { text });
  }

  async click(id) {
    await this.eval(`document.getElementById(${JSON.stringify(id)}).click()`);
  }

  // Clicks a command's button (加密, 解密) and waits until the command and the storage's
  // update after it have ended.
  async command(id) {
    await this.click(id);
    await this.waitFor("!document.body.dataset.busy", `${id}'s end`);
  }

  // Picks `file` in the file input `id`, as a user does in the browser's file chooser.
  async pickFile(id, file) {
    const { root } = await this.send("DOM.getDocument", { depth: 0 });
    const { nodeId } = await this.send("DOM.querySelector", { nodeId: root.nodeId, selector: `#${id}` });
    await this.send("DOM.setFileInputFiles", { nodeId, files: [file] });
  }

  async key(key, code = key, keyCode = 0) {
    for (const type of ["keyDown", "keyUp"]) {
      await this.send("Input.dispatchKeyEvent", { type, key, code, windowsVirtualKeyCode: keyCode });
    }
  }

  // A file of the page's drive folder, as bytes.
  async driveFile(name) {
    const base64 = await this.eval(`(() => {
      const bytes = JiamiWasm.module.FS.readFile("/drive/${name}");
      let s = ""; for (let i = 0; i < bytes.length; i += 8192) s += String.fromCharCode.apply(null, bytes.subarray(i, i + 8192));
      return btoa(s); })()`);
    return Buffer.from(base64, "base64");
  }

  async errorText() {
    return this.eval("document.getElementById('error-box').open ? document.getElementById('error-text').textContent : null");
  }

  async dismissError() {
    await this.eval("document.getElementById('error-box').close()");
  }

  async screenshot(file) {
    const { data } = await this.send("Page.captureScreenshot", { format: "png", captureBeyondViewport: false });
    fs.writeFileSync(file, Buffer.from(data, "base64"));
  }

  async close() {
    await this.browser.send("Target.closeTarget", { targetId: this.targetId });
  }
}

// jiami-cli with `args`, in `cwd`; its output as a Buffer. Throws on a non-zero exit.
function cli(args, { cwd, input } = {}) {
  const r = spawnSync(Cli, args, { cwd, input, env: { ...process.env, XDG_CONFIG_HOME: cwd || os.tmpdir(), LC_ALL: "C.UTF-8" }, timeout: Patience });
  if (r.status !== 0) throw new Error(`jiami-cli ${args.join(" ")}: exit ${r.status}: ${r.stderr}`);
  return r.stdout;
}

module.exports = { Browser, serve, cli, tempFolder, Site, Cli, Patience, withDeadline };
