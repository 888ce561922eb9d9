#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Times jiami-cli patterns --json on a random file and on the ciphertext of a repetitive text
# (a line of a poem repeated, encrypted with jiami-cli encrypt), and prints each run's time and
# peak memory. Given a second jiami-cli (an earlier build, say), it runs that one too, in the
# same rounds, so that the load of a shared machine falls on both alike, and checks that both
# write the same JSON byte for byte.
#   bench/patterns.sh [BUILD_DIR [OTHER_JIAMI_CLI]]   (default: build; jiami-cli is built there)
#   JIAMI_BENCH_MIB    file size in MiB (default 1024)
#   JIAMI_BENCH_RUNS   rounds (default 3)
#   JIAMI_BENCH_DIR    folder for the files and patterns' temporary files (TMPDIR for it;
#                      default: a new folder under TMPDIR or /tmp); it needs room for about
#                      four times the size
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
other=${2:-}
mib=${JIAMI_BENCH_MIB:-1024}
runs=${JIAMI_BENCH_RUNS:-3}

command -v /usr/bin/time >/dev/null || { echo "patterns: needs /usr/bin/time (scripts/install-deps all)" >&2; exit 1; }
cmake --build "$build" --target jiami-cli -j 6 >/dev/null
cli=$(realpath "$build/cli/jiami-cli")

work=$(mktemp -d "${JIAMI_BENCH_DIR:-${TMPDIR:-/tmp}}/jiami-patterns-XXXXXX")
trap 'rm -rf "$work"' EXIT
free_kib=$(df -Pk "$work" | awk 'NR == 2 { print $4 }')
if ((free_kib < mib * 1024 * 4)); then
    echo "patterns: $work has $((free_kib / 1024)) MiB free; a ${mib} MiB file needs $((mib * 4)) MiB" >&2
    exit 1
fi
mkdir "$work/tmp"
settings=$work/empty.conf  # the built-in key, whatever the user has configured
: >"$settings"
head -c "${mib}M" /dev/urandom >"$work/random.bin"
(yes "床前明月光，疑是地上霜。举头望明月，低头思故乡。" || true) | head -c "${mib}M" >"$work/poem.txt"
"$cli" encrypt -s "$settings" "$work/poem.txt" "$work/poem.bin"
rm "$work/poem.txt"

echo "patterns --json of ${mib} MiB, $runs rounds; load average $(cut -d' ' -f1-3 /proc/loadavg)"
for ((round = 1; round <= runs; ++round)); do
    for file in random poem; do
        for program in "$cli" $other; do
            name=this
            [[ $program == "$cli" ]] || name=other
            TMPDIR=$work/tmp /usr/bin/time -f "%e %M" -o "$work/time" \
                "$program" patterns --json -s "$settings" "$work/$file.bin" >"$work/$file.$name.json"
            read -r seconds kib <"$work/time"
            printf '%-6s %-6s %6.2f s %5d MiB\n' "$file" "$name" "$seconds" $((kib / 1024))
        done
        if [[ -n $other ]] && ! cmp -s "$work/$file.this.json" "$work/$file.other.json"; then
            echo "patterns: the two programs' JSON for $file differ" >&2
            exit 1
        fi
    done
done
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
