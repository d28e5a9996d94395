#!/usr/bin/env bash
# The standalone application as a person uses it: it opens its window on a
# display, plays through JACK, and a click on the on-screen key "5" sounds a
# tone that a DTMF decoder reads as 5 while the key lights up green, and a
# second recorder, connected after the first has left, hears it again. Then the
# same at 200 %, the scale its settings name: the editor shows at 2400 x 1360
# (scale200.png) and the key, at twice its place, sounds the same.
#
#   standalone.sh APP OUTPUT_DIR [IDLE_REFERENCE]
#
# OUTPUT_DIR keeps the logs, the recording and the screenshots of the run.
# IDLE_REFERENCE, a bare window with an audio device playing silence, is
# measured idle beside the application, to tell the framework's own cost.
# VELATONE_E2E_EXPECT_KEY expects another key than the one clicked, a check
# that the test fails when the wrong key sounds.
set -euo pipefail

app=$1
out=$2
idle_reference=${3:-}
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

readonly kEditorWidth=1200
readonly kEditorHeight=680
# Editor coordinates of the key "5": the second key of the second row.
readonly kKey5X=90 kKey5Y=148 kKeyWidth=60 kKeyHeight=54
expected_key=${VELATONE_E2E_EXPECT_KEY:-5}

# The editor's scale in percent for the run at hand; every position and size
# below is in the editor's 1200 x 680 layout and goes through `scaled`.
scale=100
scaled() { echo $(($1 * scale / 100)); }

e2e_init "$out"
e2e_require xdotool import convert identify jack_rec
[ -x "$app" ] || e2e_fail "no standalone application at $app"

# Room for the window at 200 % with its title bar.
e2e_start_xvfb 2560x1600
e2e_start_jackd 48000 1024

# write_settings [SCALE]: the application's settings, which it reads as it
# starts: the audio device, pointed at JACK, and the editor's scale if given.
write_settings()
{
    local scale_value=""
    [ -z "${1:-}" ] || scale_value="<VALUE name=\"editorScale\" val=\"$1\"/>"
    cat >"$XDG_CONFIG_HOME/Velatone.settings" <<XML
<?xml version="1.0" encoding="UTF-8"?>
<PROPERTIES>
  <VALUE name="audioSetup">
    <DEVICESETUP deviceType="JACK" audioOutputDeviceName="system" audioInputDeviceName=""
                 audioDeviceRate="48000.0" audioDeviceBufferSize="1024"/>
  </VALUE>
  $scale_value
</PROPERTIES>
XML
}

# Starts the application and finds its editor on the screen: sets app_pid,
# window, editor_x and editor_y.
launch_app()
{
    e2e_spawn "${run}app" "$app"
    app_pid=$e2e_last_pid
    e2e_wait_for 30 "the Velatone window to appear" window_shown
    e2e_wait_for_port 20 "Velatone:out_1"
    window=$(app_window)
    e2e_log "window $window"

    eval "$(xdotool getwindowgeometry --shell "$window")"
    e2e_log "window at $X,$Y, ${WIDTH}x$HEIGHT"

    # The window wraps the editor in a one-pixel border and a title bar on top.
    editor_width=$(scaled $kEditorWidth)
    editor_height=$(scaled $kEditorHeight)
    local border=$(((WIDTH - editor_width) / 2))
    local title_bar=$((HEIGHT - editor_height - 2 * border))
    if ((border < 0 || border > 4 || title_bar < 16 || title_bar > 48)); then
        e2e_fail "the window is ${WIDTH}x$HEIGHT: no ${editor_width}x$editor_height editor fits in it with a title bar"
    fi
    editor_x=$((X + border))
    editor_y=$((Y + border + title_bar))
}

app_window() { xdotool search --onlyvisible --pid "$app_pid" --name '^Velatone$' 2>/dev/null | head -n 1; }
window_shown() { [ -n "$(app_window)" ]; }

screenshot() { import -window root "$out/$1.png" || e2e_fail "could not take the screenshot $1"; }

