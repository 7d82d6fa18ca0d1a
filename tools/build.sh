#!/usr/bin/env bash
# Configures and builds into build/ (or $GRILEX_BUILD_DIR): everything, or
# the targets named in $GRILEX_BUILD_TARGETS. With GRILEX_WERROR=1 (as in CI)
# compiler warnings fail the build. Arguments go to the configure step.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${GRILEX_BUILD_DIR:-build}
werror=OFF
[ "${GRILEX_WERROR:-0}" = 1 ] && werror=ON
cmake -S . -B "$build" -DGRILEX_WARNINGS_AS_ERRORS=$werror "$@" >/dev/null
targets=()
for target in ${GRILEX_BUILD_TARGETS:-}; do targets+=(--target "$target"); done
cmake --build "$build" -j "$(nproc)" "${targets[@]}"
