#!/usr/bin/env bash
# wine-env-test.sh ROOT
# What the run command reads instead of running a program
# (scripts/wine-env.sh, scripts/setup-stamp.sh): whether the catalog tool
# need run again, whether the prefix's browser is the stand-in already,
# whether the prefix was made by this Wine and whether the set-up need run,
# when the desktop holder has taken the desktop, whether a program's end
# came from outside (its session's watcher tells), which displays a shell
# stops and what a prefix's copy shares.
# No Wine is started.
set -euo pipefail
root=$1
# shellcheck source=../../scripts/wine-env.sh
. "$root/scripts/wine-env.sh"
# shellcheck source=../../scripts/setup-stamp.sh
. "$root/scripts/setup-stamp.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export WINEPREFIX=$work/prefix
catalog_dir=$WINEPREFIX/drive_c/users/me/AppData/Roaming/Q
mkdir -p "$catalog_dir"
tool=$work/tools/mkcatalog.exe
mkdir -p "$work/tools"
failures=0
check() {  # name, expected (yes|no), command...
  local name=$1 want=$2 got=no; shift 2
  if "$@"; then got=yes; fi
  [ "$got" = "$want" ] || { echo "FAILED: $name: $got, expected $want"; failures=$((failures + 1)); }
}
# A fresh tool and catalog, as a first install leaves them.
fresh() {
  echo tool >"$tool"
  rm -f "$catalog_dir"/* "$WINEPREFIX/.ql-catalog-checked"
  echo catalog >"$catalog_dir/Quillory"
}
found='a catalog is already installed: C:\users\me\AppData\Roaming\Q\Quillory'

# The tool's answer ends its lines as Windows programs do.
fresh
check "nothing recorded" no ql_catalog_checked "$tool"
ql_catalog_check_done "$tool" "$found"$'\r'
check "found in place, unchanged" yes ql_catalog_checked "$tool"

# Each change to what the tool would judge runs it again.
while IFS='|' read -r name change; do
  fresh
  ql_catalog_check_done "$tool" "$found"
  sleep 0.01
  eval "$change"
  check "$name" no ql_catalog_checked "$tool"
done <<'CASES'
catalog rewritten|echo other >"$catalog_dir/Quillory"
catalog touched|touch "$catalog_dir/Quillory"
catalog replaced by another file|echo catalog >"$catalog_dir/new" && mv "$catalog_dir/new" "$catalog_dir/Quillory"
catalog removed|rm "$catalog_dir/Quillory"
a writer's journal beside it|: >"$catalog_dir/Quillory-journal"
a write-ahead log beside it|: >"$catalog_dir/Quillory-wal"
tool rebuilt|echo tool2 >"$tool"
CASES

fresh
ql_catalog_check_done "$tool" 'sample catalog installed: C:\users\me\AppData\Roaming\Q\Quillory (replaced a file that is no catalog: file is not a database)'
check "installed, with the reason" yes ql_catalog_checked "$tool"
ql_catalog_check_done "$tool" 'a catalog is already installed: D:\elsewhere\Quillory'
check "a catalog on another drive forgets the last finding" no ql_catalog_checked "$tool"

# The stand-in's registration, as the Wine server writes the registry file.
standin="$work/build dir/ie-standin.exe"
mkdir -p "$(dirname "$standin")"
: >"$standin"
command=$(ql_windows_path "$standin" | sed 's/\\/\\\\/g')
key='[Software\\Classes\\CLSID\\{0002DF01-0000-0000-C000-000000000046}\\LocalServer32]'
registry() {  # key line, value line
  printf 'WINE REGISTRY Version 2\n\n[Software\\\\Classes\\\\CLSID\\\\{0002DF01-0000-0000-C000-000000000046}] 1\n@="Internet Explorer(Ver 1.0)"\n\n%s 1797253699\n#time=1dd8bcc3086ffb2\n%s\n\n[Software\\\\Other] 1\n' \
    "$1" "$2" >"$WINEPREFIX/system.reg"
}
check "no registry file" no ql_standin_registered "$standin"
registry "$key" "@=\"\\\"$command\\\"\""
check "this stand-in registered" yes ql_standin_registered "$standin"
registry "$key" '@="\"C:\\Program Files\\Internet Explorer\\iexplore.exe\" -embedding"'
check "Wine's browser registered" no ql_standin_registered "$standin"
registry '[Software\\Classes\\CLSID\\{0002DF01-0000-0000-C000-000000000046}\\InprocServer32]' "@=\"\\\"$command\\\"\""
check "the path under another key" no ql_standin_registered "$standin"

# The prefix's stamp, with stand-ins for Wine's programs that log what they
# were asked; a file's time moves on between steps.
bin=$work/bin
mkdir -p "$bin"
for tool in wine wineboot wineserver; do
  printf '#!/bin/sh\necho "${0##*/} $*" >>"%s/asked"\n[ "$1" != --version ] || cat "%s/version"\n' \
    "$work" "$work" >"$bin/$tool"
  chmod +x "$bin/$tool"
