#!/usr/bin/env bash
# The installed plug-in in Ardour, run headless through its Lua tool with the
# dummy audio backend, as a user would drive the real thing:
#   1. a session with a MIDI track, the plug-in on it and a region playing the
#      keys 1 5 9 #; its export must decode as those keys;
#   2. non-default settings made through Ardour's plug-in controls, program
#      values among them, exported and saved;
#   3. the session reopened and saved again: the plug-in's state is the same;
#   4. ten exports in a row of the reopened session, each decoded, each as
#      loud as the export that the settings were made for.
#
#   ardour.sh FORMAT BUNDLE WORK_DIR STATE_VALUES
# FORMAT is lv2 or vst3 and BUNDLE the installed Velatone.lv2 or Velatone.vst3;
# STATE_VALUES is the helper that prints the parameter values in a saved state.
# FORMAT "control" runs the same session with Ardour's own instrument in place
# of Velatone (BUNDLE and STATE_VALUES unused, nothing decoded): it shows how
# often Ardour itself crashes on this machine.
#
# Ardour's headless tool crashes now and then, with its own instrument as with
# this one, while it finishes an export or shuts down (heap corruption inside
# Ardour). A crash after a step's work is on disk is logged and the work is
# checked as usual; a crash before is logged and the step is repeated from the
# session as it was, up to VELATONE_ARDOUR_ATTEMPTS times (10 by default). A Lua
# error, a wrong value, a wrong key or a wrong level fails at once.
set -euo pipefail

format=$1
bundle=$2
[ -e "$bundle" ] && bundle=$(realpath "$bundle")
work_dir=$3
state_values=${4:-}
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/common.sh"

keys="159#"
exports=10
attempts=${VELATONE_ARDOUR_ATTEMPTS:-10}
crashes=0
runs=0

e2e_init "$work_dir"
e2e_require ardour7-lua

session_dir="$e2e_dir/velatone"
export_dir="$e2e_dir/exports"
mkdir -p "$export_dir" "$HOME/.config/ardour7/export"
cp "$here/ardour/velatone-test.format" "$here/ardour/velatone-test.preset" "$HOME/.config/ardour7/export/"

export VELATONE_ARDOUR_SESSION="$session_dir"
export VELATONE_ARDOUR_SETTINGS="$here/ardour/settings.txt"
export VELATONE_ARDOUR_EXPORTS="$export_dir"

case "$format" in
    lv2)
        export LV2_PATH
        LV2_PATH=$(dirname "$bundle")
        export VELATONE_ARDOUR_PLUGIN="lv2:urn:tallowen:velatone"
        ;;
    vst3)
        # Ardour loads only VST3 plug-ins that its scanner has indexed.
        export VST3_PATH
        VST3_PATH=$(dirname "$bundle")
        LD_LIBRARY_PATH=/usr/lib/ardour7 /usr/lib/ardour7/ardour-vst3-scanner -v "$bundle" \
            >"$e2e_dir/vst3-scanner.log" 2>&1 || e2e_fail "Ardour's VST3 scanner could not index $bundle"
        uid=$(grep -o 'uid="[0-9A-F]*"' -r "$HOME/.cache/ardour7/vst" | head -n 1 | sed 's/.*uid="\(.*\)"/\1/')
        [ -n "$uid" ] || e2e_fail "Ardour's VST3 scanner found no plug-in in $bundle"
        export VELATONE_ARDOUR_PLUGIN="vst3:$uid"
        ;;
    control)
        export LV2_PATH=/usr/lib/lv2
        export VELATONE_ARDOUR_PLUGIN="control:https://community.ardour.org/node/7596"
        ;;
    *) e2e_fail "unknown format $format (lv2, vst3 or control)" ;;
esac

# ardour_run STEP LOG [VAR=VALUE...]: one run of the Lua tool; its exit status
# is in $ardour_status.
ardour_run()
{
    local step=$1 log=$2
    shift 2
    runs=$((runs + 1))
    set +e
    env "$@" VELATONE_ARDOUR_STEP="$step" timeout 300 ardour7-lua "$here/ardour/session.lua" >"$log" 2>&1
    ardour_status=$?
    set -e
    if ((ardour_status == 124)); then
        e2e_fail "$step: Ardour did not finish within 300 s (log: $log)"
    fi
}

ardour_crashed() { ((ardour_status > 128)); }
ardour_last_words() { grep -v '^lua/unknown' "$1" | tail -n 2 | tr '\n' ' '; }

# Logs a crash of Ardour with its exit status and last messages.
ardour_note_crash()
{
    local what=$1 log=$2
    crashes=$((crashes + 1))
    e2e_log "$what: Ardour crashed (exit status $ardour_status): $(ardour_last_words "$log")"
}

