#!/usr/bin/env bash
# Installs what the build needs on a Debian 12 machine and builds the third-party
# libraries (SQLite, Discount, GoogleTest) for both configurations into a cache
# outside the work tree. A second run finds everything in place and returns in
# about a second.
#
#   QL_CACHE   where sources and built libraries are kept (default ~/.cache/quillory)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
cache=${QL_CACHE:-$HOME/.cache/quillory}
mkdir -p "$cache"

# One setup at a time per cache: parallel builds share the libraries.
exec 9>"$cache/.setup.lock"
flock 9

log() { printf 'setup: %s\n' "$*"; }

packages=(
  build-essential cmake ninja-build ccache pkg-config tcl dpkg-dev
  g++-mingw-w64-x86-64-posix mingw-w64-tools
  wine64 wine xvfb xauth fonts-wine x11-apps imagemagick xdotool x11-utils
  fonts-dejavu-core fonts-droid-fallback
  cups printer-driver-cups-pdf poppler-utils xclip
  googletest
  libbenchmark-dev
  golang-1.19-src netpbm icoutils gifsicle libtiff-tools libjpeg-turbo-progs libjpeg62-turbo-dev clang-16 libclang-rt-16-dev libpng-dev libgif-dev libmagickcore-6.q16-dev
  zlib1g-dev python3
  python3-clang-16 libclang-16-dev
)

need_install=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || need_install+=("$p")
done

sources_list=/etc/apt/sources.list.d/debian.sources
have_src() { grep -Rqs '^Types:.*deb-src' /etc/apt/sources.list.d/ || grep -qs '^deb-src' /etc/apt/sources.list; }
updated=0
apt_update() { [ $updated = 1 ] || { log "apt-get update"; apt-get update -qq; updated=1; }; }

if ! have_src; then
  log "adding deb-src entries for the configured mirror"
  if [ -f "$sources_list" ]; then
    sed -i 's/^Types: deb$/Types: deb deb-src/' "$sources_list"
  else
    sed -n 's/^deb /deb-src /p' /etc/apt/sources.list > /etc/apt/sources.list.d/quillory-src.list
  fi
  updated=0
fi

if [ ${#need_install[@]} -gt 0 ]; then
  apt_update
  log "installing ${need_install[*]}"
  # With their recommended packages: Wine's include the X extensions it uses
  # for rendering, cursors and monitors.
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${need_install[@]}" >/dev/null
fi

# The libraries below are keyed by their build recipe (bump deps_recipe when
# changing the steps below), the Discount build list and the toolchain file,
# so a change to any of them rebuilds, while adding a package above does not.
deps_recipe=1
key=$( (echo "$deps_recipe"; cat "$root/cmake/deps/discount/CMakeLists.txt" "$root/cmake/toolchain-mingw64.cmake") | sha1sum | cut -c1-12)
deps="$cache/deps-$key"
if [ -f "$deps/.done" ]; then
  exit 0
fi
rm -rf "$deps"
mkdir -p "$deps/src"
jobs=$(nproc)

# --- sources from Debian ------------------------------------------------------
srcdir="$cache/debian-src"
if [ ! -f "$srcdir/.done" ]; then
  apt_update
  rm -rf "$srcdir"; mkdir -p "$srcdir"
  log "fetching Debian sources of sqlite3 and discount"
  (cd "$srcdir" && apt-get source -qq sqlite3 discount >/dev/null 2>&1)
  touch "$srcdir/.done"
fi
sqlite_src=$(find "$srcdir" -maxdepth 1 -type d -name 'sqlite3-*' | head -n1)
discount_src=$(find "$srcdir" -maxdepth 1 -type d -name 'discount-*' | head -n1)
[ -n "$sqlite_src" ] && [ -n "$discount_src" ] || { echo "setup: Debian sources missing" >&2; exit 1; }

# --- SQLite amalgamation (generated on the host) --------------------------------
log "generating the SQLite amalgamation"
amalg="$deps/src/sqlite"
mkdir -p "$amalg/build"
(cd "$amalg/build" && "$sqlite_src/configure" --disable-tcl >/dev/null && make -s -j"$jobs" sqlite3.c sqlite3.h >/dev/null 2>&1)
cp "$amalg/build/sqlite3.c" "$amalg/build/sqlite3.h" "$amalg/"

# --- Discount's block-tag table (host program) ------------------------------------
mkdir -p "$deps/src/mktags"
: > "$deps/src/mktags/config.h"
gcc -I"$deps/src/mktags" -I"$discount_src" "$discount_src/mktags.c" -o "$deps/src/mktags/mktags"
(cd "$deps/src/mktags" && ./mktags > blocktags)

sqlite_flags="-O2 -DSQLITE_THREADSAFE=1 -DSQLITE_DEFAULT_FOREIGN_KEYS=0 -DSQLITE_ENABLE_COLUMN_METADATA"

build_config() {  # name, C compiler, archiver, cmake toolchain args...
  local name=$1 cc=$2 ar=$3; shift 3
  local prefix="$deps/$name"
  mkdir -p "$prefix/lib" "$prefix/include" "$deps/build/$name"
  log "[$name] SQLite"
  $cc $sqlite_flags -c "$amalg/sqlite3.c" -o "$deps/build/$name/sqlite3.o"
  $ar rcs "$prefix/lib/libsqlite3.a" "$deps/build/$name/sqlite3.o"
  cp "$amalg/sqlite3.h" "$prefix/include/"
  log "[$name] Discount"
  cmake -S "$root/cmake/deps/discount" -B "$deps/build/$name/discount" -G Ninja "$@" \
        -DCMAKE_BUILD_TYPE=Release -DDISCOUNT_SRC="$discount_src" \
        -DMKTAGS_BLOCKTAGS="$deps/src/mktags/blocktags" -DCMAKE_INSTALL_PREFIX="$prefix" >/dev/null
  cmake --build "$deps/build/$name/discount" --target install >/dev/null
  log "[$name] GoogleTest"
  cmake -S /usr/src/googletest -B "$deps/build/$name/gtest" -G Ninja "$@" \
        -DCMAKE_BUILD_TYPE=Release -Dgtest_disable_pthreads=OFF \
        -DCMAKE_INSTALL_PREFIX="$prefix" >/dev/null
  cmake --build "$deps/build/$name/gtest" --target install >/dev/null
}

build_config native gcc ar &
native_pid=$!
build_config windows x86_64-w64-mingw32-gcc-posix x86_64-w64-mingw32-ar \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-mingw64.cmake" &
windows_pid=$!
wait $native_pid
wait $windows_pid

rm -rf "$deps/build"
touch "$deps/.done"
ln -sfn "$deps" "$cache/deps"
log "dependencies ready in $deps"
