#!/usr/bin/env bash
# Builds both configurations and runs every test.
#
#   native   host g++ with AddressSanitizer and UBSan, window-free code only
#   windows  mingw-w64, everything, run under Wine on a private Xvfb display
#
#   QL_BUILD   build root (default: build/ in the work tree)
#   QL_JOBS    parallel jobs (default: number of cores)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${QL_BUILD:-$root/build}
jobs=${QL_JOBS:-$(nproc)}
cache=${QL_CACHE:-$HOME/.cache/quillory}
export CCACHE_DIR=${CCACHE_DIR:-$cache/ccache}
# Paths inside the tree are hashed relative to it, so a fresh clone (as CI
# makes) reuses what an earlier build compiled.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$root}
export CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-true}

"$root/scripts/setup.sh"

configure() {  # dir, deps name, extra args...
  local dir=$1 deps=$2; shift 2
  cmake -S "$root" -B "$dir" -G Ninja -DQL_DEPS_DIR="$cache/deps/$deps" "$@" >/dev/null
}

status=0

echo "== native build (AddressSanitizer, UBSan)"
configure "$build/native" native -DQL_SANITIZE=ON
cmake --build "$build/native" -j "$jobs"
echo "== native tests"
(cd "$build/native" && ctest -j "$jobs" --output-on-failure --no-tests=error) || status=1

echo "== windows build (mingw-w64)"
configure "$build/windows" windows -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-mingw64.cmake"
cmake --build "$build/windows" -j "$jobs"

echo "== windows tests (Wine)"
# shellcheck source=wine-env.sh
. "$root/scripts/wine-env.sh"
trap ql_stop_wine EXIT
ql_start_display
ql_prepare_prefix "$build/windows/wineprefix"
echo "$DISPLAY" > "$build/windows/wine-display"
ql_start_wineserver
(cd "$build/windows" && ctest -j "$jobs" --output-on-failure --no-tests=error) || status=1

if [ $status -eq 0 ]; then echo "== all tests passed"; else echo "== some tests FAILED"; fi
exit $status
