#!/usr/bin/env bash
# A receiver for `velatone-render --evaluate DIR --receiver cmd:...`: prints the
# DTMF keys that multimon-ng hears in the audio file named by the last argument,
# one per line, and fails when multimon-ng does.
set -euo pipefail
multimon-ng -q -a DTMF -t wav "${@: -1}" | sed -n 's/^DTMF: //p'
