// SPDX-License-Identifier: MIT
// Runs the core's own timed loops in this browser and leaves the answers in the page for
// bench/web/run: the bulk path over 16 MiB, and the key search on one thread.
"use strict";

document.addEventListener("DOMContentLoaded", async () => {
  const params = new URLSearchParams(location.search);
  const megabytes = Number(params.get("megabytes") || 16);
  const positions = Number(params.get("positions") || 4194304);
  await JiamiWasm.load();
  const m = JiamiWasm.module;
  const encrypt = JSON.parse(m.UTF8ToString(m._bench_encrypt(megabytes, 5)));
  const search = JSON.parse(m.UTF8ToString(m._bench_search(positions)));
  const results = { encrypt, search };
  document.getElementById("out").textContent = JSON.stringify(results, null, 2);
  document.body.dataset.results = JSON.stringify(results);
});
