#!/usr/bin/env bash
# Installs what the build needs on a Debian 12 machine and builds the third-party
# libraries (SQLite, Discount, GoogleTest) into a cache outside the work tree.
# A second run finds everything in place and returns at once.
#
#   scripts/setup.sh [windows|all]
#     windows  only what building and running the program under Wine needs:
#              its packages, and SQLite and Discount for mingw-w64 (the run
#              command)
#     all      (default) also the native configuration, GoogleTest for both
#              and the packages the tests and tools use (the test command)
#
#   QL_CACHE   where sources and built libraries are kept (default ~/.cache/quillory)
#   QL_JOBS    parallel jobs (default: number of cores)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
cache=${QL_CACHE:-$HOME/.cache/quillory}
jobs=${QL_JOBS:-$(nproc)}
part=${1:-all}
case $part in
  windows | all) ;;
  *) echo "usage: $0 [windows|all]" >&2; exit 2 ;;
esac
mkdir -p "$cache"

# One setup at a time per cache: parallel builds share the libraries.
exec 9>"$cache/.setup.lock"
flock 9

log() { printf 'setup: %s\n' "$*"; }

# Building the program and running it under Wine on a private display.
packages=(
  build-essential cmake ninja-build ccache tcl dpkg-dev python3
  g++-mingw-w64-x86-64-posix mingw-w64-tools lld
  wine64 wine xvfb xauth fonts-wine x11-apps x11-utils imagemagick xdotool
  fonts-dejavu-core fonts-droid-fallback
)
# The tests, benchmarks and fuzzing: the native configuration's tools and
# libraries, the reference programs and files, printing and the clipboard.
if [ "$part" = all ]; then
  packages+=(
    pkg-config
    cups printer-driver-cups-pdf poppler-utils xclip
    googletest
    libbenchmark-dev
    golang-1.19-src netpbm icoutils gifsicle libtiff-tools libjpeg-turbo-progs libjpeg62-turbo-dev clang-16 libclang-rt-16-dev libpng-dev libspng-dev libstb-dev libgif-dev libmagickcore-6.q16-dev
    zlib1g-dev
    python3-clang-16 libclang-16-dev
    clang-format-14
  )
fi

# One query for all of them (one per package costs seconds).
declare -A installed=()
while read -r p; do
  installed[$p]=1
done < <(dpkg-query -W -f='${Package} ${Status}\n' "${packages[@]}" 2>/dev/null | awk '/ install ok installed$/ { print $1 }')
need_install=()
for p in "${packages[@]}"; do
  [ -n "${installed[$p]:-}" ] || need_install+=("$p")
done

sources_list=/etc/apt/sources.list.d/debian.sources
have_src() { grep -Rqs '^Types:.*deb-src' /etc/apt/sources.list.d/ || grep -qs '^deb-src' /etc/apt/sources.list; }
updated=0
# Another set-up (of another cache) or the system may be updating the
# package lists: its lock is waited for, five minutes at most.
apt_update() {
  [ $updated = 0 ] || return 0
  log "apt-get update"
  local i out
  for i in $(seq 1 60); do
    if out=$(apt-get update -qq 2>&1); then
      [ -z "$out" ] || printf '%s\n' "$out" >&2
      updated=1
      return 0
    fi
    case $out in
      *"Could not get lock"*) [ "$i" -gt 1 ] || log "waiting for another apt-get to finish"; sleep 5 ;;
      *) printf '%s\n' "$out" >&2; return 1 ;;
    esac
  done
  printf '%s\n' "$out" >&2
  return 1
}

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
  DEBIAN_FRONTEND=noninteractive apt-get install -o DPkg::Lock::Timeout=300 -y -qq "${need_install[@]}" >/dev/null
fi

# The libraries below are keyed by their build recipe (bump deps_recipe when
# changing the steps below), the Discount build list and the toolchain file,
# so a change to any of them rebuilds, while adding a package above does not.
# Each part has a stamp of its own; .done stands for all of them.
deps_recipe=1
key=$( (echo "$deps_recipe"; cat "$root/cmake/deps/discount/CMakeLists.txt" "$root/cmake/toolchain-mingw64.cmake") | sha1sum | cut -c1-12)
deps="$cache/deps-$key"
all_parts=(windows-libs windows-gtest native-libs native-gtest)
wanted=(windows-libs)
[ "$part" = windows ] || wanted=("${all_parts[@]}")
missing=()
for p in "${wanted[@]}"; do
  [ -f "$deps/.done" ] || [ -f "$deps/.done-$p" ] || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi
