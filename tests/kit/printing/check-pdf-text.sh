#!/bin/sh
# Waits for the spooler's PDF of job $1 (written in the last two minutes),
# checks that it has exactly $2 pages, and that its text holds every "+TEXT"
# and none of the "-TEXT" arguments that follow. Removes the PDF after.
set -eu
job=$1
pages_wanted=$2
shift 2
dir=${QL_PDF_DIR:-$HOME/PDF}
pdf=
for i in $(seq 1 60); do
  pdf=$(find "$dir" -maxdepth 1 -name "$job*.pdf" -mmin -2 2>/dev/null | head -n 1 || true)
  [ -n "$pdf" ] && [ -s "$pdf" ] && break
  sleep 0.5
done
if [ -z "$pdf" ]; then
  echo "no PDF for job $job in $dir" >&2
  exit 1
fi
trap 'rm -f "$pdf"' EXIT
pages=$(pdfinfo "$pdf" | awk '/^Pages:/ { print $2 }')
echo "$pdf: $pages pages"
if [ "$pages" != "$pages_wanted" ]; then
  echo "expected $pages_wanted pages" >&2
  exit 1
fi
text=$(pdftotext -layout "$pdf" -)
status=0
for want in "$@"; do
  needle=${want#?}
  case $want in
    +*) printf '%s\n' "$text" | grep -qwF -- "$needle" || { echo "missing: $needle" >&2; status=1; } ;;
    -*) ! printf '%s\n' "$text" | grep -qwF -- "$needle" || { echo "unexpected: $needle" >&2; status=1; } ;;
  esac
done
exit $status
