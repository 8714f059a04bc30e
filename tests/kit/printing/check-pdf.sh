#!/bin/sh
# check-pdf.sh JOBFILE [MIN_PAGES] [MAX_MEAN]
# Waits for the spooler's PDF of the job named in JOBFILE (written by the
# print test, see tests/support/PrintJob.h), renders its first page with
# pdftoppm and checks that it is not blank. The job file is used once (a
# second check without a new print fails), and a PDF that passed is removed.
set -eu
jobfile=$1
# Optional: the fewest pages, and the mean grey level the first page stays below
# (0.97 suits a black square; a page of text stays just below white).
min_pages=${2:-1}
max_mean=${3:-0.97}
. "$(dirname "$0")/pdf-job.sh"
ql_job_pdf "$jobfile"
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
