#!/usr/bin/env bash
# Runs the page's test in Chromium; exits 77, which CTest counts as skipped,
# with a line saying why when node, Chromium or puppeteer-core is missing.
# Usage: run.sh GRILEX OUTPUT_DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
chromium=${GRILEX_CHROMIUM:-/usr/bin/chromium}
if ! command -v node >/dev/null; then
  echo "skipped: node is not installed (apt-get install nodejs npm)"
  exit 77
fi
if [ ! -x "$chromium" ]; then
  echo "skipped: no Chromium at $chromium (apt-get install chromium, or set GRILEX_CHROMIUM)"
  exit 77
fi
if [ ! -d "$here/node_modules/puppeteer-core" ]; then
  echo "skipped: puppeteer-core is not installed (npm ci in $here)"
  exit 77
fi
mkdir -p "$2"
exec node "$here/page_test.js" "$1" "$2" "$chromium"
