#!/usr/bin/env bash
# Runs a command (mutate.py, for the Windows tree's tests) with the Windows
# build tree's Wine environment up, as the test command has it: a private
# Xvfb display, the tree's prefix, one Wine server and the desktop holder.
# All of it ends with the command.
#
#   tools/mutate/wine-session.sh tools/mutate/mutate.py FILE --build build/windows ...
set -euo pipefail
ql_setup_part=windows
# shellcheck source=../../scripts/build-env.sh
. "$(dirname "$0")/../../scripts/build-env.sh"
# shellcheck source=../../scripts/wine-env.sh
. "$root/scripts/wine-env.sh"
trap ql_stop_wine EXIT
ql_start_display
ql_prepare_prefix "$build/windows/wineprefix"
echo "$DISPLAY" > "$build/windows/wine-display"
ql_start_wineserver
ql_hold_desktop "$build/windows/tests/harness/desktop_holder.exe" || true
"$@"
