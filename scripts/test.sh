#!/usr/bin/env bash
# Builds both configurations and runs every test.
#
#   native   host g++ with AddressSanitizer and UBSan, window-free code only
#   windows  mingw-w64, everything, run under Wine on a private Xvfb display
#
# Settings: see build-env.sh.
set -euo pipefail

# shellcheck source=build-env.sh
. "$(dirname "$0")/build-env.sh"

status=0

echo "== native build (AddressSanitizer, UBSan)"
ql_configure "$build/native" native -DQL_SANITIZE=ON
cmake --build "$build/native" -j "$jobs"
echo "== native tests"
(cd "$build/native" && ctest -j "$jobs" --output-on-failure --no-tests=error) || status=1

echo "== windows build (mingw-w64)"
ql_configure "$build/windows" windows -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-mingw64.cmake"
cmake --build "$build/windows" -j "$jobs"

echo "== windows tests (Wine)"
# shellcheck source=wine-env.sh
. "$root/scripts/wine-env.sh"
trap 'ql_stop_wine; ql_stop_printer' EXIT
ql_start_printer
ql_start_display
ql_prepare_prefix "$build/windows/wineprefix"
echo "$DISPLAY" > "$build/windows/wine-display"
ql_start_wineserver
(cd "$build/windows" && ctest -j "$jobs" --output-on-failure --no-tests=error) || status=1

if [ $status -eq 0 ]; then echo "== all tests passed"; else echo "== some tests FAILED"; fi
exit $status