# ardour_step STEP: runs STEP until it finishes, starting every attempt from
# the session as it was before the first.
ardour_step()
{
    local step=$1 attempt
    local before="$e2e_dir/before-$step"
    [ -d "$session_dir" ] && cp -a "$session_dir" "$before"
    for ((attempt = 1; attempt <= attempts; attempt++)); do
        local log="$e2e_dir/$step-$attempt.log"
        if ((attempt > 1)); then
            rm -rf "$session_dir"
            [ -d "$before" ] && cp -a "$before" "$session_dir"
        fi
        ardour_run "$step" "$log"
        if grep -q '^velatone-ardour: done$' "$log"; then
            if ((ardour_status != 0)); then
                ardour_note_crash "$step, after its work was on disk" "$log"
            fi
            e2e_log "$step: $(sed -n 's/^velatone-ardour: //p' "$log" | paste -sd ';')"
            return 0
        fi
        ardour_crashed || e2e_fail "$step: Ardour's Lua tool failed (exit status $ardour_status): $(ardour_last_words "$log")"
        ardour_note_crash "$step, attempt $attempt" "$log"
    done
    e2e_fail "$step: Ardour crashed in every one of $attempts attempts"
}

# The region: the Lua interface cannot create a MIDI source or region, so an
# empty one goes into the session file, and the notes step fills it.
add_empty_region()
{
    local file="$session_dir/velatone.ardour"
    local counter
    counter=$(sed -n 's/.*<Session [^>]*id-counter="\([0-9]*\)".*/\1/p' "$file")
    [ -n "$counter" ] || e2e_fail "the session file has no id counter"
    local source_id=$((counter + 1)) region_id=$((counter + 2)) range_id=$((counter + 3))
    local midi_dir="$session_dir/interchange/velatone/midifiles"
    mkdir -p "$midi_dir"
    # A Standard MIDI File with one empty track, 1920 ticks per beat.
    printf 'MThd\x00\x00\x00\x06\x00\x00\x00\x01\x07\x80MTrk\x00\x00\x00\x04\x00\xff\x2f\x00' >"$midi_dir/Keys-1.mid"
    # Four beats at 120 beats per minute: two seconds, 96000 samples.
    local length=96000
    sed -i \
        -e "s|id-counter=\"$counter\"|id-counter=\"$((counter + 4))\"|" \
        -e "s|<Sources/>|<Sources><Source name=\"Keys-1.mid\" type=\"midi\" flags=\"Writable,CanRename\" id=\"$source_id\" captured-for=\"Keys\" origin=\"\"/></Sources>|" \
        -e "s|<Locations/>|<Locations><Location id=\"$range_id\" name=\"session\" start=\"0\" end=\"$length\" flags=\"IsSessionRange\" locked=\"0\" timestamp=\"0\" cue=\"0\"/></Locations>|" \
        -e "s|\(<Playlist [^>]*name=\"Keys\"[^>]*\)/>|\1><Region name=\"Keys-1\" muted=\"0\" opaque=\"1\" locked=\"0\" video-locked=\"0\" automatic=\"0\" whole-file=\"0\" import=\"0\" external=\"0\" sync-marked=\"0\" left-of-split=\"0\" right-of-split=\"0\" hidden=\"0\" position-locked=\"0\" valid-transients=\"0\" start=\"0\" length=\"$length\" position=\"0\" sync-position=\"0\" ancestral-start=\"0\" ancestral-length=\"0\" stretch=\"1\" shift=\"1\" layering-index=\"0\" tags=\"\" contents=\"1\" id=\"$region_id\" type=\"midi\" first-edit=\"nothing\" source-0=\"$source_id\" master-source-0=\"$source_id\"/></Playlist>|" \
        "$file"
    grep -q "id=\"$region_id\"" "$file" || e2e_fail "could not add the region to the session file"
}

# The plug-in's state as the session file names it: the LV2 state string in
# the state folder the session refers to, or the VST3 chunk.
saved_state()
{
    local file="$session_dir/velatone.ardour"
    if [ "$format" = lv2 ]; then
        local processor state_dir
        processor=$(grep -o '<Processor id="[0-9]*" name="Velatone"' "$file" | sed 's/.*id="\([0-9]*\)".*/\1/')
        state_dir=$(sed -n '/<Processor id="'"$processor"'"/,/<\/Processor>/s/.*<lv2 [^>]*state-dir="\([^"]*\)".*/\1/p' "$file")
        [ -n "$state_dir" ] || e2e_fail "the session file names no saved LV2 state"
        sed -n 's/.*:StateString> "\([^"]*\)".*/\1/p' "$session_dir/plugins/$processor/$state_dir/state.ttl"
    else
        tr -d '\n' <"$file" | sed -n 's/.*<vst3 [^>]*>.*<chunk>\([^<]*\)<\/chunk>.*/\1/p' | tr -d ' '
    fi
}

