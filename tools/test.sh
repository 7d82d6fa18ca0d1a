#!/usr/bin/env bash
# Installs what is missing, builds everything, and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh --test
bash tools/build.sh -DGRILEX_BUILD_TESTS=ON
ctest --test-dir "${GRILEX_BUILD_DIR:-build}" -j "$(nproc)" --output-on-failure
