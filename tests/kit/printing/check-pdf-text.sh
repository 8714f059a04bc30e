#!/bin/sh
# check-pdf-text.sh JOBFILE PAGES [+TEXT|-TEXT ...]
# Waits for the spooler's PDF of the job named in JOBFILE (written by the
# print test, see tests/support/PrintJob.h), checks that it has exactly PAGES
# pages, and that its text holds every "+TEXT" and none of the "-TEXT"
# arguments that follow. The job file is used once and the PDF removed after,
# so a second check without a new print fails.
set -eu
jobfile=$1
pages_wanted=$2
shift 2
dir=${QL_PDF_DIR:-$HOME/PDF}
if [ ! -s "$jobfile" ]; then
  echo "no print job recorded in $jobfile: the print test did not start one" >&2
  exit 1
fi
job=$(cat "$jobfile")
rm -f "$jobfile"
# The spooler names the file after the job, then its own job number.
pdf=
for i in $(seq 1 60); do
  pdf=$(find "$dir" -maxdepth 1 -name "${job}_*.pdf" 2>/dev/null | head -n 1 || true)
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
