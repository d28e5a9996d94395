#!/usr/bin/env bash
# Renders N different ten-digit numbers (100 ms tones and gaps, 48 kHz 16-bit
# stereo WAV, a file each) three ways and prints the wall time of each:
#   (a) one velatone-render --batch process, on every core
#   (b) sox, a process per file, one after another, with compare_sox.sh's chain
#   (c) velatone-render, a process per file, one after another
# and two ratios: sox / batch, what the batch saves on the whole job, and
# velatone-render / sox a process per file, the cost of one number in its own
# process against sox's. (b) and (c) alternate file by file, so that a change in
# the machine's load weighs on both alike; each file is new, as in the batch.
#
# Usage: bench/compare_sox_batch.sh [path/to/velatone-render] [numbers]
# (defaults: the release build's renderer and 1000 numbers, about a minute).
# Times only mean something on a machine that is otherwise idle.
set -euo pipefail
export LC_ALL=C

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
renderer="${1:-$root/build/release/tools/render/velatone-render}"
count="${2:-1000}"

source "$root/bench/sox_dtmf.sh"
require_tools "$renderer"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir "$work/batch" "$work/files"

# Different numbers: i times a multiplier prime to 10^10 never repeats below 10^10.
mapfile -t numbers < <(awk -v n="$count" 'BEGIN { for (i = 1; i <= n; ++i) printf "%010.0f\n", (i * 1234567891) % 1e10 }')
{
    echo "number,output"
    for i in "${!numbers[@]}"; do echo "${numbers[$i]},n$i.wav"; done
} > "$work/batch/numbers.csv"

now() { echo "${EPOCHREALTIME/[.,]/}"; }

start=$(now)
"$renderer" --batch "$work/batch/numbers.csv" "${velatone_same_as_sox[@]}" >/dev/null
batch_us=$(( $(now) - start ))
[ "$(ls "$work/batch" | grep -c '\.wav$')" -eq "$count" ] || { echo "the batch wrote too few files" >&2; exit 1; }
rm -f "$work"/batch/*.wav

sox_us=0 velatone_us=0
for i in "${!numbers[@]}"; do
    sox_chain "${numbers[$i]}"
    start=$(now)
    sox -n -r 48000 -b 16 -c 2 "$work/files/s$i.wav" "${sox_chain_args[@]}"
    sox_us=$(( sox_us + $(now) - start ))

    start=$(now)
    "$renderer" -n "${numbers[$i]}" "${velatone_same_as_sox[@]}" -o "$work/files/v$i.wav" >/dev/null
    velatone_us=$(( velatone_us + $(now) - start ))

    [ "$(soxi -s "$work/files/s$i.wav")" -eq "$(soxi -s "$work/files/v$i.wav")" ] || { echo "sox and velatone-render disagree on the length of ${numbers[$i]}" >&2; exit 1; }
    rm -f "$work/files/s$i.wav" "$work/files/v$i.wav"
done

awk -v n="$count" -v a="$batch_us" -v b="$sox_us" -v c="$velatone_us" -v cores="$(nproc)" 'BEGIN {
    printf "%d ten-digit numbers, 100 ms tones and gaps, 48 kHz 16-bit stereo WAV, %d cores\n", n, cores
    printf "  (a) velatone-render --batch:             %8.2f s\n", a / 1e6
    printf "  (b) sox, a process per file:             %8.2f s  (%.1f ms a file)\n", b / 1e6, b / n / 1000
    printf "  (c) velatone-render, a process per file: %8.2f s  (%.1f ms a file)\n", c / 1e6, c / n / 1000
    printf "  sox / batch:                             %8.2f\n", b / a
    printf "  velatone-render / sox, a file each:      %8.2f\n", c / b
}'
