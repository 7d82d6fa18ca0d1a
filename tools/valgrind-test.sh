#!/usr/bin/env bash
# Runs the test suite of build/ (or $GRILEX_BUILD_DIR, built by tools/build.sh)
# with every program that a test starts running under valgrind's memcheck.
# Fails on any memory error and on any definite or indirect leak.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${GRILEX_BUILD_DIR:-build}
# Too slow under memcheck (millions of nodes, or many worker threads, which
# valgrind runs one at a time), needing real memory limits, or needing
# descriptor 1 closed, which valgrind takes for itself.
excluded='BasicSolverTest\.WordOfTenMillionLetters|HeavyInputTest\.|MemoryLimitTest\.'
excluded+='|BatchTest\.EveryJobCountGivesWhatEachBoardGivesAlone|BatchTest\.StandardInputGivesWhatTheFileGivesByteForByte'
excluded+='|HostileInputTest\.ClosedStandardOutputIsReported'
# Run through util-linux's script for a terminal, which the wrapper would put
# under memcheck in place of grilex (and script keeps what it allocates).
excluded+='|TerminalTest\.(TypedBatchCountsOnlyTheTimeSpentSolving|CtrlCClearsTheBarAndSumsUpWhatWasDone'
excluded+='|ProgressBarEscapesOnlyWhereTheTerminalTakesThem|CheckAnswersEachWordAsItIsTyped'
excluded+='|InteractiveRowsAreAskedAgain)|ShowTest\.ColourOnlyOnATerminalWithoutNoColourOrADumbTerm'
logs=$PWD/$build/valgrind-logs
rm -rf "$logs"
mkdir -p "$logs"
# Children are traced so that a program started through /bin/sh is checked
# too; %n keeps apart the logs of one process across exec.
export GRILEX_TEST_WRAPPER="valgrind --tool=memcheck --trace-children=yes --leak-check=full
  --show-leak-kinds=definite,indirect --errors-for-leak-kinds=definite,indirect
  --error-exitcode=99 --log-file=$logs/%p.%n.log"
status=0
ctest --test-dir "$build" -j "$(nproc)" --output-on-failure -E "$excluded" || status=1
runs=$(find "$logs" -name '*.log' | wc -l)
bad=$(grep -lE 'ERROR SUMMARY: [1-9]|(definitely|indirectly) lost: [1-9]' "$logs"/*.log || true)
if [ "$runs" -eq 0 ]; then
  echo "valgrind: no program ran under memcheck"
  status=1
elif [ -n "$bad" ]; then
  for log in $bad; do cat "$log"; done
  status=1
fi
echo "valgrind: $runs processes checked, $(wc -w <<<"$bad") with findings"
exit $status
