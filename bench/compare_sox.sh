#!/usr/bin/env bash
# Renders the same ten digits (100 ms tones, 100 ms gaps, 48 kHz, 16-bit stereo
# WAV) with velatone-render under "Clean" and with sox synthesising the same tone
# pairs and silences, several times each in turn, and prints the median wall time
# of each and their ratio. The third argument repeats the ten digits, to separate the
# cost of starting each program from the cost of rendering.
#
# Usage: bench/compare_sox.sh [path/to/velatone-render] [runs] [repeats]
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
renderer="${1:-$root/build/release/tools/render/velatone-render}"
runs="${2:-15}"
repeats="${3:-1}"

source "$root/bench/sox_dtmf.sh"
require_tools "$renderer"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

number=""
for _ in $(seq "$repeats"); do
    number+=0123456789
done
sox_chain "$number"

# Alternately, so that a change in the machine's load weighs on both alike.
median() { printf '%s\n' "$@" | sort -n | awk '{ t[NR] = $1 } END { print (NR % 2) ? t[(NR + 1) / 2] : (t[NR / 2] + t[NR / 2 + 1]) / 2 }'; }
microseconds() { local start=${EPOCHREALTIME/[.,]/}; "$@" >/dev/null 2>&1; echo $(( ${EPOCHREALTIME/[.,]/} - start )); }
velatone_times=() sox_times=()
for _ in $(seq "$runs"); do
    velatone_times+=("$(microseconds "$renderer" -n "$number" "${velatone_same_as_sox[@]}" -o "$work/velatone.wav")")
    sox_times+=("$(microseconds sox -n -r 48000 -b 16 -c 2 "$work/sox.wav" "${sox_chain_args[@]}")")
done
velatone_us=$(median "${velatone_times[@]}")
sox_us=$(median "${sox_times[@]}")

awk -v v="$velatone_us" -v s="$sox_us" -v n="$runs" -v d="${#number}" 'BEGIN {
    printf "median of %d runs, %d digits of 100 ms tones and gaps, 48 kHz 16-bit stereo\n", n, d
    printf "  velatone-render (Clean): %8.1f ms\n", v / 1000
    printf "  sox:                     %8.1f ms\n", s / 1000
    printf "  velatone-render / sox:   %8.2f\n", v / s
}'
