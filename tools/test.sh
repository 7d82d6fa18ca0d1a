#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
# Debian's German, Spanish and French word lists, which the tests of other
# scripts search.
bash tools/install-deps.sh wngerman wspanish wfrench
bash tools/build.sh
ctest --test-dir "${GRILEX_BUILD_DIR:-build}" -j "$(nproc)" --output-on-failure
