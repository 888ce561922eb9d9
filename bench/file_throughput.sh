#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Times cp, cp followed by a flush of its output to disk, cat into a pipe, openssl's
# AES-128-CTR and jiami-cli encrypt and decrypt (all threads and one thread, into a file and
# into a pipe, and with one thread straight to a null device: what reading and the cipher alone
# take, the least one thread into a pipe can take) of the same random file, at each size asked
# for, and prints each time, the ratios to cp, to cp with the flush (or to cat | cat for the
# pipes and the null-device row) and to openssl, and each
# command's peak memory and the time its fastest run spent in the kernel (system time: reading
# and writing through the page cache), which a busy disk moves less than the elapsed time. The commands run in rounds, one run of each per round, so that the
# load of a shared machine falls on all of them alike; the fastest run of each counts.
# jiami-cli flushes a file it writes before it replaces the old one (cp and openssl do not), so
# cp with the flush is the fair pairing for its rows to a file.
#   bench/file_throughput.sh [BUILD_DIR]     (default: build; only jiami-cli is built there)
#   JIAMI_BENCH_MIB    file sizes in MiB, separated by spaces (default "256 2048")
#   JIAMI_BENCH_RUNS   rounds (default 3)
#   JIAMI_BENCH_DIR    folder for the files (default: a new folder under TMPDIR or /tmp); it
#                      needs room for about six times the largest size
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
sizes=${JIAMI_BENCH_MIB:-256 2048}
runs=${JIAMI_BENCH_RUNS:-3}

for tool in openssl /usr/bin/time cmp; do
    command -v "$tool" >/dev/null || { echo "file_throughput: needs $tool (scripts/install-deps all)" >&2; exit 1; }
done
cmake --build "$build" --target jiami-cli -j 6 >/dev/null
cli=$(realpath "$build/cli/jiami-cli")

work=$(mktemp -d "${JIAMI_BENCH_DIR:-${TMPDIR:-/tmp}}/jiami-throughput-XXXXXX")
trap 'rm -rf "$work"' EXIT
largest=0
for mib in $sizes; do ((mib > largest)) && largest=$mib; done
free_kib=$(df -Pk "$work" | awk 'NR == 2 { print $4 }')
if ((free_kib < largest * 1024 * 6)); then
    echo "file_throughput: $work has $((free_kib / 1024)) MiB free; ${largest} MiB files need $((largest * 6)) MiB" >&2
    exit 1
fi
# An empty settings file: the built-in key, whatever the user has configured. (A --settings
# file must exist.)
settings=$work/empty.conf
: >"$settings"
in=$work/plain

# The commands, by name: each runs with standard output to a null device of the script's own
# (a copy made with mknod in the work folder, never the machine's /dev/null), or, where device
# nodes cannot be made, to a file in the work folder that is emptied before each run.
sink=$work/null
if ! mknod "$sink" c 1 3 2>/dev/null; then
    : >"$sink"
