#!/usr/bin/env bash
# A caller ID receiver for `velatone-render --evaluate DIR --receiver cmd:...`:
# prints each message that multimon-ng's V.23 caller ID demodulator (CLIPFSK)
# hears in the audio file named by the last argument, one line each, as
# "MMDDHHMM NUMBER[,NAME]", and fails when sox or multimon-ng does.
#
# sox takes the file to the 22050 Hz raw audio multimon-ng reads, quietly, as
# in multimon-ng.sh.
set -euo pipefail
sox -V1 "${@: -1}" -t raw -e signed-integer -b 16 -c 1 -r 22050 - | multimon-ng -q -a CLIPFSK -t raw - \
    | sed -n -E 's/^CLIPFSK: [A-Z]+ DATE=([0-9]*) CID=([0-9]*)( CNT=(.*))?$/\1 \2,\4/p' | sed 's/,$//'
