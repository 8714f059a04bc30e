#!/usr/bin/env bash
# Our decoders in the build the user runs (mingw-w64 Release, under Wine)
# against the same code built natively, on the same files. Each file gets
# rounds of one native run and one run under Wine of `bench-codecs-ours`
# (one file a process), on the same cores, the side that goes first
# alternating; the figure is the median of the rounds' ratios (time under
# Wine / native time) with the lowest and highest. Both sides of a round run
# within seconds of each other, so a change of the machine's load from one
# minute to the next weighs on both alike: a native phase and a Wine phase
# taken a minute apart compared different moments (the same native decode
# took 163 ms in one minute and 202 ms in the next). Both sides must give
# the same pixel hash, or the script stops.
#
#   scripts/bench-codecs-wine.sh FILE...
#
#   QL_BENCH_CORES    the cores both sides run on (default 6,7), the test
#                     display and the Wine server with them
#   QL_BENCH_ROUNDS   rounds per file (default 5)
#   QL_BENCH_SECONDS  seconds each run decodes the file (default 2)
#
# The native tree is the one scripts/bench.sh builds (build/bench): run that
# once first. The Windows tree is scripts/bench-wine.sh's.
set -euo pipefail
[ $# -ge 1 ] || { echo "usage: $0 FILE..." >&2; exit 2; }
root=$(cd "$(dirname "$0")/.." && pwd)
[ -d "$root/build/bench" ] || { echo "no build/bench: run scripts/bench.sh once first" >&2; exit 1; }
taskset -c "${QL_BUILD_CPUS:-0-5}" cmake --build "$root/build/bench" --target bench-codecs-ours \
  -j "${QL_JOBS:-3}" >/dev/null
native="$root/build/bench/tools/bench-codecs/bench-codecs-ours"
cores=${QL_BENCH_CORES:-6,7}
rounds=${QL_BENCH_ROUNDS:-5}
seconds=${QL_BENCH_SECONDS:-2}

# "hash milliseconds" from bench-codecs-ours' line for the file.
measure() {
  awk '/ms a decode/ { for (i = 1; i <= NF; ++i) if ($i == "ms") { print $(i - 2), $(i - 1); exit } }'
}
onNative() { taskset -c "$cores" "$native" "$seconds" "$1" | measure; }
onWine() {
  QL_BENCH_CORES=$cores QL_BENCH_RUNS=1 "$root/scripts/bench-wine.sh" bench-codecs-ours "$seconds" "$2" \
    2>/dev/null | measure
}

for arg in "$@"; do
  file=$(realpath "$arg")
  winFile="Z:${file//\//\\}"
  ratios=""
  for round in $(seq 1 "$rounds"); do
    if [ $((round % 2)) = 1 ]; then
      n=$(onNative "$file"); w=$(onWine "$file" "$winFile")
    else
      w=$(onWine "$file" "$winFile"); n=$(onNative "$file")
    fi
    read -r nHash nMs <<<"$n"
    read -r wHash wMs <<<"$w"
    if [ -z "${nHash:-}" ] || [ "$nHash" != "${wHash:-}" ]; then
      echo "$file: the native and the Windows build decode it differently (hashes '${nHash:-}' and '${wHash:-}')" >&2
      exit 1
    fi
    ratio=$(awk -v w="$wMs" -v n="$nMs" 'BEGIN { printf "%.3f", w / n }')
    ratios="$ratios $ratio"
    printf '%s round %d: native %s ms, under Wine %s ms, ratio %s (load %s)\n' "$arg" "$round" "$nMs" "$wMs" \
      "$ratio" "$(cut -d' ' -f1 /proc/loadavg)"
  done
  # shellcheck disable=SC2086
  printf '%s\n' $ratios | sort -g | awk -v f="$arg" -v h="$nHash" '
    { v[NR] = $1 }
    END {
      m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
      printf "%s (pixels %s): under Wine %.2fx the native time (%.2f to %.2f, %d rounds)\n", f, h, m, v[1], v[NR], NR
    }'
done
