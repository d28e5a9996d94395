#!/usr/bin/env bash
# How often Ardour crashes while it exports the Ardour test's session, by the two
# ways a user can script an export: Ardour's Lua tool (session:simple_export)
# and its command-line exporter (ardour7-export), on an idle machine and under
# four busy loops. The figures chose the exporter for tests/e2e/ardour.sh.
#
#   bench/ardour_crash_rates.sh LV2_DIR STATE_VALUES WORK_DIR [RUNS]
#
# LV2_DIR holds the installed Velatone.lv2 (build/release/tests/host/stage/...);
# STATE_VALUES is build/release/tests/host/VelatoneStateValues. The session is
# made by one run of the Ardour test; each path then exports it RUNS times (20
# by default) per load. A run counts as a crash when Ardour ends on a signal, as
# a hang when the time limit (120 s) ends it, and as written when its file
# holds the whole session, crash or not.
set -euo pipefail

lv2_dir=$(realpath "$1")
state_values=$(realpath "$2")
work=$(realpath -m "$3")
runs=${4:-20}
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

echo "preparing the session with the Ardour test" >&2
bash "$root/tests/e2e/ardour.sh" lv2 "$lv2_dir/Velatone.lv2" "$work/session" "$state_values" >"$work.prepare.log" 2>&1 \
    || { tail -n 20 "$work.prepare.log" >&2; exit 1; }

export HOME="$work/session/home" XDG_CONFIG_HOME="$work/session/home/.config"
export LV2_PATH="$lv2_dir"
export VELATONE_ARDOUR_SESSION="$work/session/velatone"
export VELATONE_ARDOUR_PLUGIN="lv2:urn:tallowen:velatone"
export VELATONE_ARDOUR_SETTINGS="$root/tests/e2e/ardour/settings.txt"
export VELATONE_ARDOUR_EXPORTS="$work/exports"
mkdir -p "$HOME/.config/ardour7/export" "$VELATONE_ARDOUR_EXPORTS"
cp "$root/tests/e2e/ardour/velatone-test.format" "$root/tests/e2e/ardour/velatone-test.preset" "$HOME/.config/ardour7/export/"

busy=()
start_load() { for _ in 1 2 3 4; do sh -c 'while :; do :; done' & busy+=($!); done; }
stop_load() { ((${#busy[@]} == 0)) || kill "${busy[@]}" 2>/dev/null || true; busy=(); }
trap stop_load EXIT

whole() { [ "$(soxi -s "$1" 2>/dev/null)" = 96000 ]; }

# measure PATH: RUNS exports; prints "crashes hangs written".
measure()
{
    local path=$1 crashes=0 hangs=0 written=0 i status file
    for ((i = 1; i <= runs; i++)); do
        rm -rf "$VELATONE_ARDOUR_EXPORTS"/*
        set +e
        if [ "$path" = lua ]; then
            VELATONE_ARDOUR_STEP=export VELATONE_ARDOUR_FIRST=$i VELATONE_ARDOUR_LAST=$i \
                timeout -s KILL 120 ardour7-lua "$root/tests/e2e/ardour/session.lua" >"$work/run.log" 2>&1
        else
            mkdir -p "$VELATONE_ARDOUR_EXPORTS/export-$i"
            timeout -s KILL 120 ardour7-export -b float -o "$VELATONE_ARDOUR_EXPORTS/export-$i/export.wav" \
                "$VELATONE_ARDOUR_SESSION" velatone >"$work/run.log" 2>&1
        fi
        status=$?
        set -e
        if ((status == 137)); then
            hangs=$((hangs + 1))
        elif ((status > 128)); then
            crashes=$((crashes + 1))
        fi
        file=$(find "$VELATONE_ARDOUR_EXPORTS" -name '*.wav' | head -n 1)
        [ -n "$file" ] && whole "$file" && written=$((written + 1))
    done
    echo "$crashes $hangs $written"
}

printf '| path | load | runs | crashes | hangs | runs that left no whole file |\n|---|---|---|---|---|---|\n'
for load in idle busy; do
    [ "$load" = busy ] && start_load
    for path in lua exporter; do
        read -r crashes hangs written < <(measure "$path")
        printf '| %s | %s | %d | %d | %d | %d |\n' "$path" "$load" "$runs" "$crashes" "$hangs" "$((runs - written))"
    done
    stop_load
done