done
PATH=$bin:$PATH
ql_dpkg_status=$work/dpkg-status
prefix=$work/made-prefix
later() { sleep 0.02; }
echo "wine-1" >"$work/version"
: >"$ql_dpkg_status"
later
ql_prepare_prefix "$prefix" 2>/dev/null
check "the made prefix is stamped" yes test "$(cat "$prefix/.ql-stamp")" = "wine-1 setup $ql_prefix_version"
# A prefix stamped as made by Wine 1 after it was installed, and the
# wrappers' log emptied.
made() {
  echo "wine-1" >"$work/version"
  : >"$ql_dpkg_status"
  touch "$bin/wine"
  rm -rf "$prefix"
  mkdir -p "$prefix"
  later
  echo "wine-1 setup $ql_prefix_version" >"$prefix/.ql-stamp"
  : >"$work/asked"
}
# Whether the prefix was made again (its first Windows program run), and
# whether Wine was asked for its version.
remade() { grep -q '^wineboot' "$work/asked"; }
asked() { grep -q '^wine --version' "$work/asked"; }
while IFS='|' read -r name change want_asked want_remade; do
  made
  later
  eval "$change"
  ql_prepare_prefix "$prefix" 2>/dev/null
  check "prefix, $name: Wine asked" "$want_asked" asked
  check "prefix, $name: made again" "$want_remade" remade
done <<'CASES'
nothing changed|:|no|no
another package changed|touch "$ql_dpkg_status"|yes|no
Wine upgraded by a package|touch "$ql_dpkg_status"; echo wine-2 >"$work/version"|yes|yes
Wine replaced by hand|touch "$bin/wine"; echo wine-2 >"$work/version"|yes|yes
made by an older set-up|echo "wine-1 setup 1" >"$prefix/.ql-stamp"|yes|yes
stamp removed|rm "$prefix/.ql-stamp"|yes|yes
prefix removed|rm -rf "$prefix"|yes|yes
CASES
# Once Wine answered as recorded, the stamp answers again.
made
later
touch "$ql_dpkg_status"
ql_prepare_prefix "$prefix"
: >"$work/asked"
ql_prepare_prefix "$prefix"
check "prefix, a package changed and Wine asked once: asked again" no asked

