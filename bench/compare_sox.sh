#!/usr/bin/env bash
# Renders the same ten digits (100 ms tones, 100 ms gaps, 48 kHz, 16-bit stereo
# WAV) with velatone-render under "Clean" and with sox synthesising the same tone
# pairs and silences, several times each, and prints the median wall time of each
# and their ratio. The third argument repeats the ten digits, to separate the
# cost of starting each program from the cost of rendering.
#
# Usage: bench/compare_sox.sh [path/to/velatone-render] [runs] [repeats]
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
renderer="${1:-$root/build/release/tools/render/velatone-render}"
runs="${2:-15}"
repeats="${3:-1}"

command -v sox >/dev/null || { echo "sox is not installed (scripts/install-deps.sh installs it)" >&2; exit 1; }
[ -x "$renderer" ] || { echo "no renderer at $renderer; build the velatone-render target first" >&2; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# The keys 0 1 2 ... 9 as row and column frequencies.
low=(941 697 697 697 770 770 770 852 852 852)
high=(1336 1209 1336 1477 1209 1336 1477 1209 1336 1477)
chain=()
number=""
for _ in $(seq "$repeats"); do
    number+=0123456789
    for i in "${!low[@]}"; do
        [ ${#chain[@]} -gt 0 ] && chain+=(:)
        # synth puts one sine in each channel; remix sums them into both.
        chain+=(synth 0.1 sine "${low[$i]}" sine "${high[$i]}" remix 1,2 1,2 vol 0.4 : synth 0.1 sine 0 vol 0)
    done
done

time_runs() {
    local times=()
    for _ in $(seq "$runs"); do
        local start end
        start=$(date +%s%N)
        "$@" >/dev/null 2>&1
        end=$(date +%s%N)
        times+=($(( (end - start) / 1000 )))
    done
    printf '%s\n' "${times[@]}" | sort -n | awk '{ t[NR] = $1 } END { print (NR % 2) ? t[(NR + 1) / 2] : (t[NR / 2] + t[NR / 2 + 1]) / 2 }'
}

velatone_us=$(time_runs "$renderer" -n "$number" --program Clean --seed 1 --tone-ms 100 --gap-ms 100 \
    --sample-rate 48000 --bits 16 --channels 2 -o "$work/velatone.wav")
sox_us=$(time_runs sox -n -r 48000 -b 16 -c 2 "$work/sox.wav" "${chain[@]}")

awk -v v="$velatone_us" -v s="$sox_us" -v n="$runs" -v d="${#number}" 'BEGIN {
    printf "median of %d runs, %d digits of 100 ms tones and gaps, 48 kHz 16-bit stereo\n", n, d
    printf "  velatone-render (Clean): %8.1f ms\n", v / 1000
    printf "  sox:                     %8.1f ms\n", s / 1000
    printf "  velatone-render / sox:   %8.2f\n", v / s
}'
