#!/usr/bin/env bash
# Builds the Debian package from the build tree, unpacks it into a fresh
# root, and runs the programs from there: grilex must find the shipped word
# list beside itself. Also checks the package's metadata and that its
# programs carry no debug information. Exits 77 (skipped) where there are no
# Debian package tools.
# Usage: package_test.sh BUILD_DIR
set -euo pipefail
build=$(realpath "$1")
command -v dpkg-deb >/dev/null || { echo "dpkg-deb is not installed"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/out" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; exit 1; }
packages=("$work"/out/grilex_*.deb)
[ ${#packages[@]} = 1 ] && [ -f "${packages[0]}" ] || { echo "no single package: ${packages[*]}"; exit 1; }
package=${packages[0]}

field() { dpkg-deb -f "$package" "$1"; }
[ "$(field Package)" = grilex ] || { echo "package name: $(field Package)"; exit 1; }
grep -q '^libc6' <<<"$(field Depends)" || { echo "no libc6 among the depends: $(field Depends)"; exit 1; }
[ -n "$(field Maintainer)" ] && [ -n "$(field Description)" ] || { echo "no maintainer or description"; exit 1; }

root=$work/root
dpkg-deb -x "$package" "$root"
for file in bin/grilex bin/Basic_Grilex_Solver share/grilex/words.txt share/grilex/words.glx \
  share/man/man1/grilex.1 share/man/man1/Basic_Grilex_Solver.1 \
  share/bash-completion/completions/grilex share/zsh/vendor-completions/_grilex \
  share/fish/vendor_completions.d/grilex.fish; do
  [ -e "$root/usr/$file" ] || { echo "not in the package: /usr/$file"; exit 1; }
done
# The programs and their data only: developers build the library from the tree.
[ ! -e "$root/usr/include" ] && [ ! -e "$root/usr/lib" ] ||
  { echo "the package holds the library: $(cd "$root" && find usr/include usr/lib -type f 2>/dev/null)"; exit 1; }
if command -v readelf >/dev/null; then
  for program in grilex Basic_Grilex_Solver; do
    ! readelf -S "$root/usr/bin/$program" | grep -qE '\.(debug_|symtab)' ||
      { echo "$program is not stripped"; exit 1; }
  done
fi

mkdir "$work/run"
cd "$work/run"
json=$("$root/usr/bin/grilex" --format json auconlniosaemaie)
grep -qF "\"dictionary\":\"$root/usr/share/grilex/words.glx\"" <<<"$json" ||
  { echo "the shipped list beside the program is not used: $json"; exit 1; }
words=$("$root/usr/bin/grilex" solve auconlniosaemaie)
grep -qE '^171 words, 259 points$' <<<"$words" || { echo "grilex solve from the package: $words"; exit 1; }
cp "$root/usr/share/grilex/words.txt" dictionary.txt
echo n | "$root/usr/bin/Basic_Grilex_Solver" >report.txt
loaded=$(head -1 report.txt)
[ "$loaded" = "274137 words loaded." ] || { echo "Basic_Grilex_Solver from the package: $loaded"; exit 1; }
echo "built $(basename "$package"), $(stat -c %s "$package") bytes, and ran it from $root"