# The set-up's stamp: a set-up of the windows part in a tree and cache of
# their own, with a package database and package sources of their own.
tree=$work/tree
cache=$work/cache
mkdir -p "$tree/scripts" "$tree/cmake/deps/discount" "$cache/deps-1" "$cache/deps-2" "$work/sources.list.d"
echo setup >"$tree/scripts/setup.sh"
echo discount >"$tree/cmake/deps/discount/CMakeLists.txt"
echo toolchain >"$tree/cmake/toolchain-mingw64.cmake"
ql_setup_dpkg_status=$work/dpkg-status
ql_setup_apt_sources=("$work/sources.list" "$work/sources.list.d")
echo deb >"$work/sources.list"
touch "$cache/deps-2/.done"
stamp_file=$work/build/.setup-windows
# A set-up of the windows part that succeeded; its stamp taken before it.
set_up() {
  rm -f "$stamp_file"
  mkdir -p "$cache/deps-1"
  touch "$cache/deps-1/.done-windows-libs"
  ln -sfn "$cache/deps-1" "$cache/deps"
  ql_setup_done "$stamp_file" "$(ql_setup_stamp windows "$tree" "$cache")"
}
current() { ql_setup_current "$stamp_file" "${1:-windows}" "$tree" "$cache"; }
check "set-up, none recorded" no current
set_up
check "set-up, unchanged" yes current
check "set-up, asked for another part" no current all
while IFS='|' read -r name change; do
  set_up
  later
  eval "$change"
  check "set-up, $name" no current
done <<'CASES'
set-up script edited|echo setup2 >"$tree/scripts/setup.sh"
library build list edited|echo discount2 >"$tree/cmake/deps/discount/CMakeLists.txt"
toolchain edited|touch "$tree/cmake/toolchain-mingw64.cmake"
a package installed|echo pkg >>"$ql_setup_dpkg_status"
package sources added|echo deb-src >"$work/sources.list.d/src.list"
package sources edited|echo deb-src >>"$work/sources.list"
libraries of another build in use|ln -sfn "$cache/deps-2" "$cache/deps"
libraries removed|rm -rf "$cache/deps-1"
libraries unfinished|rm "$cache/deps-1/.done-windows-libs"
stamp emptied|: >"$stamp_file"
CASES
# A change while the set-up ran (its own install) is after the stamp.
rm -f "$stamp_file"
taken=$(ql_setup_stamp windows "$tree" "$cache")
later
echo pkg >>"$ql_setup_dpkg_status"
ql_setup_done "$stamp_file" "$taken"
check "set-up, a package installed while it ran" no current

# The build commands' settings run the set-up only when its stamp does not
# hold, and record none for a set-up that failed.
cp "$root/scripts/build-env.sh" "$root/scripts/setup-stamp.sh" "$tree/scripts/"
printf '#!/bin/sh\necho ran >>"%s/setup-ran"\nexit "${SETUP_STATUS:-0}"\n' "$work" >"$tree/scripts/setup.sh"
chmod +x "$tree/scripts/setup.sh"
rm -rf "$work/build"
settings() {  # set-up exit status
  : >"$work/setup-ran"
  (
    set -e
    export SETUP_STATUS=$1 QL_BUILD=$work/build QL_CACHE=$cache
    ql_setup_part=windows
    . "$tree/scripts/build-env.sh"
  ) >/dev/null 2>&1 || true
}
ran() { [ -s "$work/setup-ran" ]; }
settings 3
check "build settings, the set-up failed: it ran" yes ran
settings 0
check "build settings, after a failed set-up: it runs" yes ran
settings 0
check "build settings, after a set-up that succeeded: it runs" no ran
later
echo "# edited" >>"$tree/scripts/setup.sh"
settings 0
check "build settings, the set-up edited since: it runs" yes ran

# The desktop holder, played by a stand-in for Wine that marks when it says it
# holds the desktop: the command returns once it has said so, and fails
# without waiting on when the holder ends first or stays silent past the wait.
holder_bin=$work/holder-bin
mkdir -p "$holder_bin"
export QL_HELD=$work/held
hold() {  # what the holder does
  printf '#!/bin/sh\n%s\n' "$1" >"$holder_bin/wine"
  chmod +x "$holder_bin/wine"
  rm -f "$QL_HELD"
  (PATH=$holder_bin:$PATH QL_HOLD_DESKTOP_WAIT=2 ql_hold_desktop holder.exe 2>/dev/null)
}
held() { [ -f "$QL_HELD" ]; }
while IFS='|' read -r name behaviour want_ok want_held; do
  started=$SECONDS
  check "desktop holder, $name: succeeds" "$want_ok" hold "$behaviour"
  check "desktop holder, $name: held on return" "$want_held" held
  check "desktop holder, $name: no longer than the wait" yes test $((SECONDS - started)) -le 4
