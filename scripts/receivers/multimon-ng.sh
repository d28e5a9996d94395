#!/usr/bin/env bash
# A receiver for `velatone-render --evaluate DIR --receiver cmd:...`: prints the
# DTMF keys that multimon-ng hears in the audio file named by the last argument,
# one per line, and fails when sox or multimon-ng does.
#
# sox takes the file to the 22050 Hz raw audio multimon-ng reads, as multimon-ng
# itself would, but quietly: a loud recording clips on the way, and the
# warnings would bury the evaluation's report.
set -euo pipefail
sox -V1 "${@: -1}" -t raw -e signed-integer -b 16 -c 1 -r 22050 - | multimon-ng -q -a DTMF -t raw - | sed -n 's/^DTMF: //p'
