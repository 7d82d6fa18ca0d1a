#!/usr/bin/env bash
# Installs what building and running need, builds Basic_Grilex_Solver alone
# (no tests, no benchmarks) and runs it in run/, whose dictionary.txt is the
# shipped word list unless a dictionary.txt is already there.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh --run
GRILEX_BUILD_TARGETS=Basic_Grilex_Solver bash tools/build.sh -DGRILEX_BUILD_TESTS=OFF
mkdir -p run
[ -e run/dictionary.txt ] || cp data/words.txt run/dictionary.txt
cd run
exec ../"${GRILEX_BUILD_DIR:-build}"/bin/Basic_Grilex_Solver
