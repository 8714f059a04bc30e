#!/usr/bin/env bash
# Decoding speed of the image codecs against libpng, giflib and ImageMagick's
# BMP reader, in an optimised native build without sanitizers.
#
#   scripts/bench.sh [seconds-per-measurement]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cache=${QL_CACHE:-$HOME/.cache/quillory}
export CCACHE_DIR=${CCACHE_DIR:-$cache/ccache}
"$root/scripts/setup.sh"
cmake -S "$root" -B "$root/build/bench" -G Ninja -DQL_DEPS_DIR="$cache/deps/native" \
      -DCMAKE_BUILD_TYPE=Release -DQL_BENCH=ON >/dev/null
cmake --build "$root/build/bench" --target bench-codecs -j "${QL_JOBS:-4}"
"$root/build/bench/tools/bench-codecs/bench-codecs" "$@"
