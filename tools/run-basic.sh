#!/usr/bin/env bash
# Builds Basic_Grilex_Solver and runs it in run/, whose dictionary.txt is the
# shipped word list unless a dictionary.txt is already there.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
bash tools/build.sh
mkdir -p run
[ -e run/dictionary.txt ] || cp data/words.txt run/dictionary.txt
cd run
exec ../"${GRILEX_BUILD_DIR:-build}"/bin/Basic_Grilex_Solver
