#!/usr/bin/env bash
# Runs the model tests (random operations checked against a plain model) for
# longer than CI does, on seeds CI never runs: each test program gets about
# the given number of seconds, starting at a seed of its own.
#
#   scripts/model.sh [seconds-per-program] [first-seed]
#
# Defaults: 120 seconds; the first seed from the clock. A failure prints its
# seed and steps; run the program again with QL_MODEL_SEED=<seed> to replay
# it (under Wine: build/windows/wine-run.sh <program.exe>).
#
# Programs: the SQLite round trips (native, with the sanitizers, and under
# Wine), the text layout, tree, table tree and styled text (under Wine).
set -euo pipefail
seconds=${1:-120}
first=${2:-$(( $(date +%s) % 1000000 * 1000 ))}

# shellcheck source=build-env.sh
. "$(dirname "$0")/build-env.sh"

native=(vexa_database_sqlite_tests)
windows=(vexa_database_sqlite_tests graphics_text_layout_model_tests widgets_tree_model_tests
         custom_table_tree_model_tests custom_styled_text_model_tests)

ql_configure "$build/native" native -DQL_SANITIZE=ON
cmake --build "$build/native" -j "$jobs" --target "${native[@]}"
ql_configure "$build/windows" windows -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-mingw64.cmake"
cmake --build "$build/windows" -j "$jobs" --target "${windows[@]}"

export QL_MODEL_SECONDS=$seconds QL_MODEL_SEEDS=1000000000 QL_MODEL_FIRST=$first
echo "== seeds from $first, about ${seconds}s per program"
status=0
filter=--gtest_filter='*Model*'
for t in "${native[@]}"; do
  echo "== $t (native)"
  "$(find "$build/native/tests" -name "$t" -type f -print -quit)" "$filter" || status=1
done

# shellcheck source=wine-env.sh
. "$root/scripts/wine-env.sh"
trap ql_stop_wine EXIT
ql_start_display
ql_prepare_prefix "$build/windows/wineprefix"
ql_start_wineserver
for t in "${windows[@]}"; do
  echo "== $t (Wine)"
  "$build/windows/wine-run.sh" "$(find "$build/windows/tests" -name "$t.exe" -type f -print -quit)" "$filter" \
    </dev/null || status=1
done
[ $status -eq 0 ] && echo "== no model test failed" || echo "== model tests FAILED"
exit $status