[ -d "$deps" ] || log "building the third-party libraries into $deps"
mkdir -p "$deps/src"
has() { [[ " ${missing[*]} " == *" $1 "* ]]; }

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
# Through the source's own configure-free makefile (main.mk, which the Linux
# example makefile includes), with no options: the same sqlite3.c and
# sqlite3.h, byte for byte, as configure and its makefile make, without
# configure's checks, which cost ten times the generation itself (four
# minutes of a cold set-up on two busy cores).
amalg="$deps/src/sqlite"
if [ ! -f "$amalg/.done" ]; then
  log "generating the SQLite amalgamation"
  rm -rf "$amalg"
  mkdir -p "$amalg/build"
  (cd "$amalg/build" && make -s -j"$jobs" -f "$sqlite_src/Makefile.linux-gcc" TOP="$sqlite_src" OPTS= \
     sqlite3.c sqlite3.h >/dev/null 2>&1)
  cp "$amalg/build/sqlite3.c" "$amalg/build/sqlite3.h" "$amalg/"
  rm -rf "$amalg/build"
  touch "$amalg/.done"
fi

# --- Discount's block-tag table (host program) ------------------------------------
if [ ! -f "$deps/src/mktags/blocktags" ]; then
  mkdir -p "$deps/src/mktags"
  : > "$deps/src/mktags/config.h"
  gcc -I"$deps/src/mktags" -I"$discount_src" "$discount_src/mktags.c" -o "$deps/src/mktags/mktags"
  (cd "$deps/src/mktags" && ./mktags > blocktags.part && mv blocktags.part blocktags)
fi

sqlite_flags="-O2 -DSQLITE_THREADSAFE=1 -DSQLITE_DEFAULT_FOREIGN_KEYS=0 -DSQLITE_ENABLE_COLUMN_METADATA"

# The two configurations build side by side, each with half the jobs.
config_jobs=$jobs
if has windows-libs || has windows-gtest; then
  if has native-libs || has native-gtest; then
    config_jobs=$(( jobs > 1 ? jobs / 2 : 1 ))
  fi
fi

build_config() {  # name, C compiler, archiver, cmake toolchain args...
  local name=$1 cc=$2 ar=$3; shift 3
  local prefix="$deps/$name"
  mkdir -p "$prefix/lib" "$prefix/include"
  if has "$name-libs"; then
    rm -rf "$deps/build/$name/libs"
    mkdir -p "$deps/build/$name/libs"
    log "[$name] SQLite"
    $cc $sqlite_flags -c "$amalg/sqlite3.c" -o "$deps/build/$name/libs/sqlite3.o"
    $ar rcs "$prefix/lib/libsqlite3.a" "$deps/build/$name/libs/sqlite3.o"
    cp "$amalg/sqlite3.h" "$prefix/include/"
    log "[$name] Discount"
    cmake -S "$root/cmake/deps/discount" -B "$deps/build/$name/libs/discount" -G Ninja "$@" \
          -DCMAKE_BUILD_TYPE=Release -DDISCOUNT_SRC="$discount_src" \
          -DMKTAGS_BLOCKTAGS="$deps/src/mktags/blocktags" -DCMAKE_INSTALL_PREFIX="$prefix" >/dev/null
    cmake --build "$deps/build/$name/libs/discount" -j "$config_jobs" --target install >/dev/null
    rm -rf "$deps/build/$name/libs"
    touch "$deps/.done-$name-libs"
  fi
  if has "$name-gtest"; then
    rm -rf "$deps/build/$name/gtest"
    log "[$name] GoogleTest"
    cmake -S /usr/src/googletest -B "$deps/build/$name/gtest" -G Ninja "$@" \
          -DCMAKE_BUILD_TYPE=Release -Dgtest_disable_pthreads=OFF \
          -DCMAKE_INSTALL_PREFIX="$prefix" >/dev/null
    cmake --build "$deps/build/$name/gtest" -j "$config_jobs" --target install >/dev/null
    rm -rf "$deps/build/$name/gtest"
    touch "$deps/.done-$name-gtest"
  fi
}

pids=()
if has native-libs || has native-gtest; then
  build_config native gcc ar &
  pids+=($!)
fi
if has windows-libs || has windows-gtest; then
  build_config windows x86_64-w64-mingw32-gcc-posix x86_64-w64-mingw32-ar \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-mingw64.cmake" &
  pids+=($!)
fi
for pid in "${pids[@]}"; do
  wait "$pid"
done

complete=1
for p in "${all_parts[@]}"; do
  [ -f "$deps/.done-$p" ] || complete=0
done
if [ $complete = 1 ]; then
  rm -rf "$deps/build"
  touch "$deps/.done"
fi
ln -sfn "$deps" "$cache/deps"
log "dependencies ready in $deps"
