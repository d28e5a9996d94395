#!/usr/bin/env bash
# The installed plug-in in Ardour, run headless with the dummy audio backend, as
# a user would script the real thing: Ardour's Lua tool builds the session, sets
# the plug-in's controls and saves; Ardour's command-line exporter,
# ardour7-export, exports it.
#   1. a session with a MIDI track, the plug-in on it and a region playing the
#      keys 1 5 9 #; its export must decode as those keys;
#   2. non-default settings made through Ardour's plug-in controls, program
#      values among them, saved and exported;
#   3. the session reopened: Ardour's controls show the values as set, and
#      saving it again keeps the plug-in's state;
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
# Ardour crashes now and then, with its own instrument as with this one, while
# it finishes an export or shuts down (heap corruption inside Ardour), and on a
# busy machine it sometimes hangs (ended after VELATONE_ARDOUR_TIME_LIMIT
# seconds, 60 by default, and counted as a crash). A crash after a step's work
# is on disk is logged and the work is checked as usual; a crash before is
# logged and the step is repeated from the session as it was, up to
# VELATONE_ARDOUR_ATTEMPTS times (10 by default). A Lua error, a wrong value, a
# wrong key or a wrong level fails at once. When every attempt of a step crashes, Ardour's own instrument goes
# through the same step as many times: if it crashes every time as well, Ardour
# cannot run on this machine at this moment and the script exits with status 77
# (skipped, with both counts); if it gets through, the plug-in is implicated and
# the script fails.
#
# VELATONE_ARDOUR_LUA and VELATONE_ARDOUR_EXPORT name the two tools (ardour7-lua
# and ardour7-export unless set), so that the verdict can be tested with
# stand-ins; VELATONE_ARDOUR_KEYS expects other keys than the region plays, a
# check that a wrong key fails the test.
set -euo pipefail

format=$1
bundle=$2
[ -e "$bundle" ] && bundle=$(realpath "$bundle")
work_dir=$3
state_values=${4:-}
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/common.sh"

keys=${VELATONE_ARDOUR_KEYS:-159#}
exports=10
attempts=${VELATONE_ARDOUR_ATTEMPTS:-10}
# A run takes a few seconds, or some tens on a busy machine; Ardour's exporter
# has been seen to hang for good before it starts to write.
time_limit=${VELATONE_ARDOUR_TIME_LIMIT:-60}
lua_tool=${VELATONE_ARDOUR_LUA:-ardour7-lua}
export_tool=${VELATONE_ARDOUR_EXPORT:-ardour7-export}
# CTest's SKIP_RETURN_CODE for these tests: the host could not run, no verdict.
readonly kHostUnusable=77
# Four beats at 120 beats per minute: two seconds at the session's 48000 Hz.
readonly kSessionLength=96000
crashes=0
runs=0
# Names the logs of the runs that judge the host apart from the plug-in's.
run_prefix=""

e2e_init "$work_dir"
e2e_require "$lua_tool" "$export_tool"

session_name=velatone
session_dir="$e2e_dir/$session_name"
export_dir="$e2e_dir/exports"
mkdir -p "$export_dir"

export VELATONE_ARDOUR_SESSION="$session_dir"
export VELATONE_ARDOUR_SETTINGS="$here/ardour/settings.txt"
export VELATONE_ARDOUR_EXPORTS="$export_dir"

use_ardours_instrument()
{
    export LV2_PATH=/usr/lib/lv2
    export VELATONE_ARDOUR_PLUGIN="control:https://community.ardour.org/node/7596"
}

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
    control) use_ardours_instrument ;;
    *) e2e_fail "unknown format $format (lv2, vst3 or control)" ;;
esac

# The steps: create, notes, set and reopen are runs of the Lua tool, export-N
# is one run of the exporter writing the export N.
is_export() { [[ $1 == export-* ]]; }

