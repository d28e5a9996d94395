# Shared helpers for the end-to-end scripts: a private X display and JACK server,
# processes started and stopped by id, waits that fail with a clear message.
# Source it, then call e2e_init with the folder that keeps logs and screenshots.

e2e_pids=()
e2e_dir=""
e2e_keep_on_success=0

e2e_log() { printf '[%s] %s\n' "$(date +%H:%M:%S)" "$*"; }

e2e_fail()
{
    printf '\nFAILED: %s\n' "$*" >&2
    if [ -n "$e2e_dir" ]; then
        printf 'Logs and screenshots are kept in %s\n' "$e2e_dir" >&2
        for log in "$e2e_dir"/*.log; do
            [ -s "$log" ] || continue
            printf -- '--- last lines of %s ---\n' "$(basename "$log")" >&2
            tail -n 15 "$log" >&2
        done
    fi
    e2e_keep_on_success=1
    exit 1
}

# Stops every process this script started, one at a time and newest first, so
# that JACK clients are gone before their server and the display goes last.
e2e_cleanup()
{
    local i
    for ((i = ${#e2e_pids[@]} - 1; i >= 0; i--)); do
        e2e_stop "${e2e_pids[$i]}"
    done
    e2e_pids=()
}

# e2e_init DIR: DIR keeps the logs, recordings and screenshots of this run. It is
# emptied first so that what a failing run leaves there belongs to that run.
e2e_init()
{
    e2e_dir=$1
    rm -rf "$e2e_dir"
    mkdir -p "$e2e_dir"
    trap e2e_cleanup EXIT
    trap 'e2e_fail "interrupted"' INT TERM

    # A private home keeps the user's own settings out of the run and the run's
    # settings out of the user's home. The XDG folders go with it: a caller's
    # own (an XDG_CACHE_HOME set for the build's caches, say) would send the
    # hosts' caches and settings elsewhere, where the tests do not look.
    export HOME="$e2e_dir/home"
    export XDG_CONFIG_HOME="$HOME/.config"
    export XDG_CACHE_HOME="$HOME/.cache"
    export XDG_DATA_HOME="$HOME/.local/share"
    export XDG_STATE_HOME="$HOME/.local/state"
    mkdir -p "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_DATA_HOME" "$XDG_STATE_HOME"

    # No display but one the test starts itself (e2e_start_xvfb). Without
    # DISPLAY, JUCE (and so the plug-in inside a headless host) falls back to
    # :0, and would take a parallel test's virtual display for its own, and die
    # with it when that test ends. A display no server answers leaves it
    # headless, as it is on a machine without X.
    export DISPLAY=":velatone-no-display"
}

# e2e_spawn NAME COMMAND...: starts COMMAND in the background, its output in
# NAME.log, and remembers its id for the cleanup. The id is in $e2e_last_pid.
e2e_spawn()
{
    local name=$1
    shift
    "$@" >"$e2e_dir/$name.log" 2>&1 &
    e2e_last_pid=$!
    e2e_pids+=("$e2e_last_pid")
}

# e2e_wait_for SECONDS WHAT COMMAND...: polls COMMAND until it succeeds, failing
# the run with "timed out waiting for WHAT" when it has not within SECONDS.
e2e_wait_for()
{
    local seconds=$1 what=$2
    shift 2
    local deadline=$((SECONDS + seconds))
    until "$@" >/dev/null 2>&1; do
        if ((SECONDS >= deadline)); then
            e2e_fail "timed out after ${seconds}s waiting for $what"
        fi
        sleep 0.2
    done
}

e2e_require()
{
    local tool
    for tool in "$@"; do
        command -v "$tool" >/dev/null 2>&1 || e2e_fail "$tool is not installed (scripts/install-deps.sh installs it)"
    done
}

# e2e_start_xvfb [WIDTHxHEIGHT]: a virtual X display of its own, 1600x1000 unless
# given; sets DISPLAY.
e2e_start_xvfb()
{
    local size=${1:-1600x1000}
    e2e_require Xvfb
    local file="$e2e_dir/xvfb-display"
    : >"$file"
    # Xvfb picks a free display number itself and writes it to the descriptor.
    e2e_spawn xvfb Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp 3>"$file"
    e2e_wait_for 20 "the virtual display to start" test -s "$file"
    local display
    read -r display <"$file"
    export DISPLAY=":$display"
    e2e_log "virtual display $DISPLAY"
}

# A JACK server with the dummy driver under a name of its own, so that runs in
# parallel and a user's own server never meet; sets JACK_DEFAULT_SERVER.
#
# Where the system allows it (as root, or with an rtprio limit), the server and
# its clients' process threads run with real-time priority, so that other work
# on a busy machine cannot make them miss a period. Elsewhere they run as
# ordinary threads and a busy machine can cause xruns, which e2e_expect_heard
# tells apart from the plug-in's own faults. VELATONE_E2E_REALTIME=0 chooses
# ordinary threads everywhere.
e2e_start_jackd()
{
    local rate=${1:-48000} period=${2:-1024}
    e2e_require jackd jack_lsp
    export JACK_DEFAULT_SERVER="velatone-e2e-$$"
    export JACK_NO_AUDIO_RESERVATION=1
    local priority=(--no-realtime) mode="ordinary threads"
    if [ "${VELATONE_E2E_REALTIME:-1}" != 0 ] && command -v chrt >/dev/null 2>&1 && chrt -f 10 true 2>/dev/null; then
        priority=(--realtime --realtime-priority 70)
        mode="real-time threads"
    fi
    e2e_spawn jackd jackd "${priority[@]}" --name "$JACK_DEFAULT_SERVER" -d dummy -r "$rate" -p "$period" -C 0 -P 2
    e2e_wait_for 20 "the JACK server to start" jack_lsp
    e2e_log "JACK server $JACK_DEFAULT_SERVER at $rate Hz, $period-sample periods, $mode"
}

# e2e_pointer_to X Y: moves the pointer to X, Y on the display and returns
# once it is there. xdotool's own --sync waits for the pointer to move, which
# it never does when it is already at the place, and gives up only after
# about 15 s: a second click on the same key would come after its recording.
e2e_pointer_to()
{
    local x=$1 y=$2
    xdotool mousemove "$x" "$y"
    pointer_is_there() { [ "$(xdotool getmouselocation --shell | sed -n 's/^[XY]=//p' | paste -sd ' ')" = "$x $y" ]; }
    e2e_wait_for 10 "the pointer to reach $x,$y" pointer_is_there
}

# e2e_wait_for_port SECONDS PORT: waits until a JACK port of that name exists.
e2e_has_port() { jack_lsp 2>/dev/null | grep -qxF "$1"; }
e2e_wait_for_port() { e2e_wait_for "$1" "the JACK port $2" e2e_has_port "$2"; }

# e2e_decode_dtmf WAV: prints the keys that multimon-ng hears in WAV, one line.
e2e_decode_dtmf()
{
    e2e_require sox multimon-ng
    sox "$1" -t raw -r 22050 -e signed-integer -b 16 -c 1 - remix - 2>/dev/null \
        | multimon-ng -q -a DTMF -t raw - 2>/dev/null \
        | sed -n 's/^DTMF: //p' | tr -d '\n'
}

# e2e_stop PID: stops one process started by e2e_spawn: TERM, then KILL after
# two seconds. Stopping a JACK client this way while its server still runs
# keeps it from hanging in its exit; the cleanup then finds it gone.
e2e_stop()
{
    local pid=$1
    kill -TERM "$pid" 2>/dev/null || true
    for _ in $(seq 20); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
}

# How many xruns the JACK server has reported since it started. The server logs
# one line per cycle in which a client had not finished in time; it also does
# so around a client joining or leaving the graph, which is why the attempts
# count only the xruns between e2e_xrun_mark and e2e_xruns_since_mark.
e2e_xrun_count() { grep -c 'XRun' "$e2e_dir/jackd.log" 2>/dev/null || true; }
e2e_xrun_mark() { e2e_xrun_marked=$(e2e_xrun_count); }
e2e_xruns_since_mark() { echo $(($(e2e_xrun_count) - e2e_xrun_marked)); }

# e2e_record SECONDS WAV PORT...: records the ports with jack_rec in the
# background (its id in $e2e_last_pid) and returns once the recorder is
# connected, that is, once it records. The ring buffer holds several seconds,
# so a disk thread that a busy machine holds up loses nothing.
e2e_record()
{
    local seconds=$1 wav=$2
    shift 2
    e2e_spawn "$(basename "$wav" .wav)-rec" jack_rec -f "$wav" -d "$seconds" -b 16 -B 524288 "$@"
    local recorder_pid=$e2e_last_pid
    e2e_wait_for 20 "jack_rec to connect to $1" e2e_is_connected "$1" jackrec
    e2e_last_pid=$recorder_pid
}

# e2e_is_connected PORT CLIENT: whether PORT is connected to a port of CLIENT.
e2e_is_connected() { jack_lsp -c "$1" 2>/dev/null | grep -q "^ *$2[-0-9]*:"; }

# Whether the recording of $1 (a .wav written by e2e_record) lost samples.
e2e_recording_overran() { grep -q 'overruns' "$e2e_dir/$(basename "$1" .wav)-rec.log" 2>/dev/null; }

# e2e_expect_heard WHAT EXPECTED ATTEMPT: runs the function ATTEMPT, which plays
# and records once, leaving what the decoder heard in $e2e_heard, the recording
# in $e2e_recording and the xruns the JACK server reported while it recorded in
# $e2e_attempt_xruns, and checks the result with the function
# e2e_heard_matches EXPECTED HEARD (which the caller defines).
#
# A wrong result is the plug-in's fault when the attempt ran clean. When the
# JACK server reported xruns or the recording lost samples, the machine broke
# the audio, not the plug-in, and the attempt is repeated, up to
# VELATONE_E2E_ATTEMPTS times (3 by default). If every attempt was disturbed
# the test still fails: a run that heard nothing clean proves nothing.
e2e_expect_heard()
{
    local what=$1 expected=$2 attempt_function=$3
    local attempts=${VELATONE_E2E_ATTEMPTS:-3} attempt summary=""
    for ((attempt = 1; attempt <= attempts; attempt++)); do
        e2e_heard=""
        e2e_recording=""
        e2e_attempt_xruns=0
        "$attempt_function" "$attempt"
        local overran=no
        if [ -n "$e2e_recording" ] && e2e_recording_overran "$e2e_recording"; then
            overran=yes
        fi
        summary+="${summary:+, }$e2e_attempt_xruns"
        e2e_log "attempt $attempt: heard '$e2e_heard', $e2e_attempt_xruns xruns while recording, recording overran: $overran"
        if e2e_heard_matches "$expected" "$e2e_heard"; then
            e2e_log "xruns per attempt: $summary"
            return 0
        fi
        if ((e2e_attempt_xruns == 0)) && [ "$overran" = no ]; then
            e2e_log "xruns per attempt: $summary"
            e2e_fail "expected $what '$expected', the decoder heard '$e2e_heard' in a recording without xruns"
        fi
        e2e_log "attempt $attempt was disturbed by the machine; repeating it"
    done
    e2e_log "xruns per attempt: $summary"
    e2e_fail "expected $what '$expected', the decoder heard '$e2e_heard'; every one of $attempts attempts had xruns or lost samples, so the machine was too busy to judge the plug-in"
}
