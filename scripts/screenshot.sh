#!/usr/bin/env bash
# Remakes docs/quillory.png, the README's picture of the main window: Quillory
# on the sample catalog under Wine, on a private Xvfb display.
#
#   QL_SHOT_WAIT   seconds to let the window open and settle (default 20)
set -euo pipefail

# shellcheck source=build-env.sh
. "$(dirname "$0")/build-env.sh"

ql_configure "$build/windows" windows -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-mingw64.cmake"
cmake --build "$build/windows" -j "$jobs" --target quillory mkcatalog ie_standin

# shellcheck source=wine-env.sh
. "$root/scripts/wine-env.sh"
trap ql_stop_wine EXIT
ql_start_display
ql_prepare_prefix "$build/windows/run-prefix"
ql_start_wineserver
wine "$build/windows/tools/mkcatalog/mkcatalog.exe" --install </dev/null
wine "$build/windows/tools/ie-standin/ie-standin.exe" /register </dev/null >/dev/null 2>&1 || true

wine "$build/windows/src/ql/quillory.exe" </dev/null >/dev/null 2>&1 &
sleep "${QL_SHOT_WAIT:-20}"
# The window opens at the top left corner of Wine's desktop, 800 by 600.
import -window root -display "$DISPLAY" -crop 800x600+0+0 +repage "$root/docs/quillory.png"
echo "wrote docs/quillory.png"
wineserver -k >/dev/null 2>&1 || true
