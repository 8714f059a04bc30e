#!/usr/bin/env bash
# Fuzzes the catalog reader: spoilt copies of the sample catalog (bytes
# changed, pages copied over other pages, the file cut short), each read by
# tools/fuzz-catalog's reader as the window reads a catalog, under a time
# limit and a memory limit (ulimit -v) of its own. Every case must end
# within them: read whole, refused as damaged, or not opened. The reader is
# built natively without sanitizers, in build/fuzz-catalog, so that the
# memory limit can be set; failing cases are kept in
# build/fuzz-catalog/run/failures/ (add each as a test before fixing it).
#
#   scripts/fuzz-catalog.sh [cases [seed]]      (default: 3000 cases, seed 1)
#
# QL_FUZZ_SECONDS and QL_FUZZ_MEGABYTES set the limits of a case (default 10
# seconds, 512 MB); QL_JOBS the cases run at once (default 3).
set -euo pipefail
ql_setup_part=all
. "$(cd "$(dirname "$0")" && pwd)/build-env.sh"
tree=$build/fuzz-catalog
ql_configure "$tree" native -DCMAKE_BUILD_TYPE=Release -DQL_SANITIZE=OFF
cmake --build "$tree" -j "${QL_JOBS:-3}" --target fuzz-catalog mkcatalog
python3 "$root/tools/fuzz-catalog/fuzz.py" --reader "$tree/tools/fuzz-catalog/fuzz-catalog" \
  --mkcatalog "$tree/tools/mkcatalog/mkcatalog" --out "$tree/run" --cases "${1:-3000}" --seed "${2:-1}" \
  --jobs "${QL_JOBS:-3}" --seconds "${QL_FUZZ_SECONDS:-10}" --megabytes "${QL_FUZZ_MEGABYTES:-512}"
