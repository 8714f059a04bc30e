# Sourced by the PDF checks. ql_job_pdf JOBFILE sets `pdf` to the spooler's
# PDF of the job named in JOBFILE (written by the print test, see
# tests/support/PrintJob.h), waiting up to 30 s for it; it fails when no job
# was recorded or no PDF came. The job file is used once, so a second check
# without a new print fails.
ql_job_pdf() {
  jobfile=$1
  dir=${QL_PDF_DIR:-$HOME/PDF}
  if [ ! -s "$jobfile" ]; then
    echo "no print job recorded in $jobfile: the print test did not start one" >&2
    return 1
  fi
  job=$(cat "$jobfile")
  rm -f "$jobfile"
  # The spooler names the file after the job, then its own job number.
  pdf=
  for i in $(seq 1 60); do
    pdf=$(find "$dir" -maxdepth 1 -name "${job}_*.pdf" 2>/dev/null | head -n 1 || true)
    [ -n "$pdf" ] && [ -s "$pdf" ] && return 0
    sleep 0.5
  done
  echo "no PDF for job $job in $dir" >&2
  return 1
}
