#!/usr/bin/env bash
# Fails when a C++ file is not formatted by the committed .clang-format, or
# (with --tidy) when clang-tidy warns. Needs a configured build/ for --tidy.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files '*.cpp' '*.h')
clang-format --dry-run --Werror "${files[@]}"
echo "format: ${#files[@]} files clean"
if [ "${1:-}" = --tidy ]; then
  mapfile -t sources < <(git ls-files 'lib/*.cpp' 'programs/*.cpp' 'tests/*.cpp' | grep -v '^tests/install/')
  # The build is GCC's: a warning option that only GCC knows is no fault of
  # the code.
  out=$(printf '%s\n' "${sources[@]}" |
    xargs -P "$(nproc)" -n 1 clang-tidy -p "${GRILEX_BUILD_DIR:-build}" --quiet \
      --extra-arg=-Wno-unknown-warning-option 2>/dev/null || true)
  if grep -qE '(warning|error):' <<<"$out"; then
    echo "$out"
    exit 1
  fi
  echo "clang-tidy: ${#sources[@]} files clean"
fi
