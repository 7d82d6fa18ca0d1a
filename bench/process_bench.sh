#!/bin/sh
# Whole-process timing: runs Basic_Grilex_Solver (answering "n") and
# `LC_ALL=C wc -w` on the same word list, side by side under hyperfine, then
# prints the ratio of their medians and the program's peak memory next to the
# memory its two tries need (the loaded dictionary and the copy taken for the
# count line) plus the file's size.
#
# Usage: bench/process_bench.sh [solver [word-list [runs]]]
#   solver     default build/bin/Basic_Grilex_Solver
#   word-list  default data/words.txt
#   runs       hyperfine runs of each command, default 20
# Needs hyperfine and GNU time (/usr/bin/time).
set -eu

here=$(cd "$(dirname "$0")/.." && pwd)
solver=$(realpath "${1:-$here/build/bin/Basic_Grilex_Solver}")
words=$(realpath "${2:-$here/data/words.txt}")
runs=${3:-20}
# sizeof(Dictionary::Node) on LP64: 26 pointers and a flag, padded.
node_bytes=${NODE_BYTES:-216}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$words" "$work/dictionary.txt"
printf 'n\n' >"$work/answer.txt"
cd "$work"

hyperfine --warmup 3 --runs "$runs" --export-csv times.csv \
  --command-name solver "'$solver' < answer.txt > /dev/null" \
  --command-name wc "LC_ALL=C wc -w dictionary.txt > /dev/null"

/usr/bin/time -v "$solver" <answer.txt >/dev/null 2>time.txt
peak_kb=$(awk -F': ' '/Maximum resident set size/ { print $2 }' time.txt)

# One node per distinct prefix of the distinct words, the empty one (the
# root) included.
nodes=$(tr -s ' \t\r\v\f' '\n' <dictionary.txt | LC_ALL=C sort -u | LC_ALL=C awk '
  NF { n = 0; while (n < length($1) && substr($1, n + 1, 1) == substr(prev, n + 1, 1)) n++
       total += length($1) - n; prev = $1 }
  END { print total + 1 }')
file_bytes=$(wc -c <dictionary.txt)

awk -F, -v peak_kb="$peak_kb" -v nodes="$nodes" -v node_bytes="$node_bytes" \
  -v file_bytes="$file_bytes" '
  NR > 1 { median[$1] = $4 }
  END {
    mb = 1024 * 1024
    budget = 2 * nodes * node_bytes + file_bytes
    printf "median solver %.1f ms, wc -w %.1f ms, ratio %.2f\n",
      median["solver"] * 1000, median["wc"] * 1000, median["solver"] / median["wc"]
    printf "peak memory %.1f MiB; two tries %d nodes x %d bytes x 2 + file %.1f MiB = %.1f MiB (peak %+.1f %%)\n",
      peak_kb * 1024 / mb, nodes, node_bytes, file_bytes / mb, budget / mb,
      (peak_kb * 1024 / budget - 1) * 100
  }' times.csv
