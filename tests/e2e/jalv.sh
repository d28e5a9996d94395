#!/usr/bin/env bash
# The installed LV2 plug-in in jalv, a host built on lilv rather than JUCE:
# a JACK client plays the keys 1 5 9 # into it, jack_rec records its output
# and multimon-ng must hear the same keys.
#   jalv.sh LV2_DIR WORK_DIR
#
# Two variables turn it into a check that the test can fail, as it must when the
# plug-in plays the wrong keys or nothing: VELATONE_E2E_EXPECT_KEYS expects other
# keys than those played, and VELATONE_E2E_JALV_NOTES sends other notes than the
# keys' (notes below the base note 60 leave the plug-in silent).
set -euo pipefail

lv2_dir=$1
work_dir=$2
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

uri="urn:tallowen:velatone"
played="159#"
keys=${VELATONE_E2E_EXPECT_KEYS:-$played}
rate=48000
read -r -a notes <<< "${VELATONE_E2E_JALV_NOTES:-60 65 70 74}"

e2e_init "$work_dir"
e2e_require jalv jack_midiseq jack_rec jack_connect
export LV2_PATH="$lv2_dir"

e2e_start_jackd "$rate"

# jalv reads commands from its standard input and quits at its end, so it gets
# a pipe that this script holds open until the cleanup.
mkfifo "$e2e_dir/jalv-input"
exec 7<>"$e2e_dir/jalv-input"
e2e_spawn jalv bash -c 'exec jalv -x -n velatone "$1" <&7' jalv "$uri"
jalv_pid=$e2e_last_pid
e2e_wait_for_port 30 "velatone:in"
e2e_wait_for_port 5 "velatone:audio_out_1"

# One second loop: each key 100 ms, then 140 ms of silence. The notes are keys
# 1, 5, 9 and # above the default base note 60.
note_samples=$((rate / 10))
step=$((rate * 24 / 100))
sequence=()
i=0
for note in "${notes[@]}"; do
    sequence+=($((i * step)) "$note" "$note_samples")
    i=$((i + 1))
done
e2e_spawn midiseq jack_midiseq keys "$rate" "${sequence[@]}"
midiseq_pid=$e2e_last_pid
e2e_wait_for_port 10 "keys:out"
jack_connect keys:out velatone:in || e2e_fail "could not connect the key sequence to the plug-in"

# The loop runs on while recording starts, so the keys may begin anywhere in it;
# three seconds hold at least one whole pass in order.
record_the_loop()
{
    e2e_recording="$e2e_dir/jalv-$1.wav"
    e2e_log "recording 3 s of the plug-in's output"
    e2e_record 3 "$e2e_recording" velatone:audio_out_1 velatone:audio_out_2
    local recorder_pid=$e2e_last_pid
    e2e_xrun_mark
    sleep 3
    e2e_attempt_xruns=$(e2e_xruns_since_mark)
    wait "$recorder_pid" || e2e_fail "jack_rec failed"
    [ -s "$e2e_recording" ] || e2e_fail "jack_rec wrote no recording"
    e2e_heard=$(e2e_decode_dtmf "$e2e_recording")
}

# One whole pass in order, and no key that was not played.
e2e_heard_matches()
{
    case "$2" in
        *"$1"*) [ -z "$(printf '%s' "$2" | tr -d "$played")" ] ;;
        *) return 1 ;;
    esac
}

e2e_expect_heard "the keys" "$keys" record_the_loop
e2e_log "jalv played the keys $keys"

# The clients leave before the server does. jalv notices TERM at its next
# input line.
e2e_stop "$midiseq_pid"
kill -TERM "$jalv_pid" 2>/dev/null || true
printf '\n' >&7
e2e_stop "$jalv_pid"
