#!/usr/bin/env bash
# Builds with gcov instrumentation into build-cov/ (or $GRILEX_COV_BUILD_DIR),
# runs the whole test suite and prints the line coverage of include/, lib/ and programs/, file by
# file with the lines never run.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${GRILEX_COV_BUILD_DIR:-build-cov}
GRILEX_BUILD_DIR=$build bash tools/build.sh -DGRILEX_ENABLE_COVERAGE=ON -DCMAKE_BUILD_TYPE=Debug
find "$build" -name '*.gcda' -delete
# Covers no line that the others miss, and takes minutes unoptimised.
excluded='BatchTest\.EveryJobCountGivesWhatEachBoardGivesAlone'
# Runs its programs under a file-size limit, which leaves them no room to
# write their counts.
excluded+='|HostileInputTest\.FilesThatMayNotGrowAreReported'
# Their address-space limits are sized for the optimised program; the
# unoptimised, instrumented one does not even load in the smallest.
excluded+='|ServeMemoryLimitTest\.'
ctest --test-dir "$build" -j "$(nproc)" --output-on-failure -E "$excluded"
gcovr --root . --object-directory "$build" --filter 'include/' --filter 'lib/' --filter 'programs/' --txt
