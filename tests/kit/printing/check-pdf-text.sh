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
. "$(dirname "$0")/pdf-job.sh"
ql_job_pdf "$jobfile"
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
