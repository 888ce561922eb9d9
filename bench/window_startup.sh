#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Times the start-up of the desktop window (create, show, paint once, exit) against the same
# for an empty QWidget and for a QWidget with one push button, with hyperfine, and prints the
# means and the window's ratio to each. Any window that shows text loads Qt's font database
# (fontconfig); the empty QWidget never does, the one-button window does.
#   bench/window_startup.sh [BUILD_DIR]   (default: build; window_startup is built there)
#   JIAMI_BENCH_PLATFORM   offscreen (default) or xvfb: a private Xvfb display
#   JIAMI_BENCH_RUNS       runs per command (default 40, after 5 warm-up runs)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
platform=${JIAMI_BENCH_PLATFORM:-offscreen}
runs=${JIAMI_BENCH_RUNS:-40}

command -v hyperfine >/dev/null || { echo "window_startup: needs hyperfine (scripts/install-deps all)" >&2; exit 1; }
cmake -S . -B "$build" -DJIAMI_BENCH=ON >/dev/null  # the benchmarks are off by default
cmake --build "$build" --target window_startup -j 6 >/dev/null
bin=$(realpath "$build/bench/window_startup")

# shellcheck source=bench/bench_display.sh
source bench/bench_display.sh
work=$(mktemp -d)
cleanup() {
    bench_stop_display
    rm -rf "$work"
}
trap cleanup EXIT
bench_start_display window_startup "$platform" 1024x768 "$work"

# The window writes xf.txt in its folder and reads the settings: an empty folder, no settings.
mkdir -p "$work/drive" "$work/config"
cd "$work/drive"
export XDG_CONFIG_HOME=$work/config XDG_RUNTIME_DIR=$work
hyperfine -N --style basic --warmup 5 --runs "$runs" --export-csv "$work/times.csv" \
    "$bin empty" "$bin button" "$bin form" >&2

# CSV columns: command, mean, stddev, median, user, system, min, max (seconds).
awk -F, -v platform="$platform" '
    $1 ~ /empty$/  { empty = $2; emptyMedian = $4 }
    $1 ~ /button$/ { button = $2; buttonMedian = $4 }
    $1 ~ /form$/   { form = $2; formMedian = $4 }
    END {
        printf "platform %s\n", platform
        printf "empty QWidget      mean %6.1f ms, median %6.1f ms\n", empty * 1000, emptyMedian * 1000
        printf "one-button QWidget mean %6.1f ms, median %6.1f ms\n", button * 1000, buttonMedian * 1000
        printf "jiami window       mean %6.1f ms, median %6.1f ms\n", form * 1000, formMedian * 1000
        printf "ratio to empty     %.2f (medians %.2f)\n", form / empty, formMedian / emptyMedian
        printf "ratio to one-button %.2f (medians %.2f)\n", form / button, formMedian / buttonMedian
    }' "$work/times.csv"
