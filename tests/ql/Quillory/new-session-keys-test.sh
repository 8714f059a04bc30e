#!/usr/bin/env bash
# new-session-keys-test.sh ROOT QUILLORY STANDIN MKCATALOG PROBE WORK FROM-PREFIX
# Quillory started as the run command starts it, in a new Wine session: on a
# display of the test's own where an earlier session of the same prefix has
# ended, so that no Wine server runs when it starts. The keys are the X
# display's own (xdotool), as a user's keyboard gives them: Down moves the
# tree's selection, Alt+F4 closes the window.
#
# Then Quillory started by the run command in a new session that another
# Wine program, with no window, began, while Wine's desktop window is not
# shown on the X display.
#
# Then the About dialog of one Quillory, with a second Quillory started in
# front of it and closed by Alt+F4: the dialog is active again and takes
# Escape.
#
# QUILLORY, STANDIN and MKCATALOG are the built programs, PROBE the window
# probe (WindowProbe.cpp), WORK a folder for the test's prefix (a copy of
# FROM-PREFIX, made once) and files.
set -euo pipefail
root=$1 quillory=$2 standin=$3 mkcatalog=$4 probe=$5 work=$6 from=$7
prefix=$work/new-session-prefix
runs=$work/new-session-runs
rm -rf "$runs"
mkdir -p "$runs"

# shellcheck source=../../../scripts/wine-env.sh
. "$root/scripts/wine-env.sh"

failures=0
fail() {
  echo "FAILED: $*"
  failures=$((failures + 1))
}

# What the run commands started: ended on the way out, whatever happened.
cleanup() {
  set +e
  WINEPREFIX=$prefix wineserver -k >/dev/null 2>&1
  ql_stop_display
}
trap cleanup EXIT

# A display of the test's own: no other test's windows or keys on it, and
# the sessions below are the only ones it has seen.
unset DISPLAY
ql_start_display
ql_prepare_prefix "$prefix" "$from"
rm -rf "$prefix.session"

# Counted in time, not in turns: a turn is slow on a loaded machine.
now_ms() { echo $((${EPOCHREALTIME/[.,]/} / 1000)); }

# What the probe reads of the running Quillory (one line; empty when it
# could not run).
probe() {
  wine "$probe" </dev/null 2>/dev/null | tr -d '\r' || true
}

# Waits (at most $1 ms) until the probe's line matches the extended regular
# expression $2; the last line read is in $seen.
seen=""
probe_until() {  # ms, regex
  local end=$(($(now_ms) + $1))
  while :; do
    seen=$(probe)
    [[ $seen =~ $2 ]] && return 0
    (($(now_ms) < end)) || return 1
    sleep 0.2
  done
}

# Where the X display's keyboard focus is, told for a failure.
x_focus() {
  local id
  id=$(xdotool getwindowfocus 2>/dev/null) || { echo "no window (keys go nowhere)"; return; }
  echo "$id ($(xdotool getwindowname "$id" 2>/dev/null || echo "no name"))"
}

# Starts Quillory as the run command does (scripts/run.sh, without the
# build): it begins a session in the prefix (a new one when none runs),
# boots its server, registers the browser stand-in and installs the sample
# catalog when needed. Its exit status goes to NAME.status, its output to
# NAME.out. With join, a Quillory started by an earlier run command runs,
# and this one joins its session; with shown, another Wine program on this
# display has begun the session, and this run command is its first.
start() {  # name [join|shown]
  local name=$1 how=${2:-} end
  [ -n "$how" ] || rm -f "$prefix.session/display"
  (
    set +e
    (
      set -e
      ql_session_begin "$prefix"
      trap ql_session_end EXIT
      ql_session_boot
      ql_standin_registered "$standin" || wine "$standin" /register </dev/null >/dev/null 2>&1 || true
      if ! ql_catalog_checked "$mkcatalog"; then
        told=$(wine "$mkcatalog" --install </dev/null)
        ql_catalog_check_done "$mkcatalog" "$told"
      fi
      ql_session_run "$quillory" </dev/null
    ) >"$runs/$name.out" 2>&1
    echo $? >"$runs/$name.status"
  ) &
  # The probe is a Wine program too, and the first one started in the
  # prefix would begin a session of its own, with no run command: it waits
  # until the run command has begun this one. One that joins a session
  # whose program runs has nothing to wait for.
  [ "$how" != join ] || return 0
  end=$(($(now_ms) + 30000))
  while [ ! -f "$prefix.session/display" ] && [ ! -f "$runs/$name.status" ] && (($(now_ms) < end)); do
    sleep 0.1
  done
}

# Waits (at most $2 ms) until run NAME has ended; prints its status, or
# "still running".
ended() {  # name, ms
  local end=$(($(now_ms) + $2))
  while [ ! -f "$runs/$1.status" ] && (($(now_ms) < end)); do
    sleep 0.1
  done
  cat "$runs/$1.status" 2>/dev/null || echo "still running"
}

# Waits until no Wine server runs for the prefix: its session has ended.
session_ended() {
  local end=$(($(now_ms) + 60000))
  while [ -n "$(ql_server_pid "$prefix")" ]; do
    if (($(now_ms) >= end)); then
      fail "the Wine server of an ended session did not end; Windows programs running:" \
        "$(pgrep -af '[.]exe' | tr '\n' ';')"
      WINEPREFIX=$prefix wineserver -k >/dev/null 2>&1 || true
      return 1
    fi
    sleep 0.2
  done
}

# The window, up: in front, its first level listed with the first row
# selected, the tree with the keyboard and the start page in the pane.
ready='front=main rows=[1-9][0-9]* selected=0 open=0 about=0 focus=SysTreeView32 page=1'

