#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the release build (the
# plug-in formats, with the audio callback checked by RealtimeSanitizer), then
# the same tests under AddressSanitizer + UndefinedBehaviorSanitizer and under
# ThreadSanitizer. Set VELATONE_TEST_PRESETS to run a subset.
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/env.sh"
cd "$velatone_root"

bash scripts/install-deps.sh

# A source that clang-format would change fails at once, before the long builds.
bash scripts/check-format.sh

read -r -a presets <<< "${VELATONE_TEST_PRESETS:-release asan-ubsan tsan}"

# How long each configuration took to build and to test, printed at the end
# (the README quotes these figures).
timings=()
for preset in "${presets[@]}"; do
    echo "=== $preset ==="
    start=$SECONDS
    cmake --preset "$preset"
    cmake --build --preset "$preset"
    built=$SECONDS
    ctest --preset "$preset"
    timings+=("$(printf '%-10s build %4d s, tests %4d s' "$preset" $((built - start)) $((SECONDS - built)))")
done

echo "=== timings ==="
printf '%s\n' "${timings[@]}"
echo "total $SECONDS s"