# run_step STEP LOG: one run of the step's tool; its exit status is in
# $ardour_status.
run_step()
{
    local step=$1 log=$2
    runs=$((runs + 1))
    set +e
    if is_export "$step"; then
        local folder="$export_dir/$step"
        rm -rf "$folder"
        mkdir -p "$folder"
        timeout -s KILL "$time_limit" "$export_tool" -b float -o "$folder/$step.wav" "$session_dir" "$session_name" >"$log" 2>&1
    else
        VELATONE_ARDOUR_STEP="$step" timeout -s KILL "$time_limit" "$lua_tool" "$here/ardour/session.lua" >"$log" 2>&1
    fi
    ardour_status=$?
    set -e
}

# A run that ends on a signal crashed; one that the time limit ended hung.
# Both are Ardour failing to finish, which the attempts and the verdict count.
ardour_crashed() { ((ardour_status > 128)); }
ardour_last_words() { grep -v '^lua/unknown' "$1" | tail -n 2 | tr '\n' ' '; }

# Logs a crash of Ardour with its exit status and last messages.
ardour_note_crash()
{
    local what=$1 log=$2 how="crashed (exit status $ardour_status)"
    ((ardour_status != 137)) || how="hung: stopped after $time_limit s"
    crashes=$((crashes + 1))
    e2e_log "$what: Ardour $how: $(ardour_last_words "$log")"
}

# The file export-N wrote, once it holds the whole session: the exporter
# writes it as it goes, so a crash part of the way leaves a shorter one.
export_file() { find "$export_dir/export-$1" -name '*.wav' 2>/dev/null | head -n 1; }
export_complete()
{
    local file
    file=$(export_file "$1")
    [ -n "$file" ] && [ "$(soxi -s "$file" 2>/dev/null)" = "$kSessionLength" ]
}

# Whether the step's work is on disk: the Lua tool says so last, the exporter
# leaves a whole file.
step_done()
{
    local step=$1 log=$2
    if is_export "$step"; then
        export_complete "${step#export-}"
    else
        grep -q '^velatone-ardour: done$' "$log"
    fi
}

# try_step STEP TRIES: runs STEP until it finishes, at most TRIES times, each
# attempt from the session as it was before the first. Returns 1 when Ardour
# crashed in every one; a failure that is not a crash ends the script.
try_step()
{
    local step=$1 tries=$2 attempt
    local before="$e2e_dir/${run_prefix}before-$step"
    rm -rf "$before"
    [ -d "$session_dir" ] && cp -a "$session_dir" "$before"
    for ((attempt = 1; attempt <= tries; attempt++)); do
        local log="$e2e_dir/$run_prefix$step-$attempt.log"
        if ((attempt > 1)); then
            rm -rf "$session_dir"
            [ -d "$before" ] && cp -a "$before" "$session_dir"
        fi
        run_step "$step" "$log"
        if step_done "$step" "$log"; then
            if ((ardour_status != 0)); then
                ardour_note_crash "$step, after its work was on disk" "$log"
            fi
            if is_export "$step"; then
                e2e_log "$step: written"
            else
                e2e_log "$step: $(sed -n 's/^velatone-ardour: //p' "$log" | paste -sd ';')"
            fi
            return 0
        fi
        ardour_crashed || e2e_fail "$step: Ardour failed (exit status $ardour_status): $(ardour_last_words "$log")"
        ardour_note_crash "$step, attempt $attempt" "$log"
    done
    return 1
}

# ardour_step STEP: runs STEP; when Ardour crashed in every attempt, judges
# whether the host or the plug-in is at fault.
ardour_step()
{
    try_step "$1" "$attempts" && return 0
    [ "$format" != control ] || e2e_fail "$1: Ardour crashed in every one of $attempts attempts"
    judge_host "$1"
}

# The steps that make a session ready for STEP, after create.
steps_before()
{
    case "$1" in
        create) ;;
        notes) echo region ;;
        set | reopen | export-*) echo region notes ;;
    esac
}

