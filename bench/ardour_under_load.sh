#!/usr/bin/env bash
# Runs an Ardour test (tests/e2e/ardour.sh) again and again under four busy
# loops, as a two-core machine busy with other work would run it, and prints one
# line per run: its result, how many Ardour processes it started, how many hung
# or crashed before or after their work was on disk, and how long it took.
#
#   bench/ardour_under_load.sh lv2|vst3 BUILD_DIR WORK_DIR [RUNS] [CORES]
#
# BUILD_DIR is a release build that has run its tests once (it holds the
# installed bundles). CORES (taskset's list, "0,1" by default) pins the run and
# its four busy loops to the same two cores, so that several of these can run
# side by side on a larger machine, each with a busy two-core machine of its own.
set -uo pipefail

kind=$1
build=$(realpath "$2")
work=$(realpath -m "$3")
runs=${4:-20}
cores=${5:-0,1}
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

case "$kind" in
    lv2) bundle="$build/host-install/usr/lib/lv2/Velatone.lv2" ;;
    vst3) bundle="$build/host-install/usr/lib/vst3/Velatone.vst3" ;;
    *) echo "lv2 or vst3, not $kind" >&2; exit 2 ;;
esac
[ -e "$bundle" ] || { echo "no $bundle: run the release build's tests first" >&2; exit 2; }

busy=()
stop_load() { ((${#busy[@]} == 0)) || kill "${busy[@]}" 2>/dev/null; busy=(); }
trap stop_load EXIT
for _ in 1 2 3 4; do taskset -c "$cores" sh -c 'while :; do :; done' & busy+=($!); done

mkdir -p "$work"
printf '%-4s %-6s %-8s %-7s %-6s %-15s %-14s %s\n' run test result ardours hangs crashes-before after-on-disk seconds
for ((i = 1; i <= runs; i++)); do
    dir="$work/$kind-$i"
    start=$SECONDS
    taskset -c "$cores" bash "$root/tests/e2e/ardour.sh" "$kind" "$bundle" "$dir" "$build/tests/host/VelatoneStateValues" >"$dir.log" 2>&1
    status=$?
    took=$((SECONDS - start))
    case $status in
        0) result=passed ;;
        77) result=skipped ;;
        *) result="failed($status)" ;;
    esac
    hangs=$(grep -c 'attempt [0-9]*: Ardour hung' "$dir.log")
    before=$(grep -c 'attempt [0-9]*: Ardour crashed' "$dir.log")
    after=$(grep -c 'after its work was on disk: Ardour' "$dir.log")
    ardours=$(sed -n 's/.*Ardour crashed in [0-9]* of \([0-9]*\) runs.*/\1/p' "$dir.log" | tail -n 1)
    printf '%-4s %-6s %-8s %-7s %-6s %-15s %-14s %s\n' "$i" "$kind" "$result" "${ardours:-?}" "$hangs" "$before" "$after" "$took"
done
