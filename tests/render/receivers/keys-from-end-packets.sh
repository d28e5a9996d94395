#!/usr/bin/env bash
# A faulty receiver of telephone events: it takes each key from its event's end
# packet, once per timestamp, so a press whose end packets never came is lost.
set -euo pipefail
tshark -n -r "${@: -1}" -d udp.port==50000,rtp -d rtp.pt==101,rtpevent -Y 'rtpevent.end_of_event == 1' \
    -T fields -e rtp.timestamp -e rtpevent.event_id 2>/dev/null |
    awk '$1 != last { last = $1; print substr("0123456789*#ABCD", $2 + 1, 1) }'
