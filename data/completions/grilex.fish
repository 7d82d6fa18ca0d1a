# fish completion for grilex

set -l commands solve check batch random compile serve best

function __grilex_command --description 'The command of the grilex line, solve without one'
    set -l words (commandline -opc)
    if set -q words[2]; and contains -- $words[2] solve check batch random compile serve best help
        echo $words[2]
    else
        echo solve
    end
end

function __grilex_for --description 'Whether the grilex line is of one of the commands given'
    contains -- (__grilex_command) $argv
end

function __grilex_dictionaries --description 'The word lists of /usr/share/dict'
    for file in /usr/share/dict/*
        test -f $file; and basename $file
    end
end

complete -c grilex -f
complete -c grilex -n "not __fish_seen_subcommand_from $commands" -a solve -d 'every word on the board, with points'
complete -c grilex -n "not __fish_seen_subcommand_from $commands" -a check -d 'whether the words a player claims count'
complete -c grilex -n "not __fish_seen_subcommand_from $commands" -a batch -d 'many boards, one per line, on all cores'
complete -c grilex -n "not __fish_seen_subcommand_from $commands" -a random -d 'random boards with the letter frequencies of the words'
complete -c grilex -n "not __fish_seen_subcommand_from $commands" -a compile -d 'a word list compiled to be mapped at once'
complete -c grilex -n "not __fish_seen_subcommand_from $commands" -a serve -d 'a local web page and JSON API'
complete -c grilex -n "not __fish_seen_subcommand_from $commands" -a best -d 'a search for the highest-scoring board'
complete -c grilex -n "not __fish_seen_subcommand_from $commands help" -a help -d 'this help, or the options of a command'
complete -c grilex -n '__fish_seen_subcommand_from help; and test (count (commandline -opc)) -eq 2' -a "$commands" -d 'the options of this command'

complete -c grilex -s h -l help -d 'the options of the command'
complete -c grilex -l version -d 'the version'

set -l list solve check batch random serve best
complete -c grilex -n "__grilex_for $list" -s d -l dictionary -r -F -a '(__grilex_dictionaries)' -d 'word list'
complete -c grilex -n "__grilex_for $list compile" -l lenient -d 'skip words that are not all letters'
set -l letters solve check batch random compile serve best
complete -c grilex -n "__grilex_for $letters" -l fold-case -d 'lower the upper-case letters of the list'
complete -c grilex -n "__grilex_for $letters" -l skip-capitalised -l skip-capitalized -d 'skip the words with an upper-case letter'
complete -c grilex -n "__grilex_for $letters" -l fold-accents -d 'count letters with diacritics as their base letter'
complete -c grilex -n "__grilex_for $letters" -l keep -x -d 'letters that --fold-accents leaves alone'
complete -c grilex -n "__grilex_for $list" -s m -l min-length -x -d 'shortest word that counts'
complete -c grilex -n "__grilex_for $list" -l max-steps -x -d 'steps the search of one board may take'
complete -c grilex -n '__grilex_for solve check batch random best' -l size -x -a '3x3 4x4 5x5 6x6 8x8' -d 'board shape'
complete -c grilex -n '__grilex_for solve check batch random' -l qu -d 'every lone q cell stands for qu'
complete -c grilex -n '__grilex_for solve check' -s i -l interactive -d 'ask for the board row by row'
complete -c grilex -n '__grilex_for solve' -l format -x -a 'text list json plain detail' -d report
complete -c grilex -n '__grilex_for batch check' -l format -x -a 'text json' -d report
complete -c grilex -n '__grilex_for solve' -l sort -x -a 'alpha length points found' -d 'word order'
complete -c grilex -n '__grilex_for solve' -l show -x -d 'draw the path of each word that follows'
complete -c grilex -n '__grilex_for batch best' -s j -l jobs -x -d threads
complete -c grilex -n '__grilex_for batch compile' -F
complete -c grilex -n '__grilex_for random best' -l seed -x -d 'seed of the draws'
complete -c grilex -n '__grilex_for random' -l count -x -d 'boards to draw'
complete -c grilex -n '__grilex_for random' -l min-words -x -d 'fewest words a board may have'
complete -c grilex -n '__grilex_for compile' -s o -l output -r -F -d 'compiled file'
complete -c grilex -n '__grilex_for serve' -l host -x -d 'address to listen on'
complete -c grilex -n '__grilex_for serve' -l port -x -d 'port to listen on'
complete -c grilex -n '__grilex_for serve' -l threads -x -d 'requests answered at once'
complete -c grilex -n '__grilex_for best' -l seconds -x -d 'seconds to search'
complete -c grilex -n '__grilex_for best' -l until-stable -x -d 'boards without a better one before a thread stops'
complete -c grilex -n '__grilex_for best' -l boards -x -d 'boards to try in all'
complete -c grilex -n '__grilex_for best' -l top -x -d 'boards to write'
complete -c grilex -n '__grilex_for best' -l prove -d 'prove the best board'
complete -c grilex -n '__grilex_for best' -l shard -x -d 'part of the space to search, K/N'
complete -c grilex -n '__grilex_for best' -l resume -r -F -d 'result line to go on from'
complete -c grilex -n '__grilex_for best' -l merge -d 'put result files together'
