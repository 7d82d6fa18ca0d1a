#!/usr/bin/env bash
# The shell completions: bash's completes commands (also after help), the
# options that `grilex COMMAND --help` lists, the values of --format and
# --sort, and files and /usr/share/dict names after -d; fish's offers the same
# commands and options; zsh's names every option; zsh's and fish's files parse. zsh and
# fish are run where they are installed.
# Usage: completion_test.sh GRILEX SOURCE_DIR
set -euo pipefail
grilex=$1
completions=$2/data/completions
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
touch my-words.txt my-words.glx boards.txt
status=0

# What bash offers for a line whose last word is being completed, one per
# line, sorted. The words are split as bash splits them, = apart.
bash_offers() {
  bash -c 'source "$1"; shift; COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); _grilex
    printf "%s\n" "${COMPREPLY[@]}"' _ "$completions/grilex.bash" "$@" | sort
}

expect() {
  local expected=$1 actual
  shift
  actual=$(bash_offers "$@" | tr '\n' ' ' | sed 's/ $//')
  if [ "$actual" != "$expected" ]; then
    echo "bash: grilex ${*:2}: offered '$actual', not '$expected'"
    status=1
  fi
}

expect 'serve solve' grilex s
expect 'batch best' grilex b
expect 'check' grilex check
expect '--fold-accents --fold-case --format' grilex batch --fo
expect 'json' grilex --format j
expect 'detail json list plain text' grilex solve --format ''
expect 'json text' grilex batch --format ''
expect 'json text' grilex batch --format = ''
expect 'json text' grilex check --format ''
expect 'batch best check compile random serve solve' grilex help ''
expect 'serve solve' grilex help s
expect '' grilex help solve ''
expect 'alpha' grilex solve --sort = al
expect 'length' grilex auconlniosaemaie --sort le
expect 'my-words.glx my-words.txt' grilex -d my-
expect 'my-words.glx my-words.txt' grilex compile my
expect 'boards.txt' grilex batch -j 4 bo
expect '' grilex solve auconlniosaemaie
expect '' grilex random --seed ''
# A list of /usr/share/dict that no other name there begins with.
for name in /usr/share/dict/*; do
  name=${name##*/}
  if [ -f "/usr/share/dict/$name" ] && [ "$(compgen -G "/usr/share/dict/$name*" | wc -l)" = 1 ]; then
    expect "$name" grilex check -d "$name"
    break
  fi
done

# The options of each command's --help, as "-h, --help" and "--size RxC" list
# them; a wrapped description that begins with an option is indented deeper.
# help takes none of its own.
options() {
  [ "$1" = help ] && return
  "$grilex" "$@" --help | grep -E '^ {2,8}-' | sed -E 's/^ +//; s/, +/,/; s/[ =:].*//' | tr ',' '\n' |
    sort -u
}
has_fish=$(command -v fish || true)
commands=$("$grilex" --help | sed -n '/^Commands:/,/^$/p' | sed -nE 's/^  ([a-z]+)( .*|$)/\1/p' |
  grep -v '^solve$' || true)
for command in solve $commands; do
  bash_offers grilex '' | grep -qx "$command" || { echo "bash: grilex lacks the command $command"; status=1; }
  if [ -n "$has_fish" ]; then
    fish -c "source $completions/grilex.fish; complete -C 'grilex '" | cut -f1 | grep -qx "$command" ||
      { echo "fish: grilex lacks the command $command"; status=1; }
  fi
  wanted=$(options "$command")
  [ -n "$wanted" ] || continue
  missing=$(comm -23 <(echo "$wanted") <(bash_offers grilex "$command" -) | tr '\n' ' ')
  [ -z "$missing" ] || { echo "bash: grilex $command - lacks" "$missing"; status=1; }
  for option in $wanted; do
    grep -qE -- "(^|[^-a-z])$option([^-a-z]|\$)" "$completions/_grilex" ||
      { echo "zsh: _grilex lacks $option of grilex $command"; status=1; }
  done
  if [ -n "$has_fish" ]; then
    offered=$(fish -c "source $completions/grilex.fish; complete -C 'grilex $command -'" | cut -f1 | sort -u)
    missing=$(comm -23 <(echo "$wanted") <(echo "$offered") | tr '\n' ' ')
    [ -z "$missing" ] || { echo "fish: grilex $command - lacks" "$missing"; status=1; }
  fi
done
# A board in place of a command takes solve's options.
missing=$(comm -23 <(options solve) <(bash_offers grilex auconlniosaemaie -) | tr '\n' ' ')
[ -z "$missing" ] || { echo "bash: grilex BOARD - lacks" "$missing"; status=1; }

if [ -n "$has_fish" ]; then
  offered=$(fish -c "source $completions/grilex.fish; complete -C 'grilex help '" | cut -f1 | sort | tr '\n' ' ')
  [ "$offered" = 'batch best check compile random serve solve ' ] ||
    { echo "fish: grilex help offered '$offered', not the commands"; status=1; }
  offered=$(fish -c "source $completions/grilex.fish; complete -C 'grilex help solve -'" | cut -f1 | grep -cx -- --sort || true)
  [ "$offered" = 0 ] || { echo "fish: grilex help solve - offered solve's options"; status=1; }
  fish -n "$completions/grilex.fish" || { echo "fish cannot parse grilex.fish"; status=1; }
else
  echo "fish is not installed: its completion is not checked"
fi
if command -v zsh >/dev/null; then
  zsh -n "$completions/_grilex" || { echo "zsh cannot parse _grilex"; status=1; }
else
  echo "zsh is not installed: its completion is not checked"
fi
[ $status -eq 0 ] && echo "completions offer what grilex takes"
exit $status
