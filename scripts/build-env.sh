# Settings shared by the build commands (test.sh, run.sh). Sourced; sets
# root, build, jobs and cache, prepares ccache, runs the set-up (the part
# ql_setup_part names, see setup.sh; default all), and defines
# ql_configure DIR DEPS [cmake args...].
#
#   QL_BUILD   build root (default: build/ in the work tree)
#   QL_JOBS    parallel jobs (default: number of cores)
#   QL_CACHE   dependency and compiler cache (default: ~/.cache/quillory)
#   QL_DEBUG_INFO  debug information of the trees (full, lines, none; default
#              none for Windows, lines for native)

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${QL_BUILD:-$root/build}
jobs=${QL_JOBS:-$(nproc)}
cache=${QL_CACHE:-$HOME/.cache/quillory}
export CCACHE_DIR=${CCACHE_DIR:-$cache/ccache}
# Paths inside the tree are hashed relative to it, so a fresh clone (as CI
# makes) reuses what an earlier build compiled.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$root}
export CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-true}
# A miss costs the compile alone: the key comes from the compiler's own list
# of included files (-MD), not from a preprocessor run of its own first
# (which adds about 15% to every compile of an empty cache).
export CCACHE_DEPEND=${CCACHE_DEPEND:-true}

# The set-up runs unless it last succeeded with the inputs it has now.
# shellcheck source=setup-stamp.sh
. "$root/scripts/setup-stamp.sh"
ql_setup_file="$build/.setup-${ql_setup_part:-all}"
if ! ql_setup_current "$ql_setup_file" "${ql_setup_part:-all}" "$root" "$cache"; then
  ql_setup_taken=$(ql_setup_stamp "${ql_setup_part:-all}" "$root" "$cache")
  "$root/scripts/setup.sh" "${ql_setup_part:-all}" || exit
  ql_setup_done "$ql_setup_file" "$ql_setup_taken"
fi

# Configures build tree DIR, unless it was configured with these settings
# already: the build's own first step configures again when a CMakeLists.txt
# or a folder's list of them changed, so only a new tree or new settings
# need this (a configure costs seconds).
#
# Debug information (QL_DEBUG_INFO, see cmake/Quillory.cmake): the commands
# only run what they build, and nothing reads debug information but a
# debugger, so the Windows trees carry none and the native ones line tables
# only, for the file and line in the sanitizers' reports. Set QL_DEBUG_INFO=full
# to debug.
ql_configure() {  # dir, deps name (native|windows), extra cmake args...
  local dir=$1 deps=$2; shift 2
  local debug=none
  [ "$deps" = windows ] || debug=lines
  local settings=(-DQL_DEPS_DIR="$cache/deps/$deps" -DQL_DEBUG_INFO="${QL_DEBUG_INFO:-$debug}" "$@")
  ql_configured "$dir" "${settings[@]}" && return 0
  cmake -S "$root" -B "$dir" -G Ninja "${settings[@]}" >/dev/null
}

# Whether tree DIR holds a build of this source tree whose cache has every
# -DNAME=VALUE given. One pass over the cache (a process costs a tenth of a
# second on a loaded machine, and this runs before every start).
ql_configured() {  # dir, -DNAME=VALUE...
  local dir=$1 arg name; shift
  local cache_file="$dir/CMakeCache.txt" wanted=()
  [ -f "$dir/build.ninja" ] && [ -f "$cache_file" ] || return 1
  for arg in "$@"; do
    case $arg in
      -D*=*) name=${arg#-D}; name=${name%%=*}; wanted+=("${name%%:*}=${arg#*=}") ;;
      *) return 1 ;;
    esac
  done
  # Each NAME:TYPE=VALUE line the cache must hold, by name.
  awk 'BEGIN {
         for (i = 2; i < ARGC; i++) {
           j = index(ARGV[i], "="); name = substr(ARGV[i], 1, j - 1); value = substr(ARGV[i], j + 1)
           if (!(name in want)) n++
           else if (want[name] != value) clash = 1  # no cache holds both
           want[name] = value
         }
         ARGC = 2
       }
       { i = index($0, "="); key = substr($0, 1, i - 1); sub(/:.*/, "", key) }
       i > 0 && (key in want) && !(key in seen) && substr($0, i + 1) == want[key] { seen[key] = 1; found++ }
       END { exit clash || found != n }' "$cache_file" \
    "CMAKE_HOME_DIRECTORY=$root" "CMAKE_GENERATOR=Ninja" "${wanted[@]}"
}

