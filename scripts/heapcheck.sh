#!/usr/bin/env bash
# Runs the Windows tests once under Wine's heap checking, which is too slow for
# every run: before each heap call Wine checks the whole heap (every block's
# header, the bytes past its end, freed blocks still holding their fill), and
# each free checks the pointer it is given. A fault is reported as a Wine heap
# error ("free block overwritten", "invalid block tail", "delayed freed
# block"...), usually far from the code that caused it, and the program often
# runs on; so every test's output is read for such reports.
#
#   scripts/heapcheck.sh [ctest arguments...]   e.g. -R kit_graphics
#
# Uses the test build tree (build/windows) with a Wine prefix of its own, in
# which the checks are switched on for every program (the system's global
# heap flags). Ends with the tests that reported heap errors or failed;
# non-zero when there was any.
#
# Wine's checks are not safe against threads that use the heap at once: a
# plain C program whose four threads each allocate, fill and free blocks of
# their own gets "invalid block tail" reports and a failed allocation. A
# report from a test that runs threads is read with that in mind. The test of
# the harness's own time limit (harness_hang_times_out) expects its program
# to start within 3 s, which it does not here. Without a printer, leave the
# printing tests out: -E 'print|pdf_check'.
#
# QL_HEAPCHECK_SLOWDOWN (default 40) multiplies every test's timeout: the
# tests run from a copy of the build tree's test lists with the timeouts
# scaled, so the build tree's own lists, which CI runs, keep theirs. It is
# also given to the tests as QL_TEST_TIME_SCALE, which stretches the time
# limits inside tests that wait for another program or bound an operation's
# time (tests/support/TimeScale.h).
#
# QL_HEAPCHECK_LANE (a name, e.g. 1) lets several runs check one build tree at
# once, each over its own part of the tests: the window tests share one
# display and run one at a time in a run, so a run over all of them takes
# hours. A lane has its own display, its own copy of the prefix (and so its
# own Wine server: a prefix is never shared between two servers), its own
# test lists and its own log, heapcheck-LANE.log. The build is taken under a
# lock, so lanes started together build once:
#   QL_HEAPCHECK_LANE=1 scripts/heapcheck.sh -R widgets_tree &
#   QL_HEAPCHECK_LANE=2 scripts/heapcheck.sh -R 'widgets_(button|label)' &
# The runner's report, which a test program writes in its build folder, is
# named per lane. A program split between lanes run at once (GTEST_FILTER)
# must write no other file of its own there: the end-to-end test's record of
# opened addresses is one.
set -euo pipefail

# shellcheck source=build-env.sh
. "$(dirname "$0")/build-env.sh"
dir="$build/windows"
lane=${QL_HEAPCHECK_LANE:+-$QL_HEAPCHECK_LANE}
mkdir -p "$dir"
(
  flock 9
  ql_configure "$dir" windows -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-mingw64.cmake"
  cmake --build "$dir" -j "$jobs"
) 9>"$dir/.heapcheck-build.lock"

# shellcheck source=wine-env.sh
. "$root/scripts/wine-env.sh"
trap 'ql_stop_wine; ql_stop_printer' EXIT
ql_start_printer
ql_start_display
ql_prepare_prefix "$dir/heapcheck-prefix$lane" "$dir/wineprefix"
# Tail check, free check, parameter check, whole-heap check on every call.
# The last costs a walk over the whole heap per call: a test that holds a
# large heap (a tree of 100,000 rows) ran for over 20 minutes where it takes
# one without it. QL_HEAPCHECK_FLAGS=0x70 leaves it out: an overrun or a
# write to freed memory is then found when its block is freed or used again
# instead of at the next call.
heap_flags=${QL_HEAPCHECK_FLAGS:-0xF0}
wine reg add 'HKLM\System\CurrentControlSet\Control\Session Manager' \
  /v GlobalFlag /t REG_DWORD /d "$heap_flags" /f </dev/null >/dev/null 2>&1
# QL_HEAPCHECK_LIGHT names programs (e.g. ie-standin.exe) that run with 0x70
# whatever the others run with, through the system's per-program options. The
# browser stand-in, a peer of the tests, works on a timer all the time it runs:
# walking its whole heap on every call keeps it busy and makes it minutes
# slower to show a page, and the tests that drive a browser then wait on it
# rather than on the program they test.
# The prefix is this script's own: its per-program options are the ones set
# here, none left from an earlier run.
ifeo='HKLM\Software\Microsoft\Windows NT\CurrentVersion\Image File Execution Options'
wine reg delete "$ifeo" /f </dev/null >/dev/null 2>&1 || true
for program in ${QL_HEAPCHECK_LIGHT:-}; do
  wine reg add "$ifeo\\$program" /v GlobalFlag /t REG_DWORD /d 0x70 /f </dev/null >/dev/null 2>&1
done
wineserver -w
# Tests that start programs of their own on the display read it from the
# file their lists name; a lane's lists name a file of its own.
echo "$DISPLAY" > "$dir/wine-display$lane"
ql_start_wineserver
ql_hold_desktop "$dir/tests/harness/desktop_holder.exe" || true

# The test lists (CTestTestfile.cmake, one per folder) name programs and
# working folders by absolute paths, so a copy elsewhere runs the same tests.
slowdown=${QL_HEAPCHECK_SLOWDOWN:-40}
export QL_TEST_TIME_SCALE=$slowdown
lists="$dir/heapcheck-tests$lane"
rm -rf "$lists"
(cd "$dir" && find . -name CTestTestfile.cmake -not -path './heapcheck-tests*') | while read -r f; do
  mkdir -p "$lists/$(dirname "$f")"
  display_file="$dir/wine-display" lane_display_file="$dir/wine-display$lane" lane_suffix="$lane" \
    perl -pe 's/\bTIMEOUT "(\d+)"/"TIMEOUT \"" . $1 * '"$slowdown"' . "\""/ge;
              s/"\Q$ENV{display_file}\E"/"$ENV{lane_display_file}"/g;
              s/\.report\.xml"/.report$ENV{lane_suffix}.xml"/g' "$dir/$f" >"$lists/$f"
done

log="$dir/heapcheck$lane.log"
export WINEDEBUG=-all,err+heap,warn+heap
echo "== windows tests under Wine's heap checking, flags $heap_flags${QL_HEAPCHECK_LIGHT:+ (0x70: $QL_HEAPCHECK_LIGHT)} (log: $log)"
start=$(date +%s)
status=0
# Verbose output prefixes each line with its test's number, so reports can
# be traced to their test although tests run in parallel.
(cd "$lists" && ctest -j "$jobs" -V --no-tests=error "$@") >"$log" 2>&1 || status=1
echo "== $(($(date +%s) - start)) s"

# "N: Test command: ..." and "N/M Test #N: name ..." name the test of number N.
reports=$(grep -E '^[0-9]+: .*:(err|warn):heap:' "$log" || true)
if [ -n "$reports" ]; then
  status=1
  echo "== heap reports"
  while read -r n; do
    name=$(grep -m1 -oE "Test +#$n: [^ ]+" "$log" | sed 's/.*: //')
    echo "-- ${name:-test $n}"
    grep -E "^$n: .*:(err|warn):heap:" "$log" | sort | uniq -c | head -20
  done < <(sed 's/:.*//' <<<"$reports" | sort -un)
fi
grep -E '^[0-9]+% tests passed|^The following tests FAILED' -A 1000 "$log" | grep -v '^$' || true
[ "$status" -eq 0 ] && echo "== no heap reports, all tests passed" || echo "== FAILED"
exit $status
