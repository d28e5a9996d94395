#!/usr/bin/env bash
# Stands in for Ardour's Lua tool and exporter in the tests of ardour.sh's
# verdict, crashing as VELATONE_STAND_IN says:
#   always        every run crashes, with any plug-in (a host that cannot run)
#   with-plug-in  runs with Velatone crash; Ardour's own instrument gets through
# A run that gets through only creates the session's folder and says so.
case "${1:-}" in --version) echo "stand-in for Ardour"; exit 0 ;; esac
if [ "$VELATONE_STAND_IN" = always ] || [[ $VELATONE_ARDOUR_PLUGIN != control:* ]]; then
    kill -SEGV $$
fi
mkdir -p "$VELATONE_ARDOUR_SESSION"
echo "velatone-ardour: done"
