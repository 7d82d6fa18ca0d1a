# bash completion for grilex                               -*- shell-script -*-

_grilex_dictionaries() {
  local names=() file
  for file in /usr/share/dict/*; do
    [ -f "$file" ] && names+=("${file##*/}")
  done
  compgen -W "${names[*]}" -- "$1"
}

_grilex() {
  local cur=${COMP_WORDS[COMP_CWORD]} prev=
  ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}
  # With = among the word breaks, --format=js arrives as --format, = and js.
  if [ "$cur" = = ]; then
    cur=
  elif [ "$prev" = = ] && ((COMP_CWORD > 1)); then
    prev=${COMP_WORDS[COMP_CWORD - 2]}
  fi

  local commands='solve check batch random compile serve best'
  local command=solve
  if ((COMP_CWORD > 1)); then
    case ${COMP_WORDS[1]} in
    solve | check | batch | random | compile | serve | best | help) command=${COMP_WORDS[1]} ;;
    esac
  fi
  COMPREPLY=()
  # grilex help COMMAND tells the options of COMMAND, and takes nothing more.
  if [ "$command" = help ]; then
    ((COMP_CWORD == 2)) && mapfile -t COMPREPLY < <(compgen -W "$commands" -- "$cur")
    return
  fi

  local list='-d --dictionary --lenient -m --min-length --max-steps'
  local board='--size --qu'
  local letters='--fold-case --skip-capitalised --skip-capitalized --fold-accents --keep'
  local options
  case $command in
  solve) options="$list $letters $board -i --interactive --format --sort --show" ;;
  check) options="$list $letters $board -i --interactive --format" ;;
  batch) options="$list $letters $board --format -j --jobs" ;;
  random) options="$list $letters $board --seed --count --min-words" ;;
  compile) options="-o --output --lenient $letters" ;;
  serve) options="--host --port --threads $list $letters" ;;
  best) options="$list $letters --size --seconds --until-stable --boards --seed -j --jobs --top --prove --shard --resume --merge" ;;
  esac
  options="$options -h --help --version"

  case $prev in
  -d | --dictionary)
    compopt -o filenames 2>/dev/null
    mapfile -t COMPREPLY < <(compgen -f -- "$cur"; _grilex_dictionaries "$cur")
    return
    ;;
  -o | --output)
    compopt -o filenames 2>/dev/null
    mapfile -t COMPREPLY < <(compgen -f -- "$cur")
    return
    ;;
  --format)
    if [ "$command" = batch ] || [ "$command" = check ]; then
      mapfile -t COMPREPLY < <(compgen -W 'text json' -- "$cur")
    else
      mapfile -t COMPREPLY < <(compgen -W 'text list json plain detail' -- "$cur")
    fi
    return
    ;;
  --sort)
    mapfile -t COMPREPLY < <(compgen -W 'alpha length points found' -- "$cur")
    return
    ;;
  --size)
    mapfile -t COMPREPLY < <(compgen -W '3x3 4x4 5x5 6x6 8x8' -- "$cur")
    return
    ;;
  -m | --min-length | --max-steps | -j | --jobs | --seed | --count | --min-words | --host | --port | \
    --threads | --show | --seconds | --until-stable | --top | --shard)
    return
    ;;
  esac

  if [[ $cur == -* ]]; then
    mapfile -t COMPREPLY < <(compgen -W "$options" -- "$cur")
  elif ((COMP_CWORD == 1)); then
    mapfile -t COMPREPLY < <(compgen -W "$commands help" -- "$cur")
  elif [ "$command" = batch ] || [ "$command" = compile ]; then
    compopt -o filenames 2>/dev/null
    mapfile -t COMPREPLY < <(compgen -f -- "$cur")
  fi
}
complete -F _grilex grilex
