#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Times the start-up of jiami-lab's window (create, show, paint once, exit) against the main
# window's (bench/window_startup.cpp, mode form), with hyperfine, and prints the medians and
# their ratio; with valgrind installed, also the instructions each executes (callgrind), which
# other work on the machine does not disturb.
#   bench/lab_startup.sh [BUILD_DIR]   (default: build; both programs are built there)
#   JIAMI_BENCH_PLATFORM   offscreen (default) or xvfb: a private Xvfb display
#   JIAMI_BENCH_RUNS       runs per command and round (default 20, after 3 warm-up runs)
#   JIAMI_BENCH_ROUNDS     rounds (default 5)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
platform=${JIAMI_BENCH_PLATFORM:-offscreen}
runs=${JIAMI_BENCH_RUNS:-20}

command -v hyperfine >/dev/null || { echo "lab_startup: needs hyperfine (scripts/install-deps all)" >&2; exit 1; }
cmake -S . -B "$build" -DJIAMI_BENCH=ON >/dev/null  # the benchmarks are off by default
cmake --build "$build" --target window_startup lab_startup -j 8 >/dev/null
form=$(realpath "$build/bench/window_startup")
lab=$(realpath "$build/bench/lab_startup")

# shellcheck source=bench/bench_display.sh
source bench/bench_display.sh
work=$(mktemp -d)
cleanup() {
    bench_stop_display
    rm -rf "$work"
}
trap cleanup EXIT
bench_start_display lab_startup "$platform" 1280x800 "$work"

# Both read the settings and the main window writes xf.txt: an empty folder, no settings; and
# no lab state, so that the lab starts on its first view as at its first start.
mkdir -p "$work/drive" "$work/config" "$work/state"
cd "$work/drive"
export XDG_CONFIG_HOME=$work/config XDG_RUNTIME_DIR=$work XDG_STATE_HOME=$work/state
# The machine may be shared: rounds of both commands in turn, so that a change of load hits
# both alike; the ratio of each round's medians, and the median of those ratios.
rounds=${JIAMI_BENCH_ROUNDS:-5}
for round in $(seq "$rounds"); do
    hyperfine -N --style none --warmup 3 --runs "$runs" --export-csv "$work/times$round.csv" \
        "$form form" "$lab" >/dev/null 2>&1
done

# CSV columns: command, mean, stddev, median, user, system, min, max (seconds).
for round in $(seq "$rounds"); do
    awk -F, '$1 ~ /form$/ { fm = $4; fc = $5 + $6 } $1 ~ /lab_startup$/ { lm = $4; lc = $5 + $6 }
        END { printf "%.4f %.4f %.4f %.4f\n", fm, lm, fc, lc }' "$work/times$round.csv"
done | awk -v platform="$platform" -v runs="$runs" '
    { fm[NR] = $1; lm[NR] = $2; ratio[NR] = $2 / $1; cpu[NR] = $4 / $3 }
    function median(a, n,    i, j, t, b) {
        for (i = 1; i <= n; i++) b[i] = a[i]
        for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (b[j] < b[i]) { t = b[i]; b[i] = b[j]; b[j] = t }
        return n % 2 ? b[(n + 1) / 2] : (b[n / 2] + b[n / 2 + 1]) / 2
    }
    END {
        printf "platform %s, %d rounds of %d runs each\n", platform, NR, runs
        for (i = 1; i <= NR; i++)
            printf "round: jiami window median %6.1f ms, jiami-lab %6.1f ms, ratio %.2f (CPU time %.2f)\n", fm[i] * 1000, lm[i] * 1000, ratio[i], cpu[i]
        printf "ratio lab / main: median %.2f (CPU time %.2f)\n", median(ratio, NR), median(cpu, NR)
    }'

# Instructions are not disturbed by other work on the machine: one run of each under
# callgrind, when valgrind is installed (offscreen only: under Xvfb the first paint comes at
# a moment that depends on the display server).
if [ "$platform" = offscreen ] && command -v valgrind >/dev/null; then
    count() {
        valgrind --tool=callgrind --callgrind-out-file="$work/callgrind.out" "$@" 2>&1 >/dev/null |
            sed -n 's/.*Collected : //p'
    }
    form_ir=$(count "$form" form)
    lab_ir=$(count "$lab")
    awk -v f="$form_ir" -v l="$lab_ir" 'BEGIN {
        printf "instructions: jiami window %.1f M, jiami-lab %.1f M, ratio %.2f\n", f / 1e6, l / 1e6, l / f }'
fi
