#!/usr/bin/env bash
# Remakes docs/quillory.png, the README's picture of the main window: Quillory
# on the sample catalog under Wine, on a private Xvfb display, with a
# category opened and a program selected by key presses, so the program's
# page shows in the pane.
#
#   QL_SHOT_WAIT   seconds to let the window open and settle (default 20)
#   QL_SHOT_KEYS   the keys pressed in the tree (default: the second category,
#                  its first sub-category, and the first program in it)
set -euo pipefail

# The program under Wine needs the Windows libraries only.
ql_setup_part=windows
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

# Real key presses on the display: X gives them to the window that has its
# focus, Wine's desktop, which hands them to Quillory's tree.
desktop=$(xdotool search --name 'Wine desktop' | head -n 1)
if [ -z "$desktop" ]; then
  echo "screenshot: Wine's desktop window was not found on $DISPLAY" >&2
  exit 1
fi
xdotool windowfocus --sync "$desktop"
# At start the first category is selected: Down selects the second, Right
# opens it, Down selects its first sub-category, Right opens that and Down
# selects its first program.
for key in ${QL_SHOT_KEYS:-Down Right Down Right Down}; do
  xdotool key "$key"
  sleep 1
done
sleep 3

# The window opens at the top left corner of Wine's desktop, 800 by 600.
import -window root -display "$DISPLAY" -crop 800x600+0+0 +repage "$root/docs/quillory.png"
echo "wrote docs/quillory.png"
wineserver -k >/dev/null 2>&1 || true
