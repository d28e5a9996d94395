# Sourced by the comparison scripts: sox synthesising a number as velatone-render
# renders it under "Clean", each key a 100 ms pair of sines in both channels and
# a 100 ms silence.

# The keys 0 to 9 as row and column frequencies.
dtmf_low=(941 697 697 697 770 770 770 852 852 852)
dtmf_high=(1336 1209 1336 1477 1209 1336 1477 1209 1336 1477)

# sox_chain DIGITS: sets the array sox_chain_args to sox's effects for DIGITS (0-9).
sox_chain() {
    local digits="$1" i d
    sox_chain_args=()
    for (( i = 0; i < ${#digits}; i++ )); do
        d=${digits:i:1}
        [ ${#sox_chain_args[@]} -gt 0 ] && sox_chain_args+=(:)
        # synth puts one sine in each channel; remix sums them into both.
        sox_chain_args+=(synth 0.1 sine "${dtmf_low[$d]}" sine "${dtmf_high[$d]}" remix 1,2 1,2 vol 0.4 : synth 0.1 sine 0 vol 0)
    done
}

# The options that give velatone-render the same format and timing.
velatone_same_as_sox=(--program Clean --seed 1 --tone-ms 100 --gap-ms 100 --sample-rate 48000 --bits 16 --channels 2)

require_tools() {
    command -v sox >/dev/null || { echo "sox is not installed (scripts/install-deps.sh installs it)" >&2; exit 1; }
    [ -x "$1" ] || { echo "no renderer at $1; build the velatone-render target first" >&2; exit 1; }
}
