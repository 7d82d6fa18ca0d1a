#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
# The browser test of grilex serve needs node, npm and Chromium, and
# puppeteer-core as tests/browser/package-lock.json pins it.
bash tools/install-deps.sh nodejs npm chromium
if command -v npm >/dev/null; then (cd tests/browser && npm ci --no-audit --no-fund); fi
bash tools/build.sh
ctest --test-dir "${GRILEX_BUILD_DIR:-build}" -j "$(nproc)" --output-on-failure
