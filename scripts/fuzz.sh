#!/usr/bin/env bash
# Fuzzes each image decoder for a while with libFuzzer (clang, AddressSanitizer,
# UBSan), seeded with the test material: Debian's PNG suite and GIF samples
# and BMP, OS/2 BMP and icon files made here with ImageMagick and icotool.
#
#   scripts/fuzz.sh [seconds-per-target] [target ...]
#
# Targets: png gif bmp ico os2 detect (default: all). Crashes are kept in
# build/fuzz/crashes/<target>/; add each as a regression test under
# tests/kit/internal/image before fixing it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cache=${QL_CACHE:-$HOME/.cache/quillory}
seconds=${1:-120}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(png gif bmp ico os2 detect)
"$root/scripts/setup.sh"

build=$root/build/fuzz
CC=clang-16 CXX=clang++-16 cmake -S "$root" -B "$build" -G Ninja -DQL_DEPS_DIR="$cache/deps/native" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQL_SANITIZE=ON -DQL_FUZZ=ON \
  -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link" >/dev/null
cmake --build "$build" -j "${QL_JOBS:-4}" --target $(printf 'fuzz-%s ' "${targets[@]}")

# Seeds.
seeds=$build/seeds
if [ ! -d "$seeds" ]; then
  mkdir -p "$seeds"/{png,gif,bmp,ico,os2,detect}
  go=/usr/share/go-1.19/src/image
  cp "$go"/png/testdata/pngsuite/*.png "$go"/png/testdata/*.png "$seeds/png/"
  cp "$go"/testdata/*.gif "$seeds/gif/"
  tmp=$(mktemp -d)
  convert -size 13x7 gradient:red-blue -colors 20 -type palette "$tmp/s.png"
  convert "$tmp/s.png" -compress None BMP3:"$seeds/bmp/p8.bmp"
  convert "$tmp/s.png" -compress RLE BMP3:"$seeds/bmp/rle8.bmp"
  convert "$tmp/s.png" -monochrome -compress None BMP3:"$seeds/bmp/p1.bmp"
  convert "$tmp/s.png" -colors 16 -compress None BMP3:"$seeds/bmp/p4.bmp"
  convert "$tmp/s.png" -type truecolor BMP3:"$seeds/bmp/rgb.bmp"
  convert "$tmp/s.png" -alpha set BMP:"$seeds/bmp/v5.bmp"
  convert "$tmp/s.png" BMP2:"$seeds/os2/os2.bmp"
  convert -size 16x16 gradient:red-blue -colors 16 "$tmp/i16.png"
  convert -size 8x8 gradient:red-blue -colors 2 "$tmp/i8.png"
  icotool -c -o "$seeds/ico/set.ico" -b 4 "$tmp/i16.png" -b 1 "$tmp/i8.png" -b 32 "$tmp/s.png"
  rm -rf "$tmp"
  cp "$seeds"/png/basn0g01.png "$seeds"/gif/video-001.gif "$seeds"/bmp/*.bmp "$seeds"/os2/*.bmp "$seeds"/ico/*.ico "$seeds/detect/"
fi

status=0
for t in "${targets[@]}"; do
  corpus=$build/corpus/$t
  crashes=$build/crashes/$t
  mkdir -p "$corpus" "$crashes"
  echo "== fuzz-$t for ${seconds}s"
  "$build/tools/fuzz-codecs/fuzz-$t" "$corpus" "$seeds/$t" -max_total_time="$seconds" -timeout=10 \
    -rss_limit_mb=2048 -artifact_prefix="$crashes/" -print_final_stats=1 2>"$build/fuzz-$t.log" || status=1
  tail -n 12 "$build/fuzz-$t.log" | grep -E "stat::number_of_executed_units|stat::peak_rss|Done|ERROR|SUMMARY" || true
done
[ $status -eq 0 ] && echo "== no crash found" || echo "== crashes in $build/crashes"
exit $status
