#!/usr/bin/env bash
# run-command-test.sh ROOT PROGRAM WORK BUILD-TREE DEPS-DIR
# The run command in a Wine prefix of the test's own, WORK/session-prefix
# (made once), on a display of the test's own: its sessions' windows take the
# pointer and the focus there, from no other test.
#
# First its sessions (scripts/wine-env.sh): several run commands at once,
# each a shell that begins a session, runs PROGRAM
# (tests/scripts/SessionProgram.cpp) in it and ends it. Each must end only
# what it started: ending one never ends another's program, and each reports
# its own program's exit code. Then scripts/run.sh itself on the built tree
# BUILD-TREE (configured with DEPS-DIR), with a damaged catalog.
set -euo pipefail
root=$1 program=$2 work=$3 tree=$4 deps_dir=$5
prefix=$work/session-prefix
runs=$work/session-runs
rm -rf "$runs"
mkdir -p "$runs"

# shellcheck source=../../scripts/wine-env.sh
. "$root/scripts/wine-env.sh"
# What the sessions started, ended on the way out whatever happened: a program
# left running waits for a stop file that the next run removes, and would
# keep the prefix's server, on a display that is gone, for good. The prefix
# is the test's own.
cleanup() {
  set +e
  WINEPREFIX=$prefix wineserver -k >/dev/null 2>&1
  ql_stop_display
}
# The sessions below start displays of their own in subshells; each stops
# only its own, never this one.
ql_start_display
display=$DISPLAY
trap cleanup EXIT
(unset DISPLAY; DISPLAY=$display ql_prepare_prefix "$prefix")
# Whatever an earlier run left running in it.
WINEPREFIX=$prefix wineserver -k >/dev/null 2>&1 || true

failures=0
fail() {
  echo "FAILED: $*"
  failures=$((failures + 1))
}

# Starts a run command NAME in the background on display DISPLAY (empty: no
# display) whose program ends with CODE once asked; its exit status goes to
# NAME.status, its output to NAME.out.
start() {  # name display code
  local name=$1 on=$2 code=$3
  (
    set +e
    if [ -n "$on" ]; then export DISPLAY=$on; else unset DISPLAY; fi
    (
      set -e
      ql_session_begin "$prefix"
      trap ql_session_end EXIT
      ql_session_run "$program" "Z:$(printf '%s' "$runs/$name.stop" | tr / '\\')" "$code" </dev/null
    ) >"$runs/$name.out" 2>&1
    echo $? >"$runs/$name.status"
  ) &
}

# Waits (bounded) until run command NAME's program shows its window.
shown() {  # name
  local i
  for i in $(seq 1 600); do
    [ -f "$runs/$1.stop.ready" ] && return 0
    [ -f "$runs/$1.status" ] && break
    sleep 0.1
  done
  fail "$1: the program never showed its window"
  cat "$runs/$1.out"
  return 1
}

# Asks run command NAME's program to end.
stop() {  # name
  : >"$runs/$1.stop"
}

# Waits (bounded) until run command NAME has ended and prints its status.
ended() {  # name
  local i
  for i in $(seq 1 600); do
    if [ -f "$runs/$1.status" ]; then
      cat "$runs/$1.status"
      return 0
    fi
    sleep 0.1
  done
  echo "still running"
}

expect_status() {  # name expected
  local got
  got=$(ended "$1")
  [ "$got" = "$2" ] || { fail "$1 ended with $got, expected $2"; cat "$runs/$1.out"; }
}

echo "== a second run command on the same display, ended first"
start a1 "$display" 7
shown a1
start b1 "$display" 9
if shown b1; then
  stop b1
  expect_status b1 9
fi
stop a1
expect_status a1 7

echo "== a second run command without a display shows on the first one's"
start a2 "$display" 7
shown a2
start b2 "" 9
if shown b2; then
  stop b2
  expect_status b2 9
fi
stop a2
expect_status a2 7

echo "== the first run command started the display and its program ends first"
start a3 "" 7
shown a3
start b3 "" 9
if shown b3; then
  stop a3
  # The first run command waits for the second's program before it stops
  # the display both use.
  sleep 1
  [ ! -f "$runs/a3.status" ] || fail "a3 ended while b3's program still used its display"
  stop b3
  expect_status b3 9
fi
stop a3
expect_status a3 7

echo "== a program whose Wine server is ended from outside does not count as ended well"
start a4 "$display" 0
if shown a4; then
  WINEPREFIX=$prefix wineserver -k
  got=$(ended a4)
  [ "$got" != 0 ] && [ "$got" != "still running" ] ||
    { fail "a4 ended with $got, expected a failure"; cat "$runs/a4.out"; }
fi
stop a4
ended a4 >/dev/null

echo "== the run command starts Quillory on a catalog the catalog tool refuses"
# run.sh builds and runs the tree QL_BUILD/windows (QL_RUN_TREE: the checked
# tree the test command has built, not the Release one it gives users, which
# would be a whole optimised build inside this test) with the settings of
# QL_CACHE; other trees are not its to run.
cache=$(dirname "$(dirname "$deps_dir")")
if [ "$(basename "$tree")" != windows ] || [ "$deps_dir" != "$cache/deps/windows" ]; then
  echo "skipped: the run command builds only a tree named windows configured by it"
else
  ql_use_prefix "$prefix"
  catalog_dir="$prefix/drive_c/users/$(id -un)/AppData/Roaming/Quillory/Quillory"
  mkdir -p "$catalog_dir"
  # An SQLite header with nothing behind it but noise: no program can read it.
  {
    printf 'SQLite format 3\0'
    printf '\020\000\001\001\000\100\040\040'
    head -c 4072 /dev/zero | tr '\0' '\377'
  } >"$catalog_dir/Quillory"
  (
    set +e
    DISPLAY=$display QL_BUILD=$(dirname "$tree") QL_CACHE=$cache QL_PREFIX=$prefix QL_JOBS=1 QL_RUN_TREE=windows \
      bash "$root/scripts/run.sh" </dev/null >"$runs/run.out" 2>&1
    echo $? >"$runs/run.status"
  ) &
  told=0
  for i in $(seq 1 1200); do
    grep -q "error: The catalog .* cannot be read" "$runs/run.out" && { told=1; break; }
    [ -f "$runs/run.status" ] && break
    sleep 0.1
  done
  if [ $told = 1 ]; then
    # Closed as a user would close it: its windows are asked to close.
    wine taskkill /im quillory.exe </dev/null >/dev/null 2>&1 || true
    got=$(ended run)
    [ "$got" = 0 ] || fail "the run command ended with $got, expected Quillory's 0"
  else
    fail "Quillory never told that the catalog cannot be read"
    wine taskkill /f /im quillory.exe </dev/null >/dev/null 2>&1 || true
    ended run >/dev/null
  fi
  grep -q "mkcatalog: " "$runs/run.out" || fail "the catalog tool did not refuse the damaged catalog"
  [ "$(od -An -c -N 16 "$catalog_dir/Quillory" | tr -d ' ')" = 'SQLiteformat3\0' ] ||
    fail "the damaged catalog was replaced"
  [ "$failures" = 0 ] || cat "$runs/run.out"
fi

if [ "$failures" -gt 0 ]; then
  echo "$failures failures"
  exit 1
fi
echo "every run command ended only what it started, with its own program's status"
