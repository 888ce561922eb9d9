#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Times, in one run, cp, cp followed by a flush of its output to disk, openssl's AES-128-CTR and
# jiami-cli encrypt and decrypt (all threads and one thread) of the same random file, and prints
# each time, the ratios to cp, to cp with the flush and to openssl, and each command's peak
# memory. jiami-cli flushes a file it writes before it replaces the old one (cp and openssl do
# not), so cp with the flush is the fair pairing for its rows to a file.
#   bench/file_throughput.sh [BUILD_DIR]     (default: build; only jiami-cli is built there)
#   JIAMI_BENCH_MIB    file size in MiB (default 256)
#   JIAMI_BENCH_RUNS   runs per command, the fastest counts (default 3)
#   JIAMI_BENCH_DIR    folder for the files (default: a new folder under TMPDIR or /tmp)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
mib=${JIAMI_BENCH_MIB:-256}
runs=${JIAMI_BENCH_RUNS:-3}

for tool in openssl /usr/bin/time cmp; do
    command -v "$tool" >/dev/null || { echo "file_throughput: needs $tool (scripts/install-deps all)" >&2; exit 1; }
done
cmake --build "$build" --target jiami-cli -j 6 >/dev/null
cli=$(realpath "$build/cli/jiami-cli")

work=$(mktemp -d "${JIAMI_BENCH_DIR:-${TMPDIR:-/tmp}}/jiami-throughput-XXXXXX")
trap 'rm -rf "$work"' EXIT
# An empty settings file: the built-in key, whatever the user has configured. (A --settings
# file must exist.)
settings=$work/empty.conf
: >"$settings"
in=$work/plain
head -c "$((mib * 1024 * 1024))" /dev/urandom >"$in"
cat "$in" >/dev/null  # into the page cache, so that every command reads it from memory

# best_time NAME COMMAND...: runs COMMAND $runs times; sets seconds (the fastest wall-clock
# time) and peak_kib (the largest maximum resident set size).
best_time() {
    local name=$1
    shift
    seconds=
    peak_kib=0
    local i start end t kib
    for ((i = 0; i < runs; i++)); do
        # Earlier runs' output still on its way to disk would slow this run's writes.
        sync
        start=$(date +%s%N)
        /usr/bin/time -v -o "$work/time.txt" "$@" >/dev/null
        end=$(date +%s%N)
        t=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", (b - a) / 1e9 }')
        kib=$(awk -F': ' '/Maximum resident set size/ { print $2 }' "$work/time.txt")
        if [ -z "$seconds" ] || awk -v t="$t" -v s="$seconds" 'BEGIN { exit !(t < s) }'; then
            seconds=$t
        fi
        ((kib > peak_kib)) && peak_kib=$kib
    done
    printf '%-42s %8.3f s %9.1f MiB/s %8.1f MiB peak' "$name" "$seconds" \
        "$(awk -v m="$mib" -v s="$seconds" 'BEGIN { print m / s }')" \
        "$(awk -v k="$peak_kib" 'BEGIN { print k / 1024 }')"
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

echo "file_throughput: ${mib} MiB of random bytes in $work, $(nproc) cores, best of $runs runs"
best_time "cp" cp "$in" "$work/copy"
cp_s=$seconds
echo
best_time "cp, then sync --data of the copy" sh -c 'cp "$1" "$2" && sync --data "$2"' sh \
    "$in" "$work/copyFlushed"
flush_s=$seconds
printf '   %s x cp\n' "$(ratio "$flush_s" "$cp_s")"
best_time "openssl enc -aes-128-ctr" openssl enc -aes-128-ctr \
    -K 000102030405060708090a0b0c0d0e0f -iv 00000000000000000000000000000000 \
    -in "$in" -out "$work/aes"
ssl_s=$seconds
printf '   %s x cp\n' "$(ratio "$ssl_s" "$cp_s")"

row() {
    local name=$1
    shift
    best_time "$name" "$@"
    printf '   %s x cp   %s x cp+flush   %s x openssl\n' "$(ratio "$seconds" "$cp_s")" \
        "$(ratio "$seconds" "$flush_s")" "$(ratio "$seconds" "$ssl_s")"
}
row "jiami-cli encrypt (all threads)" "$cli" encrypt --settings "$settings" "$in" "$work/cipher"
row "jiami-cli encrypt --threads 1" "$cli" encrypt --threads 1 --settings "$settings" "$in" "$work/cipher1"
row "jiami-cli encrypt --threads 1, portable" env JIAMI_PORTABLE=1 "$cli" encrypt --threads 1 \
    --settings "$settings" "$in" "$work/cipherPortable"
row "jiami-cli decrypt (all threads)" "$cli" decrypt --settings "$settings" "$work/cipher" "$work/back"
row "jiami-cli decrypt --threads 1" "$cli" decrypt --threads 1 --settings "$settings" "$work/cipher" "$work/back1"
# OUT as a file is flushed to disk (fdatasync) before it replaces the old one; cp and openssl
# leave their output in the page cache. The same work written to standard output, redirected
# to a file, shows the cipher and the pipeline without that flush.
to_file=(sh -c 'out=$1; shift; exec "$@" >"$out"' sh)
row "jiami-cli encrypt IN - >file" "${to_file[@]}" "$work/cipherOut" "$cli" encrypt --settings "$settings" "$in" -
row "jiami-cli encrypt --threads 1 IN - >file" "${to_file[@]}" "$work/cipherOut1" "$cli" encrypt --threads 1 --settings "$settings" "$in" -

cmp "$work/cipher" "$work/cipher1"
cmp "$work/cipher" "$work/cipherPortable"
cmp "$work/cipher" "$work/cipherOut"
cmp "$work/cipher" "$work/cipherOut1"
cmp "$in" "$work/back"
cmp "$in" "$work/back1"
echo "file_throughput: ciphertexts agree and decrypt back to the input"
