#!/bin/sh
# Waits for the spooler's PDF of job $1 (the newest one, written after the
# print test started), renders its first page with pdftoppm and checks that
# it is not blank.
set -eu
job=$1
# Optional: the fewest pages, and the mean grey level the first page stays below
# (0.97 suits a black square; a page of text stays just below white).
min_pages=${2:-1}
max_mean=${3:-0.97}
dir=${QL_PDF_DIR:-$HOME/PDF}
for i in $(seq 1 60); do
  # Only a file written in the last two minutes: an older one is not this run's.
  pdf=$(find "$dir" -maxdepth 1 -name "$job*.pdf" -mmin -2 2>/dev/null | head -n 1 || true)
  [ -n "$pdf" ] && [ -s "$pdf" ] && break
  sleep 0.5
done
if [ -z "${pdf:-}" ]; then
  echo "no PDF for job $job in $dir" >&2
  exit 1
fi
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
pdftoppm -r 20 -f 1 -l 1 -gray "$pdf" "$out/page"
page=$(ls "$out"/page*.pgm | head -n 1)
# The mean grey level of the page: a black square on white pulls it down.
mean=$(convert "$page" -format '%[fx:mean]' info:)
pages=$(pdfinfo "$pdf" | awk '/^Pages:/ { print $2 }')
echo "page $pdf: mean $mean, $pages pages"
[ "$pages" -ge "$min_pages" ]
awk -v m="$mean" -v max="$max_mean" 'BEGIN { exit !(m < max && m > 0.2) }'
rm -f "$pdf"
