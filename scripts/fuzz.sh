#!/usr/bin/env bash
# Fuzzes each image decoder, and the generic coders under them, for a while
# with libFuzzer (clang, AddressSanitizer, UBSan), seeded with the test
# material: Debian's PNG suite and GIF samples, BMP, OS/2 BMP and icon files
# made here with ImageMagick and icotool, TIFF files made with ImageMagick
# and tiffcp, Go's JPEG samples and small files made with cjpeg (restart
# intervals, progressive and non-interleaved scans), and zlib streams made with Python's
# zlib. The coder targets compare with a reference: inflate with zlib,
# deflate by a round trip through ours and zlib, LZW by its own encoding.
#
#   scripts/fuzz.sh [seconds-per-target] [target ...]
#
# Targets: png gif bmp ico os2 tiff jpeg detect inflate deflate lzw, and the
# writers as round trips through the readers: write-bmp write-bmprle
# write-gif write-ico write-jpeg write-png write-tiff write-os2 (default: all).
# The writer targets make their images from the fuzzer's bytes and need no
# seeds.
# Crashes are kept in build/fuzz/crashes/<target>/; add each as a regression
# test under tests/kit/internal/image before fixing it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cache=${QL_CACHE:-$HOME/.cache/quillory}
seconds=${1:-120}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(png gif bmp ico os2 tiff jpeg detect inflate deflate lzw
  write-bmp write-bmprle write-gif write-ico write-jpeg write-png write-tiff write-os2)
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
if [ ! -d "$seeds/tiff" ]; then
  mkdir -p "$seeds/tiff"
  tmp=$(mktemp -d)
  convert -size 17x11 plasma:fractal -seed 5 -alpha off -monochrome -type bilevel -depth 1 -compress None "$tmp/b.tif"
  convert -size 17x11 plasma:fractal -seed 5 -alpha off -colors 16 -type palette -depth 8 -compress None "$tmp/p.tif"
  convert -size 17x11 plasma:fractal -seed 5 -alpha off -type truecolor -depth 8 -compress None "$tmp/rgb.tif"
  for f in b p rgb; do
    tiffcp -r 3 -c none "$tmp/$f.tif" "$seeds/tiff/$f-none.tif"
    tiffcp -r 3 -c packbits "$tmp/$f.tif" "$seeds/tiff/$f-packbits.tif"
  done
  tiffcp -r 3 -c g3:1d "$tmp/b.tif" "$seeds/tiff/b-g3.tif"
  rm -rf "$tmp"
  cp "$seeds"/tiff/b-g3.tif "$seeds/detect/"
fi
if [ ! -f "$seeds/tiff/rgb-separate.tif" ]; then
  # Colour planes stored separately, and strips with their bits in reverse order.
  tmp=$(mktemp -d)
  convert -size 17x11 plasma:fractal -seed 5 -alpha off -monochrome -type bilevel -depth 1 -compress None "$tmp/b.tif"
  convert -size 17x11 plasma:fractal -seed 5 -alpha off -type truecolor -depth 8 -compress None "$tmp/rgb.tif"
  tiffcp -r 3 -c none -p separate "$tmp/rgb.tif" "$seeds/tiff/rgb-separate.tif"
  tiffcp -r 3 -c packbits -p separate -f lsb2msb "$tmp/rgb.tif" "$seeds/tiff/rgb-separate-lsb.tif"
  tiffcp -r 3 -c none -f lsb2msb "$tmp/b.tif" "$seeds/tiff/b-lsb.tif"
  tiffcp -r 3 -c g3:1d -f lsb2msb "$tmp/b.tif" "$seeds/tiff/b-g3-lsb.tif"
  rm -rf "$tmp"
