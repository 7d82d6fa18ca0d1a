#!/usr/bin/env bash
# Builds the libFuzzer targets with Clang into build-fuzz/ (or
# $GRILEX_FUZZ_BUILD_DIR) and runs each, all at once, for
# $GRILEX_FUZZ_SECONDS seconds (default 60), starting from its seed corpus in
# fuzz/corpus/. Fails on any finding; the input that caused it is kept in
# build-fuzz/artifacts/. New inputs go to build-fuzz/corpus/, never into the
# repository, unless GRILEX_FUZZ_MERGE=1: then, after a run without findings,
# each target's corpus in fuzz/corpus/ is replaced by the smallest set of
# inputs, old and new, that keeps the coverage of them all (libFuzzer's
# -merge), ready to be committed.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${GRILEX_FUZZ_BUILD_DIR:-build-fuzz}
seconds=${GRILEX_FUZZ_SECONDS:-60}
read -ra targets <<<"${GRILEX_FUZZ_TARGETS:-loader_fuzzer dictionary_fuzzer search_fuzzer engine_fuzzer lexicon_fuzzer notation_fuzzer batch_fuzzer}"
CXX=${GRILEX_FUZZ_CXX:-clang++} GRILEX_BUILD_DIR=$build bash tools/build.sh \
  -DGRILEX_BUILD_FUZZERS=ON -DGRILEX_ENABLE_ASAN=ON -DGRILEX_BUILD_TESTS=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo
mkdir -p "$build/artifacts"
export ASAN_OPTIONS=halt_on_error=1:detect_leaks=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
pids=()
for target in "${targets[@]}"; do
  mkdir -p "$build/corpus/$target"
  "$build/fuzz/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$build/artifacts/$target-" \
    "$build/corpus/$target" "fuzz/corpus/$target" >"$build/$target.log" 2>&1 &
  pids+=($!)
done
status=0
for i in "${!targets[@]}"; do
  target=${targets[$i]}
  if wait "${pids[$i]}"; then
    summary=$(grep -E '^#[0-9]+[[:space:]]+DONE' "$build/$target.log" | tail -1 || true)
    echo "$target: ok: ${summary:-no summary}"
  else
    tail -n 60 "$build/$target.log"
    echo "$target: FINDING (log $build/$target.log)"
    status=1
  fi
done
if [ "$status" -eq 0 ] && [ "${GRILEX_FUZZ_MERGE:-0}" = 1 ]; then
  for target in "${targets[@]}"; do
    merged=$build/merged/$target
    rm -rf "$merged"
    mkdir -p "$merged"
    "$build/fuzz/$target" -merge=1 -timeout=10 -rss_limit_mb=2048 "$merged" \
      "fuzz/corpus/$target" "$build/corpus/$target" >"$build/$target.merge.log" 2>&1
    rm -rf "fuzz/corpus/$target"
    mv "$merged" "fuzz/corpus/$target"
    echo "$target: corpus of $(find "fuzz/corpus/$target" -type f | wc -l) inputs"
  done
fi
exit $status
