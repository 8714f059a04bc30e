# Settings shared by the build commands (test.sh, run.sh). Sourced; sets
# root, build, jobs and cache, prepares ccache, runs the set-up, and defines
# ql_configure DIR DEPS [cmake args...].
#
#   QL_BUILD   build root (default: build/ in the work tree)
#   QL_JOBS    parallel jobs (default: number of cores)
#   QL_CACHE   dependency and compiler cache (default: ~/.cache/quillory)

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${QL_BUILD:-$root/build}
jobs=${QL_JOBS:-$(nproc)}
cache=${QL_CACHE:-$HOME/.cache/quillory}
export CCACHE_DIR=${CCACHE_DIR:-$cache/ccache}
# Paths inside the tree are hashed relative to it, so a fresh clone (as CI
# makes) reuses what an earlier build compiled.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$root}
export CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-true}

"$root/scripts/setup.sh"

ql_configure() {  # dir, deps name (native|windows), extra cmake args...
  local dir=$1 deps=$2; shift 2
  cmake -S "$root" -B "$dir" -G Ninja -DQL_DEPS_DIR="$cache/deps/$deps" "$@" >/dev/null
}
