#!/bin/sh
# Whole runs of `grilex batch` beside the engine alone, on the same boards and
# the same word list: throughput_bench's engine on one thread in process
# (GRILEX_BENCH_BOARDS), then `grilex batch -jN` under hyperfine for N = 1,
# 2, 4, ... up to the processors this shell may use, every run solving the
# whole file. Prints each rate and the ratios against their targets: batch
# -j1 over the engine (0.9), batch -jN over N times batch -j1 (0.8), and
# beside the latter the engine's own on as many threads in process, which
# shows what the machine allows when other work shares it.
#
# Usage: bench/batch_bench.sh [build-dir [boards [runs]]]
#   build-dir  a Release build with the benchmarks, default build-release
#   boards     how many boards `grilex random --seed 1` draws, default
#              200000; or a file of boards of one letter a cell, one a line
#   runs       hyperfine runs of each command, default 5
# The word list is data/words.txt, or the file named by GRILEX_BENCH_WORDS,
# compiled first as batch maps it; words of at least 1 letter count, as in
# throughput_bench. Pin the whole run with taskset (taskset -c 0-7 ...) to
# measure on fewer processors. Needs hyperfine.
set -eu

here=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath "${1:-$here/build-release}")
boards=${2:-200000}
runs=${3:-5}
words=$(realpath "${GRILEX_BENCH_WORDS:-$here/data/words.txt}")
grilex=$build/bin/grilex
bench=$build/bench/throughput_bench
for program in "$grilex" "$bench"; do
  if [ ! -x "$program" ]; then
    echo "batch_bench: no $program; build with -DGRILEX_BUILD_BENCHMARKS=ON" >&2
    exit 1
  fi
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$grilex" compile "$words" -o "$work/words.glx"
if [ -f "$boards" ]; then
  grep . "$boards" >"$work/boards.txt"
else
  "$grilex" random -d "$work/words.glx" --seed 1 --count "$boards" >"$work/boards.txt"
fi
count=$(wc -l <"$work/boards.txt")

GRILEX_BENCH_BOARDS="$work/boards.txt" GRILEX_BENCH_WORDS="$words" "$bench" \
  --benchmark_filter='^Engine/' \
  --benchmark_out="$work/engine.csv" --benchmark_out_format=csv >/dev/null
# One line per thread count: the threads and the median boards per second.
awk -F, '
  /^name,/ { for (i = 1; i <= NF; i++) if ($i == "items_per_second") column = i }
  /_median/ && column { name = $1; sub(/.*threads:/, "", name); sub(/_median.*/, "", name)
                        print name, $column }' "$work/engine.csv" >"$work/engine.txt"
if ! grep -q '^1 [0-9]' "$work/engine.txt"; then
  echo "batch_bench: no engine rate in $work/engine.csv" >&2
  exit 1
fi

cores=$(nproc)
counts=
jobs=1
while [ "$jobs" -lt "$cores" ]; do
  counts="$counts $jobs"
  jobs=$((jobs * 2))
done
counts="$counts $cores"

set --
for jobs in $counts; do
  set -- "$@" --command-name "batch -j$jobs" \
    "'$grilex' batch -j$jobs -m 1 -d '$work/words.glx' '$work/boards.txt' 2>/dev/null"
done
hyperfine --warmup 1 --runs "$runs" --export-csv "$work/batch.csv" "$@"

echo
echo "$count boards; load average: $(cut -d' ' -f1-3 /proc/loadavg)"
awk -F, -v boards="$count" '
  FNR == NR { split($0, field, " "); engine[field[1]] = field[2]; next }
  FNR == 1 { for (i = 1; i <= NF; i++) if ($i == "median") column = i; next }
  {
    name = $1; gsub(/"/, "", name); sub(/^batch -j/, "", name)
    rate = boards / $column
    if (name == 1) {
      one = rate
      printf "engine, 1 thread, in process: %.0f boards/s\n", engine[1]
      printf "batch -j1: %.0f boards/s = %.2f x the engine (target 0.9)\n", rate, rate / engine[1]
      next
    }
    printf "batch -j%d: %.0f boards/s = %.2f x (%d x batch -j1) (target 0.8)", name, rate,
      rate / (name * one), name
    if (name in engine) {
      printf "; engine on %d threads: %.2f x (%d x 1 thread)", name,
        engine[name] / (name * engine[1]), name
    }
    printf "\n"
  }' "$work/engine.txt" "$work/batch.csv"
