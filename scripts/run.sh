#!/usr/bin/env bash
# Builds the Windows configuration and runs Quillory under Wine on the current
# X display (or a private Xvfb when there is none).
set -euo pipefail

# shellcheck source=build-env.sh
. "$(dirname "$0")/build-env.sh"

ql_configure "$build/windows" windows -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-mingw64.cmake"
cmake --build "$build/windows" -j "$jobs"

# shellcheck source=wine-env.sh
. "$root/scripts/wine-env.sh"
trap ql_stop_wine EXIT
if [ -z "${DISPLAY:-}" ]; then
  ql_start_display
  echo "no X display: running on private Xvfb display $DISPLAY"
fi
ql_prepare_prefix "${QL_PREFIX:-$build/windows/run-prefix}"

# A first start needs a catalog: install the sample one when none is there.
mkcatalog="$build/windows/tools/mkcatalog/mkcatalog.exe"
if [ -f "$mkcatalog" ]; then
  wine "$mkcatalog" --install </dev/null
fi

# Wine's Internet Explorer has no HTML engine; our stand-in answers for it in
# this prefix (never on Windows, where the real one is used).
standin="$build/windows/tools/ie-standin/ie-standin.exe"
if [ -f "$standin" ]; then
  wine "$standin" /register </dev/null >/dev/null 2>&1 || true
fi

wine "$build/windows/src/ql/quillory.exe" "$@"