# Every value of settings.txt in the saved state, read by the plug-in's own code.
check_saved_values()
{
    local when=$1 state_file="$e2e_dir/state-$1.txt" id name value normalised
    saved_state >"$state_file"
    [ -s "$state_file" ] || e2e_fail "$when: the session holds no state of the plug-in"
    "$state_values" "$state_file" >"$e2e_dir/values-$when.txt" || e2e_fail "$when: the saved state does not load"
    while IFS='|' read -r id name value normalised; do
        case "$id" in '#'* | '') continue ;; esac
        local saved
        saved=$(awk -v id="$id" '$1 == id { print $2 }' "$e2e_dir/values-$when.txt")
        awk -v a="$saved" -v b="$value" 'BEGIN { exit !(a != "" && (a - b) ^ 2 < 1e-8) }' \
            || e2e_fail "$when: the saved state holds $id = '$saved', expected $value"
    done <"$VELATONE_ARDOUR_SETTINGS"
    e2e_log "$when: the saved state holds every value as set"
}

# The one file an export writes into its folder.
export_file() { find "$export_dir/export-$1" -name '*.wav' 2>/dev/null | head -n 1; }
rms_of() { sox "$1" -n stat 2>&1 | awk '/RMS +amplitude/ { print $3 }'; }

# check_export INDEX [REFERENCE_RMS]: the export holds the keys, as loud as
# the reference within 0.1 dB.
check_export()
{
    local index=$1 reference=${2:-} file heard rms
    file=$(export_file "$index")
    [ -n "$file" ] && [ -s "$file" ] || e2e_fail "export $index wrote no file"
    heard=$(e2e_decode_dtmf "$file")
    rms=$(rms_of "$file")
    e2e_log "export $index: heard '$heard', RMS $rms"
    [ "$heard" = "$keys" ] || e2e_fail "export $index: expected the keys '$keys', the decoder heard '$heard'"
    if [ -n "$reference" ]; then
        awk -v a="$rms" -v b="$reference" 'BEGIN { d = 20 * log(a / b) / log(10); exit !(d < 0.1 && d > -0.1) }' \
            || e2e_fail "export $index is at RMS $rms, the export with the settings was at $reference: the settings were lost"
    fi
}

#===============================================================================
e2e_log "Ardour $(ardour7-lua --version 2>/dev/null | head -n 1), plug-in $VELATONE_ARDOUR_PLUGIN"

ardour_step create
add_empty_region
ardour_step notes

if [ "$format" != control ]; then
    e2e_require sox multimon-ng
    check_export 0
    default_rms=$(rms_of "$(export_file 0)")

    ardour_step set
    check_export 1
    set_rms=$(rms_of "$(export_file 1)")
    # Output Gain 0.5 in place of 0.8 is 4 dB quieter; the settings must be heard.
    awk -v a="$set_rms" -v b="$default_rms" 'BEGIN { exit !(20 * log(a / b) / log(10) < -2) }' \
        || e2e_fail "the export with the settings (RMS $set_rms) is not quieter than the one without ($default_rms)"
    check_saved_values saved
    saved=$(saved_state)

    ardour_step reopen
    check_saved_values reopened
    [ "$(saved_state)" = "$saved" ] || e2e_fail "saving the reopened session changed the plug-in's state"
    e2e_log "saving the reopened session kept the plug-in's state byte for byte"
fi

# Ten exports in a row; a crash keeps those already written, and the next run
# goes on from the first one missing.
first=2
last=$((first + exports - 1))
next=$first
failed_runs=0
while ((next <= last)); do
    log="$e2e_dir/export-from-$next.log"
    rm -rf "$export_dir/export-$next"
    ardour_run export "$log" VELATONE_ARDOUR_FIRST="$next" VELATONE_ARDOUR_LAST="$last"
    if ! ardour_crashed && ! grep -q '^velatone-ardour: done$' "$log"; then
        e2e_fail "exports: Ardour's Lua tool failed (exit status $ardour_status): $(ardour_last_words "$log")"
    fi
    written=$(sed -n 's/^velatone-ardour: exported \([0-9]*\)$/\1/p' "$log" | tail -n 1)
    if ardour_crashed; then
        ardour_note_crash "exports from $next, after ${written:-none} was written" "$log"
    fi
    if [ -z "$written" ] || ((written < next)); then
        failed_runs=$((failed_runs + 1))
        ((failed_runs < attempts)) || e2e_fail "exports: Ardour crashed $failed_runs times in a row before writing one"
        continue
    fi
    failed_runs=0
    for ((index = next; index <= written; index++)); do
        if [ "$format" != control ]; then
            check_export "$index" "$set_rms"
        else
            [ -n "$(export_file "$index")" ] || e2e_fail "export $index wrote no file"
        fi
    done
    next=$((written + 1))
done

e2e_log "Ardour crashed in $crashes of $runs runs"
if [ "$format" = control ]; then
    e2e_log "Ardour's own instrument: $exports exports written"
else
    e2e_log "Ardour played the keys $keys in $((exports + 2)) exports with the settings kept across saving, reopening and exporting"
fi