fi
if [ ! -d "$seeds/jpeg" ]; then
  mkdir -p "$seeds/jpeg"
  cp /usr/share/go-1.19/src/image/testdata/*.jpeg "$seeds/jpeg/"
fi
if [ ! -f "$seeds/jpeg/cjpeg-gray.jpg" ]; then
  tmp=$(mktemp -d)
  convert -size 19x13 plasma:fractal -seed 7 -alpha off -depth 8 "$tmp/s.ppm"
  printf '0;\n1;\n2;\n' > "$tmp/separate.scans"
  cjpeg -quality 60 -restart 1B -outfile "$seeds/jpeg/cjpeg-restart.jpg" "$tmp/s.ppm"
  cjpeg -progressive -restart 2B -outfile "$seeds/jpeg/cjpeg-progressive-restart.jpg" "$tmp/s.ppm"
  cjpeg -sample 1x1 -scans "$tmp/separate.scans" -outfile "$seeds/jpeg/cjpeg-separate.jpg" "$tmp/s.ppm"
  cjpeg -sample 4x1 -outfile "$seeds/jpeg/cjpeg-411.jpg" "$tmp/s.ppm"
  cjpeg -grayscale -progressive -outfile "$seeds/jpeg/cjpeg-gray.jpg" "$tmp/s.ppm"
  rm -rf "$tmp"
fi
if [ ! -d "$seeds/inflate" ]; then
  mkdir -p "$seeds"/{inflate,deflate,lzw}
  # inflate: three bytes of output size, then the stream; deflate: plain data.
  python3 - "$seeds" <<'PY'
import os, sys, zlib
seeds = sys.argv[1]
data = [b"", b"a" * 300, bytes(range(256)) * 9, b"catalog | program | version\n" * 40, os.urandom(700)]
for i, d in enumerate(data):
    for level, wbits in ((0, 15), (1, 15), (9, 15), (9, 9)):
        c = zlib.compressobj(level, zlib.DEFLATED, wbits)
        z = c.compress(d) + c.flush()
        open(os.path.join(seeds, "inflate", "z%d-%d-%d" % (i, level, wbits)), "wb").write(len(d).to_bytes(3, "little") + z)
    open(os.path.join(seeds, "deflate", "d%d" % i), "wb").write(d)
PY
  # lzw: the code size (less 2), then the data of the first image of each GIF sample.
  python3 - "$seeds" <<'PY'
import glob, os, sys
seeds = sys.argv[1]
for path in glob.glob(os.path.join(seeds, "gif", "*.gif")):
    b = open(path, "rb").read()
    at = 13 + (3 << ((b[10] & 7) + 1) if b[10] & 0x80 else 0)
    while at < len(b) and b[at] == 0x21:  # extensions: label, then sub-blocks
        at += 2
        while at < len(b) and b[at]:
            at += b[at] + 1
        at += 1
    if at + 11 > len(b) or b[at] != 0x2C:
        continue
    packed = b[at + 9]
    at += 10 + (3 << ((packed & 7) + 1) if packed & 0x80 else 0)
    size, at, data = b[at], at + 1, b""
    while at < len(b) and b[at]:
        data += b[at + 1:at + 1 + b[at]]
        at += b[at] + 1
    open(os.path.join(seeds, "lzw", os.path.basename(path)), "wb").write(bytes([size - 2]) + data)
PY
fi

status=0
for t in "${targets[@]}"; do
  corpus=$build/corpus/$t
  crashes=$build/crashes/$t
  mkdir -p "$corpus" "$crashes" "$seeds/$t"
  echo "== fuzz-$t for ${seconds}s"
  "$build/tools/fuzz-codecs/fuzz-$t" "$corpus" "$seeds/$t" -max_total_time="$seconds" -timeout=10 \
    -rss_limit_mb=2048 -artifact_prefix="$crashes/" -print_final_stats=1 2>"$build/fuzz-$t.log" || status=1
  tail -n 12 "$build/fuzz-$t.log" | grep -E "stat::number_of_executed_units|stat::peak_rss|Done|ERROR|SUMMARY" || true
done
[ $status -eq 0 ] && echo "== no crash found" || echo "== crashes in $build/crashes"
exit $status
