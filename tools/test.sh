#!/usr/bin/env bash
# Installs what is missing, builds everything, and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
# The browser test of grilex serve needs node, npm and Chromium, and
# puppeteer-core as tests/browser/package-lock.json pins it. A node that
# brings its own npm (not Debian's) conflicts with Debian's npm package.
# Debian's German, Spanish and French word lists, which the tests of other
# scripts search.
browser=(nodejs chromium wngerman wspanish wfrench)
command -v npm >/dev/null || browser+=(npm)
bash tools/install-deps.sh --test "${browser[@]}"
if command -v npm >/dev/null; then (cd tests/browser && npm ci --no-audit --no-fund); fi
bash tools/build.sh -DGRILEX_BUILD_TESTS=ON
ctest --test-dir "${GRILEX_BUILD_DIR:-build}" -j "$(nproc)" --output-on-failure
