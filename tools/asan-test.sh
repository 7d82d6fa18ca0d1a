#!/usr/bin/env bash
# Builds with AddressSanitizer and UndefinedBehaviorSanitizer into build-asan/
# (or $GRILEX_ASAN_BUILD_DIR) and runs the whole test suite there; the
# programs that the end-to-end tests start are instrumented too. Any finding,
# in a test or in a program it starts, fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${GRILEX_ASAN_BUILD_DIR:-build-asan}
# Tests that cannot run under AddressSanitizer: it reserves terabytes of
# address space, so a `ulimit -v` test cannot start the program at all.
excluded='MemoryLimitTest\.'
# Debug information, so that reports give lines; the default build has none.
GRILEX_BUILD_DIR=$build bash tools/build.sh -DGRILEX_ENABLE_ASAN=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo
logs=$PWD/$build/sanitizer-logs
rm -rf "$logs"
mkdir -p "$logs"
# Reports go to files, so that none is lost in a child's standard error that
# a test reads and discards.
export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:detect_stack_use_after_return=1:strict_string_checks=1:log_path=$logs/asan"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:log_path=$logs/ubsan"
status=0
ctest --test-dir "$build" -j "$(nproc)" --output-on-failure -E "$excluded" || status=1
if [ -n "$(ls -A "$logs")" ]; then
  cat "$logs"/*
  echo "sanitizer findings: see above"
  status=1
fi
exit $status
