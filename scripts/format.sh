#!/usr/bin/env bash
# Lays out the C++ sources (.h, .hpp, .cpp, .inc) as .clang-format says, with
# the clang-format version the tree was formatted with: another version lays
# some constructs out differently, so its check would fail on files nobody
# changed.
#
#   scripts/format.sh            the files changed since the branch left main
#                                (committed or not) and new files
#   scripts/format.sh --all      every file of the tree
#   scripts/format.sh FILE...    those files
#   scripts/format.sh --check    changes nothing: names every file whose
#                                layout differs and fails (the test command
#                                runs it; scripts/check-format.sh)
#
# After a merge, `scripts/format.sh --all` and a commit make the check pass.
# Tables laid out by hand or by a generator keep their layout between
# `// clang-format off` and `// clang-format on`.
#
#   QL_JOBS   parallel clang-format runs (default: number of cores)
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
jobs=${QL_JOBS:-$(nproc)}
version=14

# clang-format-14, or a clang-format that is version 14.
tool=""
for candidate in "clang-format-$version" clang-format; do
  if command -v "$candidate" >/dev/null &&
     "$candidate" --version | grep -q "clang-format version $version\."; then
    tool=$(command -v "$candidate")
    break
  fi
done
if [ -z "$tool" ]; then
  echo "format: clang-format $version is not installed (scripts/setup.sh installs clang-format-$version)" >&2
  exit 2
fi

cd "$root"
sources() {  # the tree's C++ sources: tracked and new files, never the build trees
  if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git ls-files --cached --others --exclude-standard -- '*.h' '*.hpp' '*.cpp' '*.inc'
  else
    find src tests tools cmake -type f \( -name '*.h' -o -name '*.hpp' -o -name '*.cpp' -o -name '*.inc' \)
  fi
}
changed() {  # sources changed since the branch left main, and new ones
  local base
  if ! base=$(git merge-base main HEAD 2>/dev/null); then
    echo "format: no branch main to compare with; name the files or use --all" >&2
    exit 2
  fi
  { git diff --name-only "$base" -- '*.h' '*.hpp' '*.cpp' '*.inc'
    git ls-files --others --exclude-standard -- '*.h' '*.hpp' '*.cpp' '*.inc'; } | sort -u
}

mode=format
files=()
case ${1:-} in
  --check) mode=check; mapfile -t files < <(sources) ;;
  --all) mapfile -t files < <(sources) ;;
  -h | --help) sed -n '2,19p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
  -*) echo "format: unknown option $1 (see --help)" >&2; exit 2 ;;
  "") mapfile -t files < <(changed) ;;
  *) files=("$@") ;;
esac
# Files listed but deleted in the work tree have nothing to format.
existing=()
for f in "${files[@]}"; do
  [ -f "$f" ] && existing+=("$f")
done
if [ ${#existing[@]} -eq 0 ]; then
  echo "format: no files"
  exit 0
fi

if [ "$mode" = format ]; then
  printf '%s\0' "${existing[@]}" | xargs -0 -n 50 -P "$jobs" "$tool" -i
  echo "format: ${#existing[@]} files laid out with clang-format $version"
  exit 0
fi

# A difference is reported as FILE:LINE:COLUMN: error: ... once per place;
# each file is named once. Any other failure of clang-format fails the check
# with its own words.
report=$(mktemp)
trap 'rm -f "$report"' EXIT
rc=0
printf '%s\0' "${existing[@]}" | xargs -0 -n 50 -P "$jobs" "$tool" --dry-run -Werror 2>"$report" >/dev/null || rc=$?
differ=$(sed -n 's/^\([^:]*\):[0-9]*:[0-9]*: error: code should be clang-formatted.*/\1/p' "$report" | sort -u)
if [ -n "$differ" ]; then
  echo "format: these files differ from the layout clang-format $version gives them:"
  while read -r f; do echo "  $f"; done <<<"$differ"
  echo "format: scripts/format.sh FILE... (or --all) lays them out"
  exit 1
fi
if [ "$rc" -ne 0 ]; then
  cat "$report" >&2
  echo "format: clang-format failed (exit $rc)" >&2
  exit 1
fi
echo "format: ${#existing[@]} files keep the layout"
