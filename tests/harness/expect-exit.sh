#!/bin/sh
# expect-exit.sh CODE TEXT COMMAND [ARG...]
# Runs COMMAND and passes only when it ended with exit code CODE after
# printing TEXT (on standard output or error). Any other ending fails, so a
# program that never started (Wine failing to start, a missing library)
# cannot pass for one that crashed or hung as intended.
set -u
code=$1
text=$2
shift 2
out=$(mktemp)
trap 'rm -f "$out"' EXIT
"$@" >"$out" 2>&1
rc=$?
cat "$out"
if [ "$rc" -ne "$code" ]; then
  echo "expected exit code $code, got $rc" >&2
  exit 1
fi
if ! grep -qF -- "$text" "$out"; then
  echo "exit code $rc, but the program never printed \"$text\": it did not run as intended" >&2
  exit 1
fi
echo "exit code $rc as expected"