echo "== an earlier session on the display, ended"
start earlier
if probe_until 60000 "$ready"; then
  xdotool key alt+F4
  got=$(ended earlier 20000)
  if [ "$got" != 0 ]; then
    # Not this test's question: the new session below is. Ended from here.
    echo "the earlier session's Quillory ended with $got; it is ended from here"
    WINEPREFIX=$prefix wineserver -k >/dev/null 2>&1 || true
    ended earlier 20000 >/dev/null
  fi
else
  fail "the earlier session's Quillory did not come up: $seen"
  cat "$runs/earlier.out"
  WINEPREFIX=$prefix wineserver -k >/dev/null 2>&1 || true
fi
session_ended || true

echo "== Quillory in a new session takes the keys"
start new
if probe_until 60000 "$ready"; then
  xdotool key Down
  probe_until 5000 'selected=1 ' ||
    fail "Down did not reach the tree (Wine says: $seen); the X keyboard focus is on $(x_focus)"
  xdotool key alt+F4
  got=$(ended new 20000)
  [ "$got" = 0 ] || fail "Alt+F4 did not close Quillory: it ended with $got (Wine says: $(probe));" \
    "the X keyboard focus is on $(x_focus)"
else
  fail "Quillory did not come up in the new session: $seen"
fi
if [ "$(ended new 0)" = "still running" ]; then
  WINEPREFIX=$prefix wineserver -k >/dev/null 2>&1 || true
  ended new 20000 >/dev/null
fi
[ "$failures" = 0 ] || cat "$runs/new.out"

echo "== Quillory in a new session that another Wine program opened takes the keys"
# The session above has ended, and with it the display's keyboard focus is
# on no window. Another Wine program, with no window, begins the next
# session (its Wine server and desktop) before the run command starts
# Quillory. Wine's desktop window is not shown on the X display while
# Quillory opens (unmapped here, which leaves Quillory's windows inside it
# unviewable): the display refuses Wine's focus requests for Quillory's
# window, and Quillory, active and focused for Windows, gets the keys only
# through the focus the display was left with.
had=$failures
session_ended || true
(ql_use_prefix "$prefix" && exec wine cmd /c "ping -n 120 127.0.0.1 >nul" </dev/null >/dev/null 2>&1) &
other=$!
desktop=""
end=$(($(now_ms) + 30000))
while [ -z "$desktop" ] && (($(now_ms) < end)); do
  desktop=$(xdotool search --name '^Default - Wine desktop$' 2>/dev/null | head -1) || true
  [ -n "$desktop" ] || sleep 0.1
done
if [ -z "$desktop" ]; then
  fail "the other Wine program's session showed no Wine desktop window"
else
  timeout 10 xdotool windowunmap --sync "$desktop" || fail "Wine's desktop window was not unmapped"
  start opened shown
  probe_until 60000 "$ready" || fail "Quillory did not come up in the session the other program opened: $seen"
  timeout 10 xdotool windowmap --sync "$desktop" || fail "Wine's desktop window was not mapped again"
  if [ "$failures" = "$had" ]; then
    xdotool key Right
    probe_until 5000 'open=1 ' ||
      fail "Right did not reach the tree in the session another program opened (Wine says: $seen);" \
        "the X keyboard focus is on $(x_focus)"
    xdotool key alt+F4
    got=$(ended opened 20000)
    [ "$got" = 0 ] || fail "Alt+F4 did not close Quillory in the session another program opened: it ended with $got;" \
      "the X keyboard focus is on $(x_focus)"
  fi
fi
kill "$other" 2>/dev/null || true
wait "$other" 2>/dev/null || true
WINEPREFIX=$prefix wineserver -k >/dev/null 2>&1 || true
ended opened 20000 >/dev/null
session_ended || true
[ "$failures" = "$had" ] || cat "$runs/opened.out" 2>/dev/null

# Ends run NAME's Quillory from outside when it still runs.
end_left() {  # name
  if [ "$(ended "$1" 0)" = "still running" ]; then
    wine taskkill /f /im quillory.exe </dev/null >/dev/null 2>&1 || true
    ended "$1" 20000 >/dev/null
  fi
}

echo "== the About dialog takes the keys again after a second Quillory in front of it closed"
had=$failures
start first
if probe_until 60000 "$ready"; then
  xdotool key ctrl+a
  if probe_until 10000 'front=about .*about=1 '; then
    # The second run command joins the first one's session.
    start second join
    if probe_until 60000 "${ready/about=0/about=1}"; then
      xdotool key alt+F4
      got=$(ended second 20000)
      [ "$got" = 0 ] || fail "Alt+F4 did not close the second Quillory: it ended with $got;" \
        "the X keyboard focus is on $(x_focus)"
      if probe_until 10000 'front=about '; then
        xdotool key Escape
        probe_until 5000 'about=0 ' ||
          fail "Escape did not reach the About dialog (Wine says: $seen); the X keyboard focus is on $(x_focus)"
      else
        fail "the About dialog did not come to the front again: $seen"
      fi
    else
      fail "the second Quillory did not come up: $seen"
    fi
    end_left second
  else
    fail "Ctrl+A did not open the About dialog: $seen; the X keyboard focus is on $(x_focus)"
  fi
  xdotool key alt+F4
  got=$(ended first 20000)
  [ "$got" = 0 ] || fail "Alt+F4 did not close the first Quillory: it ended with $got (Wine says: $(probe))"
else
  fail "the first Quillory did not come up: $seen"
fi
end_left first
[ "$failures" = "$had" ] || cat "$runs/first.out" "$runs/second.out" 2>/dev/null

if [ "$failures" -gt 0 ]; then
  echo "$failures failures"
  exit 1
fi
echo "Quillory in a new Wine session took the X display's keys"
