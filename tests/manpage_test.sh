#!/usr/bin/env bash
# The man pages render without a warning, and every option that
# `grilex COMMAND --help` lists is described in that command's part of
# grilex.1 (or among the options it shares), so that the page cannot fall
# behind the program. Exits 77 (skipped) where there is no man.
# Usage: manpage_test.sh GRILEX SOURCE_DIR
set -euo pipefail
grilex=$1
docs=$2/docs
command -v man >/dev/null || { echo "man is not installed"; exit 77; }

status=0
for page in "$docs/grilex.1" "$docs/Basic_Grilex_Solver.1"; do
  warnings=$(LC_ALL=C MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
  if [ -n "$warnings" ]; then
    echo "$page renders with warnings:"
    echo "$warnings"
    status=1
  fi
done

# The roff source of one part of grilex.1 (from its .SS or .SH heading to the
# next heading), with \- as - and font changes taken out.
part() {
  awk -v heading="$1" '
    /^\.S[SH] / { inside = index($0, heading) == 1 }
    inside' "$docs/grilex.1" | sed -e 's/\\-/-/g' -e 's/\\f[BIPR]//g'
}

# The options a --help lists: "-h, --help" and "--size RxC" give -h, --help
# and --size; a wrapped description that begins with an option is indented
# deeper. help takes none of its own.
options() {
  [ "$1" = help ] && return
  "$grilex" "$@" --help | grep -E '^ {2,8}-' | sed -E 's/^ +//; s/, +/,/; s/[ =:].*//' | tr ',' '\n'
}

# The commands of grilex --help, solve first.
commands=$("$grilex" --help | sed -n '/^Commands:/,/^$/p' | sed -nE 's/^  ([a-z]+)( .*|$)/\1/p' |
  grep -v '^solve$' | tr '\n' ' ' || true)
commands="solve $commands"
intro=$(part '.SH COMMANDS')
dictionary=$(part '.SS "Dictionary and board options"')
for command in $commands; do
  shared=$intro
  [ "$command" = compile ] || shared+=$'\n'$dictionary
  section=$(part ".SS \"grilex $command")
  if [ -z "$section" ]; then
    echo "grilex.1 has no part for grilex $command"
    status=1
    continue
  fi
  for option in $(options "$command"); do
    if ! grep -qE -- "(^|[^-a-z])$option([^-a-z]|\$)" <<<"$section"$'\n'"$shared"; then
      echo "grilex.1 does not describe $option of grilex $command"
      status=1
    fi
  done
done
[ $status -eq 0 ] && echo "man pages render cleanly and describe every option of: ${commands% }"
exit $status