done <<'CASES'
says so after a while|sleep 0.5; touch "$QL_HELD"; echo holding the desktop; sleep 3|yes|yes
ends without a desktop|exit 1|no|no
stays silent|sleep 5|no|no
CASES
wait

# The end of a program's session. A server ended from outside ends the
# session's watcher with the program, and the program exits as if it had
# ended by itself; a program that ended by itself leaves the watcher to
# answer, however late. Played by a stand-in for Wine: as `wine cmd` the
# watcher, which follows the commands it reads as cmd does, and as any other
# program one that ends with a given status. The watcher answers every
# request (answers), or the first only and ends at the next (its server
# ended while the program ran: ended) or never answers it (hangs), or it
# never answers (silent) or ends at once (dead): it did not start.
session_bin=$work/session-bin
mkdir -p "$session_bin" "$work/tmp dir"
cat >"$session_bin/wine" <<'WINE'
#!/bin/bash
if [ "$1" != cmd ]; then
  sleep "${QL_FAKE_RUNS:-0}"
  exit "${QL_FAKE_STATUS:-0}"
fi
case $QL_FAKE_WATCHER in
  silent) exec sleep 30 ;;
  dead) exit 1 ;;
esac
answered=0
while IFS= read -r line; do
  line=${line%$'\r'}
  if [ "$answered" = 1 ]; then
    case $QL_FAKE_WATCHER in
      ended) exit 1 ;;
      hangs) exec sleep 30 ;;
    esac
  fi
  sleep "${QL_FAKE_ANSWERS:-0}"
  case $line in
    exit) exit 0 ;;
    'echo '*'>"'*'"')
      path=${line#*'>"'}
      path=${path%'"'}
      path=${path#Z:}
      echo "${line%%>*}" >"${path//\\//}"
      answered=1
      ;;
  esac
done
WINE
chmod +x "$session_bin/wine"
# Its limit for an answer is short (2 s), for the rows that run it out; a
# row whose watcher answers late but within it sets a limit of its own, far
# beyond that answer and the starts of the stand-in's shells on a loaded
# machine.
session_run() {  # status watcher [more settings...]
  (
    export QL_FAKE_STATUS=$1 QL_FAKE_WATCHER=$2 QL_SESSION_WATCH_WAIT=2 TMPDIR="$work/tmp dir"
    shift 2
    [ $# = 0 ] || export "$@"
    PATH=$session_bin:$PATH ql_session_run quillory.exe >"$work/session.err" 2>&1
  )
}
session_status() { session_run "$@"; echo $?; }
# Whether what it told holds text $1; "-": it told nothing.
told() {
  if [ "$1" = - ]; then [ ! -s "$work/session.err" ]; else grep -q "$1" "$work/session.err"; fi
}
while IFS='|' read -r name status watcher settings want_status want_outside want_told; do
  # shellcheck disable=SC2086
  got=$(session_status "$status" "$watcher" $settings)
  check "session, $name: ends with $want_status" yes test "$got" = "$want_status"
  check "session, $name: told of an end from outside" "$want_outside" told "was ended from outside: its Wine server stopped"
  check "session, $name: says why" yes told "$want_told"
  check "session, $name: says it once" yes test "$(wc -l <"$work/session.err")" -le 1
done <<'CASES'
ended by itself|0|answers||0|no|-
ended by itself with a failure|7|answers||7|no|^quillory.exe ended with status 7$
ended by itself, watcher slow to answer|0|answers|QL_FAKE_ANSWERS=1 QL_SESSION_WATCH_WAIT=10|0|no|-
ended by itself after a while|0|answers|QL_FAKE_RUNS=1|0|no|-
its server ended from outside|0|ended||1|yes|^quillory.exe was ended from outside: its Wine server stopped$
its server ended from outside, the program failing|3|ended||3|yes|^quillory.exe was ended from outside: its Wine server stopped$
watcher hangs once the program ran|0|hangs||0|no|is not known
watcher never starts|0|silent||0|no|cannot be told: the session's watcher did not start
watcher ends at once|0|dead||0|no|cannot be told: the session's watcher did not start
CASES
check "session: the watcher's files removed" yes test -z "$(ls -A "$work/tmp dir")"

# Displays: a shell stops only the displays it started itself, never those
# of the shell it was started from, whose list it inherits. Played by a
# stand-in Xvfb that takes a display number and waits.
display_bin=$work/display-bin
mkdir -p "$display_bin"
printf '#!/bin/sh\necho 99 >&3\nexec sleep 30\n' >"$display_bin/Xvfb"
printf '#!/bin/sh\nexit 0\n' >"$display_bin/xprop"
chmod +x "$display_bin/Xvfb" "$display_bin/xprop"
(
  failures=0
  PATH=$display_bin:$PATH
  ql_start_display
  outer=${ql_xvfb_pids[0]#*:}
  (
    failures=0
    ql_start_display
    inner=${ql_xvfb_pids[1]#*:}
    ql_stop_display
    check "display: a subshell's own stopped" no kill -0 "$inner" 2>/dev/null
    check "display: the parent's kept by the subshell's stop" yes kill -0 "$outer" 2>/dev/null
    exit "$failures"
  ) || failures=$((failures + $?))
  check "display: the parent's running after the subshell ended" yes kill -0 "$outer" 2>/dev/null
  ql_stop_display
  check "display: the parent's stopped by its own shell" no kill -0 "$outer" 2>/dev/null
  exit "$failures"
) || failures=$((failures + $?))

# A prefix copied from another shares Wine's own libraries and fonts with it
# and has every other file, the registry first, of its own.
from=$work/copy-from
mkdir -p "$from/drive_c/windows/system32" "$from/drive_c/windows/Fonts" "$from/drive_c/users/me"
echo dll >"$from/drive_c/windows/system32/kernel32.dll"
echo font >"$from/drive_c/windows/Fonts/tahoma.ttf"
echo reg >"$from/system.reg"
echo ini >"$from/drive_c/windows/win.ini"
echo doc >"$from/drive_c/users/me/notes.txt"
echo server >"$from/wineserver"
# A file a program running in the prefix keeps is never given a second name,
# not even for the time of the copy: its change time stays.
changed=$(stat -c %z "$from/drive_c/users/me/notes.txt")
sleep 0.01
ql_copy_prefix "$from" "$work/copy-to"
check "prefix copy: a file in the users' folders never given a second name" yes \
  test "$(stat -c %z "$from/drive_c/users/me/notes.txt")" = "$changed"
same_file() { [ "$1" -ef "$2" ]; }
for f in drive_c/windows/system32/kernel32.dll drive_c/windows/Fonts/tahoma.ttf; do
  check "prefix copy: $f shared" yes same_file "$from/$f" "$work/copy-to/$f"
done
for f in system.reg drive_c/windows/win.ini drive_c/users/me/notes.txt; do
  check "prefix copy: $f its own" no same_file "$from/$f" "$work/copy-to/$f"
  check "prefix copy: $f copied" yes cmp -s "$from/$f" "$work/copy-to/$f"
done
check "prefix copy: the other's server folder name left out" no test -e "$work/copy-to/wineserver"
echo changed >"$work/copy-to/system.reg"
check "prefix copy: its registry written, the other's unchanged" yes test "$(cat "$from/system.reg")" = reg

if [ "$failures" -gt 0 ]; then
  echo "$failures failures"
  exit 1
fi
echo "the run command's checks hold"
