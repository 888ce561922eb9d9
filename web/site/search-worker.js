// SPDX-License-Identifier: MIT
// One share of the attack's key search, as `jiami-cli crack --part` runs one: its own copy of the
// core searches the positions first .. last of the generator's order in chunks, and reports
// after each chunk what it searched and the keys it found. The page ends it to cancel.
"use strict";

importScripts("jiami-core.js", "core.js");

onmessage = async (event) => {
  const { ciphertext, first, last, chunk } = event.data;
  try {
    await JiamiWasm.load();
    let searched = 0;
    for (let from = first; from <= last; from += chunk) {
      const to = Math.min(last, from + chunk - 1);
      const answer = JiamiWasm.call("attack_search", ciphertext, from, to);
      if (answer.error) {
        postMessage({ error: answer.error });
        return;
      }
      searched += answer.searched;
      postMessage({ searched, candidates: answer.candidates, done: to === last });
    }
  } catch (e) {
    postMessage({ error: String(e && e.message ? e.message : e) });
  }
};
