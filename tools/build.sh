#!/usr/bin/env bash
# Configures and builds into build/ (or $GRILEX_BUILD_DIR). With
# GRILEX_WERROR=1 (as in CI) compiler warnings fail the build.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${GRILEX_BUILD_DIR:-build}
werror=OFF
[ "${GRILEX_WERROR:-0}" = 1 ] && werror=ON
cmake -S . -B "$build" -DGRILEX_WARNINGS_AS_ERRORS=$werror "$@" >/dev/null
cmake --build "$build" -j "$(nproc)"
