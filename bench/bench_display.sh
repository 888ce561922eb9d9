# SPDX-License-Identifier: MIT
# shellcheck shell=bash
# The display the start-up benchmarks open their windows on; sourced by window_startup.sh and
# lab_startup.sh.
#   bench_start_display NAME PLATFORM SIZE WORK
#     PLATFORM offscreen: Qt's offscreen platform. PLATFORM xvfb: a private Xvfb display of
#     SIZE (WIDTHxHEIGHT), its number passed back through a file in the folder WORK. Anything
#     else is a usage error (exit 2); an Xvfb that does not start, exit 1; NAME starts each
#     message.
#   bench_stop_display
#     stops that Xvfb, if one was started: the caller's EXIT trap runs it.

bench_xvfb_pid=

bench_start_display() {
    local name=$1 platform=$2 size=$3 work=$4
    case "$platform" in
    offscreen)
        export QT_QPA_PLATFORM=offscreen
        ;;
    xvfb)
        Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp 3>"$work/display" 2>/dev/null &
        bench_xvfb_pid=$!
        for _ in $(seq 100); do
            [ -s "$work/display" ] && break
            sleep 0.1
        done
        [ -s "$work/display" ] || { echo "$name: Xvfb did not start" >&2; exit 1; }
        DISPLAY=":$(head -n1 "$work/display")"
        export DISPLAY QT_QPA_PLATFORM=xcb
        ;;
    *)
        echo "$name: JIAMI_BENCH_PLATFORM is offscreen or xvfb, not $platform" >&2
        exit 2
        ;;
    esac
}

bench_stop_display() {
    if [ -n "$bench_xvfb_pid" ]; then
        kill "$bench_xvfb_pid" 2>/dev/null || true
        wait "$bench_xvfb_pid" 2>/dev/null || true
    fi
}
