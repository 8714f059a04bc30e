#!/usr/bin/env bash
# Builds both configurations and runs every test.
#
#   native   host g++ with AddressSanitizer and UBSan, window-free code only
#   windows  mingw-w64, everything, run under Wine on a private Xvfb display
#
# Settings: see build-env.sh; and
#   QL_SEATS   seats for the Windows tests that take the display, each a
#              display and Wine desktop of its own (default: QL_JOBS, at
#              most 8)
#
# The log ends with one line per configuration (built or not, tests passed or
# failed) and the overall verdict last, whatever stopped the run; the exit
# code is non-zero when anything failed.
set -euo pipefail

# What each configuration reached; the verdict is read from these.
native="not reached"
windows="not reached"

finish() {
  local rc=$?
  if declare -F ql_stop_wine >/dev/null; then
    ql_stop_wine
    ql_stop_printer
  fi
  echo "== native: $native"
  echo "== windows: $windows"
  if [ "$rc" -eq 0 ] && [ "$native" = "built, tests passed" ] && [ "$windows" = "built, tests passed" ]; then
    echo "== all tests passed"
    exit 0
  fi
  echo "== FAILED"
  # A failure that stopped the script keeps its own code.
  [ "$rc" -ne 0 ] || rc=1
  exit "$rc"
}
trap finish EXIT

# shellcheck source=build-env.sh
. "$(dirname "$0")/build-env.sh"

status=0

# Runs CTest in build tree $2 with the further CTest arguments given, and
# records in the variable named $1 whether the tests passed.
run_tests() {
  local result=$1 tree=$2
  shift 2
  if (cd "$tree" && ctest -j "$jobs" --output-on-failure --no-tests=error "$@"); then
    printf -v "$result" '%s' "built, tests passed"
  else
    printf -v "$result" '%s' "built, tests FAILED"
    status=1
  fi
}

# A configuration that does not build is reported, and the other one still
# builds and runs.
echo "== native build (AddressSanitizer, UBSan)"
native="build FAILED"
if ql_configure "$build/native" native -DQL_SANITIZE=ON && cmake --build "$build/native" -j "$jobs"; then
  echo "== native tests"
  run_tests native "$build/native"
else
  status=1
fi

echo "== windows build (mingw-w64)"
windows="build FAILED"
if ql_configure "$build/windows" windows -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-mingw64.cmake" &&
   cmake --build "$build/windows" -j "$jobs"; then
  echo "== windows tests (Wine)"
  windows="built, tests not run (the Wine environment did not start)"
  # shellcheck source=wine-env.sh
  . "$root/scripts/wine-env.sh"
  if ql_start_printer && ql_start_display && ql_prepare_prefix "$build/windows/wineprefix" &&
     echo "$DISPLAY" > "$build/windows/wine-display" && ql_start_wineserver; then
    ql_hold_desktop "$build/windows/tests/harness/desktop_holder.exe" || true
    # Tests that take the display (cmake/Quillory.cmake, _ql_seat) are dealt a
    # seat each, as many seats as tests run at once (QL_SEATS, at most 8);
    # every other test shows its windows on one seat they share.
    seats=${QL_SEATS:-$jobs}
    ((seats >= 1)) || seats=1
    ((seats <= 8)) || seats=8
    ql_start_seats "$seats" "$build/windows"
    shared="the tree's own display (the shared seat did not start)"
    if ql_start_seat free "$build/windows"; then
      shared="display $(sed -n 2p "$build/windows/wine-seat-free")"
    fi
    echo "== windows tests: $ql_seats_started seats of their own for the tests that take the display (the first on $DISPLAY); the rest on $shared"
    run_tests windows "$build/windows" --resource-spec-file "$build/windows/wine-seats.json"
  else
    status=1
  fi
else
  status=1
fi

exit $status
