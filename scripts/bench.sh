#!/usr/bin/env bash
# Decoding speed of the image codecs against libpng, giflib, libjpeg-turbo's
# library and a plain BMP reader, all in one process, in an optimised native
# build without sanitizers. The build runs on cores 0-5, the benchmark pinned
# to cores 6 and 7 (QL_BENCH_CPUS), as for the figures in the README. The
# sources are compiled one by one (QL_UNITY off), as they were when the
# README's figures were taken: in groups the compiler may inline across the
# sources of a module, and the code measured would not be the same.
#
#   scripts/bench.sh [seconds-per-measurement [format [runs]]]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cache=${QL_CACHE:-$HOME/.cache/quillory}
export CCACHE_DIR=${CCACHE_DIR:-$cache/ccache}
"$root/scripts/setup.sh"
cmake -S "$root" -B "$root/build/bench" -G Ninja -DQL_DEPS_DIR="$cache/deps/native" \
      -DCMAKE_BUILD_TYPE=Release -DQL_BENCH=ON -DQL_UNITY=OFF >/dev/null
taskset -c "${QL_BUILD_CPUS:-0-5}" cmake --build "$root/build/bench" --target bench-codecs -j "${QL_JOBS:-3}"
taskset -c "${QL_BENCH_CPUS:-6,7}" "$root/build/bench/tools/bench-codecs/bench-codecs" "$@"
