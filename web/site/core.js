// SPDX-License-Identifier: MIT
// The C++ core, compiled to WebAssembly, as the page calls it: every answer is JSON made by the
// core, the text area's text goes both ways as UTF-16. Used by the page and by the search
// workers alike.
"use strict";

const JiamiWasm = (() => {
  let module = null;

  async function load() {
    if (!module) {
      // eslint-disable-next-line no-undef
      module = await JiamiCore({ print: () => {}, printErr: (text) => console.warn(text) });
    }
    return module;
  }

  // Arguments: strings go in as UTF-8, numbers as they are; the answer is parsed JSON.
  function call(name, ...args) {
    const m = module;
    const allocated = [];
    const values = args.map((arg) => {
      if (typeof arg === "string") {
        const size = m.lengthBytesUTF8(arg) + 1;
        const p = m._malloc(size);
        m.stringToUTF8(arg, p, size);
        allocated.push(p);
        return p;
      }
      return arg;
    });
    try {
      const answer = m["_" + name](...values);
      return JSON.parse(m.UTF8ToString(answer));
    } finally {
      allocated.forEach((p) => m._free(p));
    }
  }

  // A UTF-16 string, or bytes, copied into the core's memory for the length of `use`.
  function withUtf16(text, use) {
    const m = module;
    const p = m._malloc(text.length * 2 + 2);
    try {
      const units = new Uint16Array(m.HEAPU8.buffer, p, text.length);
      for (let i = 0; i < text.length; i++) units[i] = text.charCodeAt(i);
      return use(p, text.length);
    } finally {
      m._free(p);
    }
  }

  function withBytes(bytes, use) {
    const m = module;
    const p = m._malloc(Math.max(bytes.length, 1));
    try {
      m.HEAPU8.set(bytes, p);
      return use(p, bytes.length);
    } finally {
      m._free(p);
    }
  }

  function callText(name, text, ...rest) {
    return withUtf16(text, (p, n) => JSON.parse(module.UTF8ToString(module["_" + name](p, n, ...rest))));
  }

  function callBytes(name, bytes, ...rest) {
    return withBytes(bytes, (p, n) => {
      const values = rest.map((arg) => arg);
      return JSON.parse(module.UTF8ToString(module["_" + name](p, n, ...values)));
    });
  }

  // The text area's text as the core holds it.
  function text() {
    const m = module;
    const p = m._jiami_text();
    const n = m._jiami_text_length();
    const units = new Uint16Array(m.HEAPU8.buffer, p, n);
    let out = "";
    for (let i = 0; i < n; i += 8192) {
      out += String.fromCharCode.apply(null, units.subarray(i, Math.min(n, i + 8192)));
    }
    return out;
  }

  function hexToBytes(hex) {
    const bytes = new Uint8Array(hex.length / 2);
    for (let i = 0; i < bytes.length; i++) bytes[i] = parseInt(hex.substr(2 * i, 2), 16);
    return bytes;
  }

  return {
    load, call, callText, callBytes, text, hexToBytes,
    get module() { return module; },
  };
})();