fi
export sink
names=(cp cp+flush cat openssl encrypt encrypt1 portable1 decrypt decrypt1 pipe pipe1 null1)
declare -A label=(
    [cp]="cp"
    [cp+flush]="cp, then sync --data of the copy"
    [cat]="cat IN | cat"
    [openssl]="openssl enc -aes-128-ctr"
    [encrypt]="jiami-cli encrypt, all threads"
    [encrypt1]="jiami-cli encrypt --threads 1"
    [portable1]="JIAMI_PORTABLE=1 ... encrypt --threads 1"
    [decrypt]="jiami-cli decrypt, all threads"
    [decrypt1]="jiami-cli decrypt --threads 1"
    [pipe]="jiami-cli encrypt IN - | cat"
    [pipe1]="jiami-cli encrypt --threads 1 IN - | cat"
    [null1]="jiami-cli encrypt --threads 1 IN - >null"
)
run_command() {
    case $1 in
    cp) cp "$in" "$work/copy" ;;
    cp+flush) cp "$in" "$work/copyFlushed" && sync --data "$work/copyFlushed" ;;
    cat) cat "$in" | cat ;;
    openssl) openssl enc -aes-128-ctr -K 000102030405060708090a0b0c0d0e0f \
        -iv 00000000000000000000000000000000 -in "$in" -out "$work/aes" ;;
    encrypt) "$cli" encrypt --settings "$settings" "$in" "$work/cipher" ;;
    encrypt1) "$cli" encrypt --threads 1 --settings "$settings" "$in" "$work/cipher1" ;;
    portable1) JIAMI_PORTABLE=1 "$cli" encrypt --threads 1 --settings "$settings" "$in" "$work/cipherPortable" ;;
    decrypt) "$cli" decrypt --settings "$settings" "$work/cipher" "$work/back" ;;
    decrypt1) "$cli" decrypt --threads 1 --settings "$settings" "$work/cipher" "$work/back1" ;;
    pipe) "$cli" encrypt --settings "$settings" "$in" - | cat ;;
    pipe1) "$cli" encrypt --threads 1 --settings "$settings" "$in" - | cat ;;
    null1) "$cli" encrypt --threads 1 --settings "$settings" "$in" - ;;
    esac
}
export -f run_command
export in work cli settings

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

echo "file_throughput: $(nproc) cores, $runs rounds, load average $(cut -d' ' -f1-3 /proc/loadavg)"
for mib in $sizes; do
    head -c "$((mib * 1024 * 1024))" /dev/urandom >"$in"
    cat "$in" >"$sink"  # into the page cache, so that every command reads it from memory
    declare -A best=() peak=() kernel=()
    for ((round = 0; round < runs; round++)); do
        for name in "${names[@]}"; do
            # Earlier runs' output still on its way to disk would slow this run's writes.
            sync
            start=$(date +%s%N)
            /usr/bin/time -v -o "$work/time.txt" bash -c '[ -c "$sink" ] || : >"$sink"; run_command "$1" >"$sink"' bash "$name"
            end=$(date +%s%N)
            t=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", (b - a) / 1e9 }')
            kib=$(awk -F': ' '/Maximum resident set size/ { print $2 }' "$work/time.txt")
            sys=$(awk -F': ' '/System time/ { print $2 }' "$work/time.txt")
            if [ -z "${best[$name]:-}" ] || awk -v t="$t" -v s="${best[$name]}" 'BEGIN { exit !(t < s) }'; then
                best[$name]=$t
                kernel[$name]=$sys
            fi
            ((kib > ${peak[$name]:-0})) && peak[$name]=$kib
        done
    done
    echo
    echo "${mib} MiB of random bytes in $work, load average now $(cut -d' ' -f1-3 /proc/loadavg)"
    printf '%-46s %8s %9s %9s %9s %9s %9s\n' command seconds "x cp" "x flush" "x cat|cat" "MiB peak" "s kernel"
    for name in "${names[@]}"; do
        s=${best[$name]}
        case $name in
        cat | pipe | pipe1 | null1) base=$(ratio "$s" "${best[cat]}") flush=- ;;
        *) base=- flush=$(ratio "$s" "${best[cp+flush]}") ;;
        esac
        printf '%-46s %8.3f %9s %9s %9s %9.1f %9s\n' "${label[$name]}" "$s" "$(ratio "$s" "${best[cp]}")" \
            "$flush" "$base" "$(awk -v k="${peak[$name]}" 'BEGIN { print k / 1024 }')" "${kernel[$name]}"
    done
    cmp "$work/cipher" "$work/cipher1"
    cmp "$work/cipher" "$work/cipherPortable"
    cmp <("$cli" encrypt --settings "$settings" "$in" -) "$work/cipher"
    cmp "$in" "$work/back"
    cmp "$in" "$work/back1"
    echo "file_throughput: ciphertexts agree and decrypt back to the input"
    rm -f "$work"/copy* "$work"/aes "$work"/cipher* "$work"/back*
    unset best peak kernel
done
