#!/usr/bin/env bash
# Times the run command until Quillory's window shows: runs scripts/run.sh on
# a private display of its own, waits (QL_TIME_RUN_LIMIT seconds at most,
# default an hour: a first build on two busy cores takes that long) until
# Quillory's main window is on it, prints the
# seconds that took and the processor time the run command had used by then
# (its own and its finished children's: the build's compilers and linkers,
# not Wine's server),
# and closes the window with Alt+F4, as a user would.
#
#   scripts/time-run.sh [program arguments...]
#
# The run command's own settings apply (QL_BUILD, QL_CACHE, QL_JOBS, QL_PREFIX).
# For a first run from a clean clone, point QL_BUILD and QL_CACHE at empty
# folders; for a run on two cores, start it with `taskset -c 0,1` and
# QL_JOBS=2. The figures end the output, one line each:
#   window: SECONDS s    processor: SECONDS s    status: EXIT-STATUS
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=wine-env.sh
. "$root/scripts/wine-env.sh"

out=$(mktemp -d)
runner=""
finish() {
  if [ -n "$runner" ] && kill -0 "$runner" 2>/dev/null; then
    # The whole group: the build's compilers too, not the run command alone.
    kill -- "-$runner" 2>/dev/null || true
    wait "$runner" 2>/dev/null || true
  fi
  ql_stop_display
  rm -rf "$out"
}
trap finish EXIT
ql_start_display

start=$(date +%s.%N)
# In a process group of its own, so that giving up ends its build as well.
setsid bash "$root/scripts/run.sh" "$@" >"$out/log" 2>&1 &
runner=$!

# The main window's title starts with the program's title; it counts once X
# says it can be seen.
window=""
limit=$(( $(date +%s) + ${QL_TIME_RUN_LIMIT:-3600} ))
while [ -z "$window" ] && kill -0 "$runner" 2>/dev/null && [ "$(date +%s)" -lt "$limit" ]; do
  for id in $(xwininfo -root -tree 2>/dev/null | awk '/"Best Quillory/ { print $1 }'); do
    if xwininfo -id "$id" 2>/dev/null | grep -q 'Map State: IsViewable'; then
      window=$id
    fi
  done
  [ -n "$window" ] || sleep 0.05
done
shown=$(date +%s.%N)
# The run command's own time and that of the children it has waited for
# (the configure and the build) (fields 14 to 17 of its stat, in ticks).
cpu=$(awk -v hz="$(getconf CLK_TCK)" '{ sub(/.*\) /, ""); printf "%.1f", ($12 + $13 + $14 + $15) / hz }' \
  "/proc/$runner/stat" 2>/dev/null || echo "?")
cat "$out/log"
if [ -z "$window" ]; then
  echo "time-run: Quillory's window never showed" >&2
  exit 1
fi

# Alt+F4 to Wine's desktop window reaches the active window, Quillory's.
desktop=$(xdotool search --name 'Wine desktop' | head -n 1)
xdotool windowfocus --sync "$desktop" key alt+F4
status=0
wait "$runner" || status=$?
runner=""
printf 'window: %.1f s    processor: %s s    status: %s\n' "$(echo "$shown - $start" | bc)" "$cpu" "$status"
