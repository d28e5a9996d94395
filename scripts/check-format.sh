#!/usr/bin/env bash
# Fails when clang-format would change any of the project's own C++ sources, and
# says the command that fixes them. With --fix, formats them instead.
#
# The formatter's version is pinned: each clang-format release lays some
# constructs out differently, and a check that passes on one machine and fails
# on the next is worse than none.
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/env.sh"
cd "$velatone_root"

formatter="${VELATONE_CLANG_FORMAT:-clang-format-14}"
if ! command -v "$formatter" > /dev/null; then
    echo "check-format: $formatter is not installed (bash scripts/install-deps.sh installs it)" >&2
    exit 1
fi

# The project's own sources: everything git tracks under these folders, not the
# fuzzers' corpora (inputs, not code) nor JUCE, which is fetched, not tracked.
mapfile -t sources < <(git ls-files -- 'src/*.cpp' 'src/*.h' 'tools/*.cpp' 'tools/*.h' \
    'tests/*.cpp' 'tests/*.h' 'bench/*.cpp' 'bench/*.h' ':!:tests/fuzz/corpus/*')

if [ "${1:-}" = "--fix" ]; then
    "$formatter" -i "${sources[@]}"
    exit 0
fi

unformatted=()
for f in "${sources[@]}"; do
    if ! "$formatter" --dry-run --Werror "$f" > /dev/null 2>&1; then
        unformatted+=("$f")
    fi
done

if [ ${#unformatted[@]} -gt 0 ]; then
    echo "check-format: clang-format would change ${#unformatted[@]} file(s):" >&2
    printf '  %s\n' "${unformatted[@]}" >&2
    echo "Fix them with:  bash scripts/check-format.sh --fix   (or: $formatter -i FILE...)" >&2
    exit 1
fi
echo "check-format: ${#sources[@]} files formatted"
