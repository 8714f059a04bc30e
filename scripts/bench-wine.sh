#!/usr/bin/env bash
# Runs one of the Windows benchmarks under Wine in an optimised build, with
# the test display, the Wine server and the benchmark itself pinned to the
# same cores. A user's machine shares its cores between the three: pinning the
# program alone lets Xvfb and the Wine server run beside it on other cores and
# flatters every step that draws or talks to the server.
#
#   scripts/bench-wine.sh TOOL [args...]   e.g. bench-window, bench-tree,
#                                          bench-viewer, bench-table,
#                                          bench-styledtext
#
#   QL_BENCH_CORES  the cores all three share (default 6,7)
#   QL_BENCH_RUNS   how many times the tool runs, each on a fresh display and
#                   Wine server (default 1)
#
# The build tree is build/windows-release (Release, its own Wine prefix, the
# browser stand-in registered in it). Output goes to standard output.
set -euo pipefail
[ $# -ge 1 ] || { echo "usage: $0 TOOL [args...]" >&2; exit 2; }
tool=$1; shift

# The program under Wine needs the Windows libraries only.
ql_setup_part=windows
# shellcheck source=build-env.sh
. "$(dirname "$0")/build-env.sh"
dir="$build/windows-release"
ql_configure "$dir" windows -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-mingw64.cmake" \
  -DCMAKE_BUILD_TYPE=Release
cmake --build "$dir" --target "$tool" ie_standin -j "$jobs" >/dev/null || { echo "the build failed: run cmake --build $dir --target $tool to see why" >&2; exit 1; }

exe=$(find "$dir/tools" -name "$tool.exe" -print -quit)
[ -n "$exe" ] || { echo "no $tool.exe in $dir/tools" >&2; exit 1; }
cores=${QL_BENCH_CORES:-6,7}
runs=${QL_BENCH_RUNS:-1}

# Everything the pinned shell starts inherits its affinity: Xvfb, the Wine
# server, Wine's desktop process, the stand-in and the benchmark.
for run in $(seq 1 "$runs"); do
  [ "$runs" = 1 ] || echo "== run $run of $runs (pinned to cores $cores)"
  taskset -c "$cores" bash -c '
    set -euo pipefail
    . "$1/scripts/wine-env.sh"
    trap ql_stop_wine EXIT
    ql_start_display
    ql_prepare_prefix "$2/bench-prefix"
    ql_start_wineserver
    wine "$2/tools/ie-standin/ie-standin.exe" /register </dev/null >/dev/null 2>&1
    exe=$3
    shift 3
    wine "$exe" "$@" </dev/null
  ' bench "$root" "$dir" "$exe" "$@"
done
