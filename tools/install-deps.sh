#!/usr/bin/env bash
# Installs, from Debian's packages, whatever the machine lacks of one or more
# sets, together with any packages named as arguments. Safe to run again;
# does nothing when all is there.
#   --run   building and running the programs (the default with --test)
#   --test  building and running the tests as well (the default)
#   --lint  tools/lint.sh: clang-format and clang-tidy
# Usage: install-deps.sh [--run] [--test] [--lint] [PACKAGE...]
set -euo pipefail

run=(cmake g++ make pkg-config libcli11-dev nlohmann-json3-dev libcpp-httplib-dev
  libutf8proc-dev)
# The fuzz targets' replay builds, part of the tests, take FuzzedDataProvider.h
# from Clang's runtime package; man renders the man pages under test.
test=(libgtest-dev libgmock-dev libclang-rt-14-dev man-db)
lint=(clang-format clang-tidy)

packages=()
sets=0
for argument in "$@"; do
  case $argument in
  --run) packages+=("${run[@]}") sets=1 ;;
  --test) packages+=("${run[@]}" "${test[@]}") sets=1 ;;
  --lint) packages+=("${lint[@]}") sets=1 ;;
  -*) echo "install-deps.sh: unknown set $argument (--run, --test or --lint)" >&2; exit 2 ;;
  *) packages+=("$argument") ;;
  esac
done
[ $sets = 1 ] || packages+=("${run[@]}" "${test[@]}")

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
    missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
echo "Installing: ${missing[*]}"
"${sudo[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
