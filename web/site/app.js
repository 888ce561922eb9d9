// SPDX-License-Identifier: MIT
// The page: the window (text area, 打开 Open, 加密 Encrypt, 解密 Decrypt) over the page's own
// drive folder, the key, the tabs and the colour scheme. The core computes; this draws.
"use strict";

const Page = (() => {
  const $ = (id) => document.getElementById(id);
  const DriveFolder = "/drive";
  const OpenedFolder = "/opened";
  const DriveFiles = ["xf.txt", "yf.txt", "zf.txt"];
  // A file put as yf.txt is held in memory whole; beyond this the browser may run out.
  const LargestDriveFile = 512 * 1024 * 1024;
  let typedSinceShown = false;
  let busy = false;

  // ---- The one place errors are shown, as the desktop's message box ----------------------
  function showError(message) {
    $("error-text").textContent = message;
    const box = $("error-box");
    if (!box.open) box.showModal();
  }

  // Runs a core call's answer through the error box; true when it succeeded.
  function succeeded(answer) {
    if (answer && answer.error) {
      showError(answer.error);
      return false;
    }
    return true;
  }

  // ---- The drive folder: the origin's IndexedDB, through the core's file system -------------
  function sync(populate) {
    const FS = JiamiWasm.module.FS;
    return new Promise((resolve) => FS.syncfs(populate, (error) => {
      if (error) console.warn("jiami: storage not kept:", error);
      resolve();
    }));
  }

  async function mountDrive() {
    const m = JiamiWasm.module;
    m.FS.mkdir(DriveFolder);
    m.FS.mkdir(OpenedFolder);
    m.FS.chdir(OpenedFolder);
    try {
      m.FS.mount(m.IDBFS, {}, DriveFolder);
      await sync(true);
    } catch (e) {
      // No IndexedDB (a private window of some browsers): the folder lives in memory only.
      console.warn("jiami: the drive folder lives in memory only:", e);
    }
  }

  function fileSize(path) {
    try {
      return JiamiWasm.module.FS.stat(path).size;
    } catch (e) {
      return null;
    }
  }

  function listDrive() {
    const body = $("drive-files").tBodies[0];
    body.textContent = "";
    for (const name of DriveFiles) {
      const size = fileSize(`${DriveFolder}/${name}`);
      const row = body.insertRow();
      row.insertCell().textContent = name;
      row.insertCell().textContent = size === null ? "—" : String(size);
      const cell = row.insertCell();
      if (size !== null) {
        const button = document.createElement("button");
        button.type = "button";
        button.textContent = "下载 Download";
        button.dataset.file = name;
        button.setAttribute("aria-label", `下载 Download ${name}`);
        button.addEventListener("click", () => download(name));
        cell.appendChild(button);
      }
    }
  }

  function saveBlob(blob, name) {
    const url = URL.createObjectURL(blob);
    const a = document.createElement("a");
    a.href = url;
    a.download = name;
    document.body.appendChild(a);
    a.click();
    a.remove();
    setTimeout(() => URL.revokeObjectURL(url), 10000);
  }

  function download(name) {
    const bytes = JiamiWasm.module.FS.readFile(`${DriveFolder}/${name}`);
    saveBlob(new Blob([bytes], { type: "application/octet-stream" }), name);
  }

  // ---- The window ---------------------------------------------------------------------------
  function showText() {
    $("Memo1").value = JiamiWasm.text();
    typedSinceShown = false;
    const memo = $("Memo1");
    memo.scrollTop = memo.scrollHeight;
  }

  // What the user typed goes to the core before each command, as on the desktop.
  // Only text that was typed is taken: the core's own text stays byte for byte as it is.
  function takeTypedText() {
    if (!typedSinceShown) return true;
    return succeeded(JiamiWasm.callText("jiami_set_text", $("Memo1").value));
  }

  async function runCommand(name) {
    if (busy) return;
    busy = true;
    document.body.dataset.busy = "true";
    try {
      if (!takeTypedText()) return;
      const answer = JiamiWasm.call(name);
      showText();
      succeeded(answer);
      await sync(false);
      listDrive();
    } finally {
      busy = false;
      delete document.body.dataset.busy;
    }
  }

  // Reads at most the text area's capacity and one byte more: a larger file is refused by the
  // core all the same ("Text exceeds memo capacity"), unless it ends at a NUL byte before that,
  // and the page never holds a huge file whole.
  async function openFile(file) {
    const capacity = JiamiWasm.module._jiami_capacity();
    await withPickedFile(file, capacity + 1, (name) => {
      if (succeeded(JiamiWasm.call("jiami_open", name))) showText();
    });
  }

  async function putAsCiphertext(file) {
    if (file.size > LargestDriveFile) {
      showError(`${file.name}: the file is larger than ${LargestDriveFile / 1048576} MiB, more than this page keeps.`);
      return;
    }
    const bytes = new Uint8Array(await file.arrayBuffer());
    JiamiWasm.module.FS.writeFile(`${DriveFolder}/yf.txt`, bytes);
    await sync(false);
    listDrive();
  }

  // ---- The key ----------------------------------------------------------------------------
  const KeySources = {
    builtin: "内置密钥 the built-in key",
    session: "本次的会话密钥 this session's key",
    settings: "设置文件中的密钥 the settings file's key",
  };

  function keyChanged() {
    const source = JiamiWasm.call("jiami_key_source");
    $("key-source").textContent = KeySources[source] || source;
    Lessons.keyChanged();
  }

  // A file the user picked, under its own name in the core's folder for picked files (its
  // working folder, so that messages name the file as the user knows it), for the length of
  // `use`. At most `limit` bytes are read.
  async function withPickedFile(file, limit, use) {
    const bytes = new Uint8Array(await file.slice(0, limit).arrayBuffer());
    const FS = JiamiWasm.module.FS;
    const name = file.name.replace(/\//g, "_") || "file";
    FS.writeFile(`${OpenedFolder}/${name}`, bytes);
    try {
      return use(name);
    } finally {
      FS.unlink(`${OpenedFolder}/${name}`);
    }
  }

  // The settings reader refuses a file over 1 MiB: one byte more than that is enough to tell.
  async function readSettingsFile(file) {
    await withPickedFile(file, (1 << 20) + 1, (name) => {
      if (succeeded(JiamiWasm.call("jiami_use_settings", name))) keyChanged();
    });
  }

  function wireKey() {
    $("key-form").addEventListener("submit", (event) => {
      event.preventDefault();
      const answer = JiamiWasm.call("jiami_use_key", $("key-seed").value, $("key-schedule").value);
      $("key-seed").value = "";
      $("key-schedule").value = "";
      if (succeeded(answer)) keyChanged();
    });
    $("key-builtin").addEventListener("click", () => {
      if (succeeded(JiamiWasm.call("jiami_use_builtin_key"))) keyChanged();
    });
    $("key-settings").addEventListener("click", () => $("key-settings-file").click());
    $("key-settings-file").addEventListener("change", async (event) => {
      const file = event.target.files[0];
      event.target.value = "";
      if (file) await readSettingsFile(file);
    });
    $("key-save").addEventListener("click", () => {
      const answer = JiamiWasm.call("jiami_settings_file");
      saveBlob(new Blob([answer.text], { type: "text/plain" }), "jiami.conf");
    });
  }

  // ---- Tabs, colour scheme -----------------------------------------------------------------
  function selectTab(tab, focus) {
    for (const t of document.querySelectorAll('[role="tab"]')) {
      const selected = t === tab;
      t.setAttribute("aria-selected", String(selected));
      t.tabIndex = selected ? 0 : -1;
      $(t.getAttribute("aria-controls")).hidden = !selected;
    }
    if (focus) tab.focus();
    Lessons.shown(tab.id.replace(/^tab-/, ""));
  }

  function wireTabs() {
    const tabs = [...document.querySelectorAll('[role="tab"]')];
    tabs.forEach((tab, i) => {
      tab.addEventListener("click", () => selectTab(tab, false));
      tab.addEventListener("keydown", (event) => {
        let next = null;
        if (event.key === "ArrowRight") next = tabs[(i + 1) % tabs.length];
        else if (event.key === "ArrowLeft") next = tabs[(i + tabs.length - 1) % tabs.length];
        else if (event.key === "Home") next = tabs[0];
        else if (event.key === "End") next = tabs[tabs.length - 1];
        if (next) {
          event.preventDefault();
          selectTab(next, true);
        }
      });
    });
  }

  const Themes = ["auto", "light", "dark"];
  const ThemeNames = { auto: "自动 auto", light: "浅色 light", dark: "深色 dark" };

  function applyTheme(theme) {
    document.documentElement.dataset.theme = theme;
    $("theme-name").textContent = ThemeNames[theme];
  }

  function wireTheme() {
    // The choice of scheme is no secret and is kept; ?theme= overrides it (for screenshots).
    const asked = new URLSearchParams(location.search).get("theme");
    let theme = Themes.includes(asked) ? asked : (localStorage.getItem("jiami-theme") || "auto");
    if (!Themes.includes(theme)) theme = "auto";
    applyTheme(theme);
    $("theme").addEventListener("click", () => {
      theme = Themes[(Themes.indexOf(theme) + 1) % Themes.length];
      localStorage.setItem("jiami-theme", theme);
      applyTheme(theme);
    });
  }

  function wireWindow() {
    // Opening a file replaces the text, as on the desktop; text typed since the last command
    // is not lost without asking.
    $("open").addEventListener("click", () => {
      if (typedSinceShown && !window.confirm("打开的文件会替换你输入的文字. The file opened replaces the text you typed. 继续 Go on?")) return;
      $("open-file").click();
    });
    $("open-file").addEventListener("change", async (event) => {
      const file = event.target.files[0];
      event.target.value = "";
      if (file) await openFile(file);
    });
    $("jiami").addEventListener("click", () => runCommand("jiami_encrypt"));
    $("jiemi").addEventListener("click", () => runCommand("jiami_decrypt"));
    $("put-yf").addEventListener("click", () => $("put-yf-file").click());
    $("put-yf-file").addEventListener("change", async (event) => {
      const file = event.target.files[0];
      event.target.value = "";
      if (file) await putAsCiphertext(file);
    });
    $("Memo1").addEventListener("input", () => { typedSinceShown = true; });
    // Closing the tab would lose what was typed since the last command: the browser asks.
    window.addEventListener("beforeunload", (event) => {
      if (typedSinceShown) {
        event.preventDefault();
        event.returnValue = "";
      }
    });
  }

  async function start() {
    wireTheme();
    wireTabs();
    await JiamiWasm.load();
    await mountDrive();
    wireWindow();
    wireKey();
    const answer = JiamiWasm.call("jiami_start");
    showText();
    succeeded(answer);
    await sync(false);
    listDrive();
    Lessons.start();
    const asked = new URLSearchParams(location.search).get("view");
    if (asked && $(`tab-${asked}`)) selectTab($(`tab-${asked}`), false);
    document.body.dataset.ready = "true";
  }

  return { start, showError, succeeded, saveBlob, selectTab };
})();

document.addEventListener("DOMContentLoaded", () => {
  Page.start().catch((e) => {
    if (location.protocol === "file:") {
      // Browsers load neither WebAssembly nor Web Workers from a file:// page.
      Page.showError("jiami-web must be served, not opened as a file: in its folder, run\n" +
        "python3 -m http.server --bind 127.0.0.1 8000\nand open http://127.0.0.1:8000/");
      return;
    }
    console.error(e);
    Page.showError(String(e && e.message ? e.message : e));
  });
});
