#!/usr/bin/env bash
# Builds with ThreadSanitizer into build-tsan/ (or $GRILEX_TSAN_BUILD_DIR)
# and runs the tests of what runs on many threads: the ordered run, grilex
# batch and random, whose instrumented programs the tests start with boards
# from files, pipes and redirected standard input, grilex serve under many
# connections at once, and grilex best's search and proof. Any report, in a
# test or in a program it starts, fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${GRILEX_TSAN_BUILD_DIR:-build-tsan}
werror=OFF
[ "${GRILEX_WERROR:-0}" = 1 ] && werror=ON
cmake -S . -B "$build" -DGRILEX_ENABLE_TSAN=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGRILEX_WARNINGS_AS_ERRORS=$werror >/dev/null
cmake --build "$build" -j "$(nproc)" --target grilex ordered_run_test grilex_batch_test engine_test \
  grilex_serve_test grilex_best_test best_search_test
logs=$PWD/$build/sanitizer-logs
rm -rf "$logs"
mkdir -p "$logs"
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:log_path=$logs/tsan:suppressions=$PWD/tools/tsan.supp"
status=0
# Address-space limits do not leave ThreadSanitizer room to start.
ctest --test-dir "$build" -j "$(nproc)" --output-on-failure \
  -R '^(RunOrderedTest|InputBufferTest|BatchTest|RandomTest|EngineTest\.ManyThreads|ServeTest|ServeLifeTest|GrilexBestTest|BestSearchTest)' \
  -E 'MemoryLimitTest\.' || status=1
if [ -n "$(ls -A "$logs")" ]; then
  cat "$logs"/*
  echo "ThreadSanitizer findings: see above"
  status=1
fi
exit $status
