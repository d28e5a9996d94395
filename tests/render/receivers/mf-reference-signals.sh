#!/usr/bin/env bash
# A receiver that hears nothing: it prints the signals a suite's reference
# holds for the system VELATONE_SIGNALLING names, written with the letters a
# number may use (K and S for KP and ST, E and F for R2's 14 and 15), and
# with a key named as its first argument, if any, left out.
set -euo pipefail
drop="${2:+$1}"
case "${VELATONE_SIGNALLING:-}" in
    mf-r1) signals="1 2 3 A 4 5 6 B 7 8 9 C K 0 S" ;;
    r2-forward | r2-backward) signals="1 2 3 4 5 6 B 7 8 9 C E 0 F D" ;;
    *) exit 3 ;;
esac
for s in $signals; do
    [[ "$s" == "$drop" ]] || echo "$s"
done
