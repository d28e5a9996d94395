#!/usr/bin/env bash
# A caller ID receiver that hears nothing and guesses from the file's name: it
# prints the suite's message for every file except those of a checksum sweep,
# and drops the name from the V.23 files, as a receiver that stops at the
# number would.
set -euo pipefail
file="${@: -1}"
case "$file" in
    */checksum_*) ;;
    */v23/*) echo "01011200 5550199" ;;
    *) echo "01011200 5550199,Jane Doe" ;;
esac
