#!/usr/bin/env bash
# Installs the build into a fresh prefix, runs the installed grilex where
# there is no dictionary.txt (so that it must find its shipped word list), and
# builds and runs a program against the installed package. Then builds the
# library alone, where the programs' packages cannot be found, installs it,
# and builds the same program against that.
# Usage: install_test.sh BUILD_DIR SOURCE_DIR GENERATOR
set -euo pipefail
build=$1
source=$2
generator=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix

cmake --install "$build" --prefix "$prefix" >/dev/null
for file in bin/grilex bin/Basic_Grilex_Solver share/grilex/words.txt share/grilex/words.glx \
  share/man/man1/grilex.1 share/man/man1/Basic_Grilex_Solver.1 share/bash-completion/completions/grilex \
  share/zsh/vendor-completions/_grilex share/fish/vendor_completions.d/grilex.fish \
  include/grilex/Engine.h include/grilex/Dictionary.h lib/cmake/grilex/grilexConfig.cmake; do
  [ -e "$prefix/$file" ] || { echo "not installed: $file"; exit 1; }
done

# The public headers and nothing else: the engine's internals stay private.
headers=$(cd "$prefix/include/grilex" && ls)
[ "$headers" = "$(printf '%s\n' Dictionary.h Engine.h FileReplacement.h Grilex.h Letters.h Lexicon.h PathBoard.h RandomBoards.h Rules.h)" ] ||
  { echo "installed headers are not the public ones: $headers"; exit 1; }

mkdir "$work/run"
cd "$work/run"
json=$("$prefix/bin/grilex" --format json auconlniosaemaie)
shipped=$(realpath "$prefix/share/grilex/words.glx")
grep -qF "\"dictionary\":\"$shipped\"" <<<"$json" || { echo "shipped list not used: $json"; exit 1; }
expected=$("$prefix/bin/grilex" --format list --sort found auconlniosaemaie)
[ -n "$expected" ] || { echo "no words found"; exit 1; }
# Without the compiled list, the text beside it, with the same words.
mv "$prefix/share/grilex/words.glx" "$work/words.glx"
json=$("$prefix/bin/grilex" --format json auconlniosaemaie)
shipped=$(realpath "$prefix/share/grilex/words.txt")
grep -qF "\"dictionary\":\"$shipped\"" <<<"$json" || { echo "shipped text not used: $json"; exit 1; }
[ "$("$prefix/bin/grilex" --format list --sort found auconlniosaemaie)" = "$expected" ] ||
  { echo "the shipped text and the compiled list give other words"; exit 1; }
mv "$work/words.glx" "$prefix/share/grilex/words.glx"

cmake -S "$source/tests/install" -B "$work/consumer" -G "$generator" \
  -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$work/consumer" >/dev/null
actual=$("$work/consumer/consumer" auconlniosaemaie)
[ "$actual" = "$expected" ] || { echo "the consumer found other words"; exit 1; }

library=$work/library
cmake -S "$source" -B "$work/library-build" -G "$generator" -DGRILEX_BUILD_PROGRAMS=OFF \
  -DGRILEX_BUILD_TESTS=OFF -DCMAKE_DISABLE_FIND_PACKAGE_CLI11=ON \
  -DCMAKE_DISABLE_FIND_PACKAGE_nlohmann_json=ON -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON >/dev/null
cmake --build "$work/library-build" -j "$(nproc)" >/dev/null
cmake --install "$work/library-build" --prefix "$library" >/dev/null
[ ! -e "$library/bin" ] || { echo "the library alone installed programs"; exit 1; }
cmake -S "$source/tests/install" -B "$work/library-consumer" -G "$generator" \
  -DCMAKE_PREFIX_PATH="$library" >/dev/null
cmake --build "$work/library-consumer" >/dev/null
actual=$("$work/library-consumer/consumer" auconlniosaemaie)
[ "$actual" = "$expected" ] || { echo "the consumer of the library alone found other words"; exit 1; }
echo "installed and used from $prefix, and the library alone from $library"
