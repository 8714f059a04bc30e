#!/bin/sh
# run-gtest.sh REPORT COMMAND [ARG...]
# Runs a test program and passes only when its test runner says every test
# ran and passed. CTest reads only the exit code, and a program that ends
# with 0 part way through (a call that exits the process, a closed last
# window ending the message loop) would count as passed with the tests after
# it never run. The runner writes its XML report only once every test has
# run, so this passes only when
#   - the program ended with exit code 0,
#   - it wrote a fresh REPORT (the old one is removed first),
#   - the report counts no failure and no error, and
#   - every test it lists ran (disabled tests are listed as not run; they
#     are the ones the report's own count of disabled tests allows).
# REPORT is relative to the working directory, so the same name works for a
# Windows program under Wine.
#
# A program that ends with a failing code before it writes anything at all
# (not even its test runner's first line) has run no test: under Wine a
# process start now and then fails that way on a machine full of test
# processes. It is run again, up to twice, and the log says so with the
# code it ended with; one that fails the same way each time fails here.
set -u
report=$1
shift
said="$report.said"
status="$report.status"
attempt=1
while :; do
  rm -f "$report" "$said" "$status"
  { "$@" "--gtest_output=xml:$report"; echo "$?" >"$status"; } 2>&1 | tee "$said"
  rc=$(cat "$status" 2>/dev/null || echo 1)
  if [ "$rc" -ne 0 ] && [ ! -s "$said" ] && [ ! -f "$report" ] && [ "$attempt" -lt 3 ]; then
    echo "the program ended with exit code $rc before it wrote anything: started again" >&2
    attempt=$((attempt + 1))
    continue
  fi
  break
done
quiet=0
[ -s "$said" ] || quiet=1
rm -f "$said" "$status"
if [ "$rc" -ne 0 ]; then
  if [ "$quiet" -eq 1 ]; then
    echo "the program ended with exit code $rc before it wrote anything, in each of $attempt runs" >&2
  fi
  exit "$rc"
fi
if [ ! -f "$report" ]; then
  echo "exit code 0, but the test program ended before its test runner finished (no report $report)" >&2
  exit 1
fi
# The first element, <testsuites tests="N" failures="F" disabled="D" errors="E" ...>,
# holds the totals.
totals=$(grep -m1 '<testsuites ' "$report")
count() {  # attribute name
  printf '%s\n' "$totals" | sed -n "s/.* $1=\"\\([0-9]*\\)\".*/\\1/p"
}
tests=$(count tests)
failures=$(count failures)
disabled=$(count disabled)
errors=$(count errors)
ran=$(grep -c '<testcase .*status="run"' "$report")
if [ -z "$tests" ] || [ -z "$failures" ] || [ -z "$disabled" ] || [ -z "$errors" ]; then
  echo "exit code 0, but the report $report has no totals" >&2
  exit 1
fi
if [ "$failures" -ne 0 ] || [ "$errors" -ne 0 ]; then
  echo "exit code 0, but the report counts $failures failures and $errors errors" >&2
  exit 1
fi
if [ "$tests" -eq 0 ] || [ "$ran" -ne $((tests - disabled)) ]; then
  echo "exit code 0, but only $ran of the report's $tests tests ($disabled disabled) ran" >&2
  exit 1
fi
echo "all $ran tests ran and passed"
