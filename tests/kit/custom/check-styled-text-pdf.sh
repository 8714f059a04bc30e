#!/bin/sh
# Waits for the spooler's PDF of the styled text job $1, then checks that it
# has at least $2 pages and that its first page is not blank. Every PDF whose
# name starts with $1 is removed afterwards (the tests' other jobs too).
set -eu
job=$1
min_pages=$2
dir=${QL_PDF_DIR:-$HOME/PDF}
for i in $(seq 1 60); do
  # Only a file written in the last two minutes: an older one is not this run's.
  pdf=$(find "$dir" -maxdepth 1 -name "${job}_*.pdf" -mmin -2 2>/dev/null | head -n 1 || true)
  [ -n "$pdf" ] && [ -s "$pdf" ] && break
  sleep 0.5
done
if [ -z "${pdf:-}" ]; then
  echo "no PDF for job $job in $dir" >&2
  exit 1
fi
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
pages=$(pdfinfo "$pdf" | awk '/^Pages:/ { print $2 }')
pdftoppm -r 20 -f 1 -l 1 -gray "$pdf" "$out/page"
page=$(ls "$out"/page*.pgm | head -n 1)
# Lines of text pull the mean grey level of a white page below 1.
mean=$(convert "$page" -format '%[fx:mean]' info:)
echo "$pdf: $pages pages, first page mean $mean"
find "$dir" -maxdepth 1 -name "$job*.pdf" -delete 2>/dev/null || true
[ "$pages" -ge "$min_pages" ] && awk -v m="$mean" 'BEGIN { exit !(m < 0.999) }'
