#!/usr/bin/env bash
# Builds the Windows configuration and runs Quillory under Wine on the current
# X display (or a private Xvfb when there is none), and ends with Quillory's
# exit status. Several run commands may run at once: they share the Wine
# prefix and the first one's display, and each ends only its own Quillory
# (and the first one its private display, once no other Quillory uses it).
#
#   QL_RUN_PICTURE          where the picture of a private display goes
#                           (default build/quillory-run.png)
#   QL_RUN_PICTURE_SECONDS  how often it is written (default 5)
#   QL_RUN_TREE             the tree under QL_BUILD to build and run:
#                           windows-release (default, the optimised program)
#                           or windows (the checked one the test command
#                           builds; its test runs that one, already built)
set -euo pipefail

# The program under Wine needs the Windows libraries only.
ql_setup_part=windows
# shellcheck source=build-env.sh
. "$(dirname "$0")/build-env.sh"

# shellcheck source=wine-env.sh
. "$root/scripts/wine-env.sh"
shooter=""
stop() {
  if [ -n "$shooter" ]; then
    kill "$shooter" 2>/dev/null || true
    wait "$shooter" 2>/dev/null || true
  fi
  ql_session_end
}
trap stop EXIT
# The session (its display and prefix) first, so that the Wine server boots
# while the build is checked: a new server's first program waits for the
# server's own services to start, seconds on a loaded machine.
ql_session_begin "${QL_PREFIX:-$build/windows/run-prefix}"
ql_session_boot
if [ "$ql_session_private_display" = 1 ]; then
  # Nobody sees that display: a picture of Wine's desktop (the 1024 by 768
  # top left corner of it) is written every few seconds instead.
  shot="${QL_RUN_PICTURE:-$build/quillory-run.png}"
  every="${QL_RUN_PICTURE_SECONDS:-5}"
  echo "no X display: Quillory runs on a private display ($DISPLAY) that no one sees;"
  echo "a picture of its window is written to $shot every $every seconds while it runs"
  (
    while sleep "$every"; do
      import -window root -display "$DISPLAY" -crop 1024x768+0+0 +repage "$shot.part.png" 2>/dev/null &&
        mv -f "$shot.part.png" "$shot"
    done
  ) &
  shooter=$!
fi

# The user gets the optimised program: the Release tree (the benchmarks' own).
# The test command builds the checked tree, build/windows, whose library
# assertions and trapping undefined-behaviour checks cost a key in the styled
# text three times its time.
case ${QL_RUN_TREE:-windows-release} in
  windows-release)
    tree="$build/windows-release"
    ql_configure "$tree" windows -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-mingw64.cmake" \
      -DCMAKE_BUILD_TYPE=Release
    ;;
  windows)
    tree="$build/windows"
    ql_configure "$tree" windows -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-mingw64.cmake"
    ;;
  *)
    echo "QL_RUN_TREE must be windows-release or windows, not ${QL_RUN_TREE}" >&2
    exit 2
    ;;
esac
# Only what this command runs: the program, the browser stand-in and the
# catalog tool. The tests and benchmarks are the test command's to build.
# Ninja itself: the tree is a Ninja one (ql_configure), and a cmake process
# in front of it costs a tenth of a second more.
ninja -C "$tree" -j "$jobs" quillory ie_standin mkcatalog

# Wine's Internet Explorer has no HTML engine; our stand-in answers for it in
# this prefix (never on Windows, where the real one is used). Registered
# unless the prefix names this build's stand-in already.
standin="$tree/tools/ie-standin/ie-standin.exe"
if [ -f "$standin" ] && ! ql_standin_registered "$standin"; then
  wine "$standin" /register </dev/null >/dev/null 2>&1 || true
fi

# A first start needs a catalog: install the sample one when none is there.
# A catalog the tool will not replace (damaged, or held by another program)
# stays as it is, and Quillory starts on it all the same: it says in its
# status line what is wrong with it. The tool is not run again while the
# catalog it last found in place is unchanged.
mkcatalog="$tree/tools/mkcatalog/mkcatalog.exe"
if [ -f "$mkcatalog" ] && ! ql_catalog_checked "$mkcatalog"; then
  if told=$(wine "$mkcatalog" --install </dev/null); then
    echo "$told"
    ql_catalog_check_done "$mkcatalog" "$told"
  else
    echo "no sample catalog was installed (see above); Quillory starts and tells what it finds"
  fi
fi

ql_session_run "$tree/src/ql/quillory.exe" "$@"