# Colour of one pixel of a screenshot, given in editor coordinates, as RRGGBB.
pixel() { convert "$out/$1.png" -format "%[hex:p{$((editor_x + $(scaled "$2"))),$((editor_y + $(scaled "$3")))}]" info: | cut -c1-6; }

# How many pixels of the key "5" are the bright green of a sounding key, counted
# at the layout's size so that one threshold holds at every scale.
green_pixels_of_key5()
{
    convert "$out/$1.png" -crop "$(scaled $kKeyWidth)x$(scaled $kKeyHeight)+$((editor_x + $(scaled $kKey5X)))+$((editor_y + $(scaled $kKey5Y)))" +repage \
        -fx 'g > 0.6 && r < 0.5 && b < 0.65 && g - r > 0.25' -format "%[fx:round(mean * w * h * 10000 / $scale / $scale)]" info:
}

expect_pixel()
{
    local shot=$1 x=$2 y=$3 want=$4 what=$5 got
    got=$(pixel "$shot" "$x" "$y")
    [ "$got" = "$want" ] || e2e_fail "$what at ($x, $y) is #$got in $shot.png, expected #$want"
}

# What the editor shows before anything plays, in the screenshot $1: the panels
# on the backdrop where the layout puts them, and the key "5" unlit.
check_unlit_editor()
{
    local shot=$1
    expect_pixel "$shot" 300 418 E8E8E8 "the background between the panels"
    expect_pixel "$shot" 30 395 F5F5F5 "the keypad panel"
    expect_pixel "$shot" 870 395 F5F5F5 "the synthesis panel"
    expect_pixel "$shot" 1170 395 F5F5F5 "the effects panel"
    expect_pixel "$shot" 1100 650 F5F5F5 "the arpeggiator panel"

    # An unlit key is dark all over its body and shows no green.
    key_body=$(pixel "$shot" $((kKey5X + 8)) $((kKey5Y + kKeyHeight - 8)))
    for channel in "${key_body:0:2}" "${key_body:2:2}" "${key_body:4:2}"; do
        ((16#$channel < 0x48)) || e2e_fail "the key 5 body is #$key_body in $shot.png before the click, expected a dark grey"
    done
    local green
    green=$(green_pixels_of_key5 "$shot")
    ((green == 0)) || e2e_fail "the key 5 shows $green green pixels in $shot.png before anything plays"
}

# The application opened at the scale its settings name: the editor alone,
# cut from the screen, is the layout at that size.
check_scaled_app()
{
    sleep 1
    screenshot "screen$scale"
    local shot="scale$scale"
    convert "$out/screen$scale.png" -crop "${editor_width}x$editor_height+$editor_x+$editor_y" +repage "$out/$shot.png" \
        || e2e_fail "could not cut the editor out of screen$scale.png"
    local size
    size=$(identify -format '%wx%h' "$out/$shot.png")
    [ "$size" = "${editor_width}x$editor_height" ] || e2e_fail "$shot.png is $size, expected ${editor_width}x$editor_height"
    e2e_log "the editor at $scale %: $size"
    check_unlit_editor "screen$scale"
}

# What the idle application shows and how busy it keeps a core, checked once.
check_idle_app()
{
    # Gives the editor a moment to finish its first paints.
    sleep 1
    screenshot idle
    check_unlit_editor idle

    # How busy the idle application keeps a core: nothing repaints while nothing changes.
    local own framework
    own=$(idle_cpu "$app_pid" "Velatone")
    if [ -n "$idle_reference" ]; then
        e2e_spawn idle-reference "$idle_reference"
        local reference_pid=$e2e_last_pid
        reference_shown() { xdotool search --name '^VelatoneIdleReference$' >/dev/null 2>&1; }
        e2e_wait_for 30 "the reference window to appear" reference_shown
        sleep 2
        framework=$(idle_cpu "$reference_pid" "a bare window with silent audio")
        e2e_stop "$reference_pid"
        e2e_log "Velatone's own share of an idle core: $(awk -v a="$own" -v b="$framework" 'BEGIN { printf "%.1f%%", a - b }')"
    fi
}

# idle_cpu PID WHAT: logs how busy PID keeps a core over the idle time, per
# thread (ticks and wake-ups, so that a figure that grows says which thread to
# look at), and prints the share of one core in percent.
idle_cpu()
{
    local pid=$1 what=$2
    local idle_seconds=${VELATONE_E2E_IDLE_SECONDS:-10}
    local ticks_per_second
    ticks_per_second=$(getconf CLK_TCK)
    cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$pid/stat"; }
    thread_stats()
    {
        for t in /proc/"$pid"/task/*; do
            echo "${t##*/} $(awk '{ print $14 + $15 }' "$t/stat" 2>/dev/null) $(awk '/^voluntary_ctxt_switches/ { print $2 }' "$t/status" 2>/dev/null)"
        done
    }
    local threads_before before after
    threads_before=$(thread_stats)
    before=$(cpu_ticks)
    sleep "$idle_seconds"
    after=$(cpu_ticks)
    join <(echo "$threads_before" | sort) <(thread_stats | sort) | while read -r tid t0 w0 t1 w1; do
        if ((t1 > t0 || w1 - w0 > idle_seconds)); then
            e2e_log "  thread $tid$( ((tid == pid)) && echo " (main)") $(cat "/proc/$pid/task/$tid/comm" 2>/dev/null) policy $(awk "{ print \$41 }" "/proc/$pid/task/$tid/stat" 2>/dev/null): $((t1 - t0)) ticks, $(((w1 - w0) / idle_seconds)) wake-ups a second"
        fi
    done >&2
    local share
    share=$(awk -v t=$((after - before)) -v hz="$ticks_per_second" -v s="$idle_seconds" 'BEGIN { printf "%.1f", 100 * t / hz / s }')
    e2e_log "idle CPU over ${idle_seconds}s, $what: $share% of one core" >&2
    echo "$share"
}

# One attempt: a recorder connects to the running application and records
# its output while the key is held down, then leaves. The key is held until a
# screenshot shows it lit (a busy machine may keep the editor from repainting
# for a while), then a little longer.
click_key5()
{
    local shot="${run}pressed-${take}-$1"
    e2e_recording="$out/${run}recording-${take}-$1.wav"
    e2e_record 6 "$e2e_recording" Velatone:out_1
    local recorder_pid=$e2e_last_pid
    e2e_xrun_mark
    sleep 0.3

    e2e_pointer_to $((editor_x + $(scaled $((kKey5X + kKeyWidth / 2))))) $((editor_y + $(scaled $((kKey5Y + kKeyHeight / 2)))))
    xdotool mousedown 1
    local lit_green=0 deadline=$((SECONDS + 3))
    sleep 0.3
    while :; do
        screenshot "$shot"
        lit_green=$(green_pixels_of_key5 "$shot")
        ((lit_green >= 40 || SECONDS >= deadline)) && break
        sleep 0.2
    done
    sleep 0.3
    xdotool mouseup 1
    # The tone and its release are over well within this.
    sleep 0.5
    e2e_attempt_xruns=$(e2e_xruns_since_mark)

    recorder_done() { ! kill -0 "$recorder_pid" 2>/dev/null; }
    e2e_wait_for 15 "jack_rec to finish the recording" recorder_done
    [ -s "$e2e_recording" ] || e2e_fail "jack_rec left no recording"

    e2e_log "key 5 while held: $lit_green green pixels"
    ((lit_green >= 40)) || e2e_fail "the key 5 did not light green while it sounded ($lit_green green pixels)"
    e2e_heard=$(e2e_decode_dtmf "$e2e_recording")
}

e2e_heard_matches() { [ "$1" = "$2" ]; }

# The names of this run's logs, screenshots and recordings start with $run.
# One application per run: the first recorder hears the key, and a second one,
# connected after the first has left, must hear it again.
run="" take=first
write_settings
launch_app
check_idle_app
e2e_expect_heard "the key" "$expected_key" click_key5
take=second
e2e_expect_heard "the key in a second recording" "$expected_key" click_key5
e2e_stop "$app_pid"

scale=200 run="scale200-" take=first
write_settings "$scale"
launch_app
check_scaled_app
e2e_expect_heard "the key at $scale %" "$expected_key" click_key5
e2e_stop "$app_pid"
e2e_log "passed"