# judge_host STEP: every attempt of STEP crashed with the plug-in. Ardour's own
# instrument goes through the same step as many times, in a session of its own
# made ready the same way. Ends the script: skipped when it crashed in every
# attempt as well, failed when it got through.
judge_host()
{
    local step=$1 plugin_crashes=$attempts
    e2e_log "$step: Ardour crashed in every one of $attempts attempts with the plug-in; running its own instrument through the same step"
    local verdict
    verdict=$(
        format=control
        run_prefix=control-
        session_dir="$e2e_dir/control/$session_name"
        export_dir="$e2e_dir/control/exports"
        export VELATONE_ARDOUR_SESSION="$session_dir" VELATONE_ARDOUR_EXPORTS="$export_dir"
        use_ardours_instrument
        mkdir -p "$export_dir"
        crashes=0
        ready=create
        for before in $( [ "$step" = create ] || echo create) $(steps_before "$step"); do
            if [ "$before" = region ]; then
                add_empty_region
            elif ! try_step "$before" "$attempts" >&2; then
                ready=""
                break
            fi
        done
        if [ -z "$ready" ]; then
            echo "unusable $crashes getting its session ready"
        elif try_step "$step" "$attempts" >&2; then
            echo "usable $crashes"
        else
            echo "unusable $crashes"
        fi
    )
    local outcome control_crashes rest
    read -r outcome control_crashes rest <<<"$verdict"
    local counts="with the plug-in $plugin_crashes crashes in $attempts attempts; with Ardour's own instrument $control_crashes crashes${rest:+ $rest}"
    if [ "$outcome" = usable ]; then
        e2e_fail "$step: Ardour crashed in every attempt with the plug-in, but not with its own instrument, so the plug-in is implicated ($counts)"
    fi
    printf '\nSKIPPED: %s: Ardour crashed in every attempt with the plug-in and with its own instrument alike: it cannot run on this machine now, so this run says nothing of the plug-in (%s)\n' "$step" "$counts" >&2
    e2e_keep_on_success=1
    exit "$kHostUnusable"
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
    local length=$kSessionLength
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
e2e_log "Ardour $("$lua_tool" --version 2>/dev/null | head -n 1), plug-in $VELATONE_ARDOUR_PLUGIN"
[ "$format" = control ] || e2e_require sox soxi multimon-ng

ardour_step create
add_empty_region
ardour_step notes
ardour_step export-0

if [ "$format" != control ]; then
    check_export 0
    default_rms=$(rms_of "$(export_file 0)")

    ardour_step set
    check_saved_values saved
    saved=$(saved_state)
    ardour_step export-1
    check_export 1
    set_rms=$(rms_of "$(export_file 1)")
    # Output Gain 0.5 in place of 0.8 is 4 dB quieter; the settings must be heard.
    awk -v a="$set_rms" -v b="$default_rms" 'BEGIN { exit !(20 * log(a / b) / log(10) < -2) }' \
        || e2e_fail "the export with the settings (RMS $set_rms) is not quieter than the one without ($default_rms)"

    ardour_step reopen
    check_saved_values reopened
    [ "$(saved_state)" = "$saved" ] || e2e_fail "saving the reopened session changed the plug-in's state"
    e2e_log "saving the reopened session kept the plug-in's state byte for byte"
fi

# Ten exports in a row of the reopened session, a process each.
for ((index = 2; index < 2 + exports; index++)); do
    ardour_step "export-$index"
    [ "$format" = control ] || check_export "$index" "$set_rms"
done

e2e_log "Ardour crashed in $crashes of $runs runs"
if [ "$format" = control ]; then
    e2e_log "Ardour's own instrument: $((exports + 1)) exports written"
else
    e2e_log "Ardour played the keys $keys in $((exports + 2)) exports with the settings kept across saving, reopening and exporting"
fi
