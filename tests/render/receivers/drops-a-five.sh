#!/usr/bin/env bash
# A faulty receiver: it hears what multimon-ng hears, but loses the first 5.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
"$here/../../../scripts/receivers/multimon-ng.sh" "${@: -1}" | awk '!dropped && $0 == "5" { dropped = 1; next } { print }'
