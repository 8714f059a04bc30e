# Shell functions that give Windows programs a display and a Wine prefix.
# Sourced by the scripts that run Windows programs (test.sh, run.sh, ...).
#
#   ql_start_display        starts Xvfb on a free display, exports DISPLAY
#   ql_stop_display         stops the Xvfb displays this shell started
#   ql_prepare_prefix DIR [FROM]  makes (once; a copy of the made prefix
#                           FROM when there is one) and exports the prefix DIR
#   ql_use_prefix DIR       exports the Wine prefix DIR (made already)
#   ql_start_wineserver     keeps one wineserver alive for many short programs
#   ql_hold_desktop EXE     runs the desktop holder EXE until the server stops;
#                           returns once it holds the desktop
#   ql_start_seat NAME TREE starts a seat for build tree TREE: a display, a
#                           prefix (a copy of the tree's) and a server of its
#                           own, named in TREE/wine-seat-NAME
#   ql_start_seats N TREE   starts seats s1 to sN-1 beside the tree's own
#                           (s0) and lists those that run for CTest in
#                           TREE/wine-seats.json
#   ql_stop_wine            stops the wineservers and Xvfb started here
#   ql_start_printer        starts CUPS (unless it runs) with its PDF printer
#   ql_stop_printer         stops the CUPS daemon started here
#   ql_session_begin PREFIX begins a run command's session in the prefix
#   ql_session_boot         boots the session's Wine server in the background
#   ql_session_run EXE ...  runs a Windows program in it, answers its status
#                           (a failure when its server was ended under it)
#   ql_standin_registered EXE  whether the prefix's browser is stand-in EXE
#   ql_catalog_checked EXE  whether catalog tool EXE found the catalog in
#                           place and it is unchanged since
#   ql_catalog_check_done EXE TOLD  records what the tool found
#   ql_session_end          ends the session: only what it started

# The displays started here, each as SHELL:PID (the $BASHPID of the shell
# that started it): a subshell inherits the list, and stops only its own.
ql_xvfb_pids=()
ql_cupsd_pid=""

ql_start_display() {
  # -displayfd lets Xvfb pick a free display itself, so parallel runs never
  # race for the same number.
  local out pid
  out=$(mktemp)
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$out" >/dev/null 2>&1 &
  pid=$!
  ql_xvfb_pids+=("$BASHPID:$pid")
  local i
  for i in $(seq 1 100); do
    [ -s "$out" ] && break
    sleep 0.1
  done
  local n
  n=$(tr -dc '0-9' < "$out")
  rm -f "$out"
  if [ -z "$n" ] || ! kill -0 "$pid" 2>/dev/null; then
    echo "Xvfb did not start" >&2
    return 1
  fi
  export DISPLAY=":$n"
  # A desktop session always loads X resources into the server; a bare Xvfb
  # has none, and Xlib then looks for ~/.Xdefaults files again on every
  # resource lookup (it keeps only a database it found). Wine's text drawing
  # makes such a lookup per font selection, so every tree row the native
  # control measured paid two failed file opens and a uname. -noreset keeps
  # the property once the setting client has gone.
  xprop -root -f RESOURCE_MANAGER 8s -set RESOURCE_MANAGER "quillory.testDisplay:	true
"
}

# Bump when the prefix set-up below changes.
ql_prefix_version=2

# Exports the settings every Wine program of prefix DIR runs with.
ql_use_prefix() {
  export WINEPREFIX=$1
  export WINEDEBUG=-all
  export WINEDLLOVERRIDES="winedbg.exe=d;mscoree=;mshtml="
}

# The package database, which every install, upgrade or removal rewrites.
ql_dpkg_status=/var/lib/dpkg/status

# Sets variable $1 to the first line of file $2, empty when there is none.
# Without a process: each costs a tenth of a second on a loaded machine, and
# the run command's checks run before every start.
ql_first_line() {  # variable, file
  printf -v "$1" '%s' ""
  IFS= read -r "$1" 2>/dev/null <"$2" || true
}

# Whether file $1 is newer than the Wine that runs here: than the package
# database and than the first `wine` on the PATH (a Wine installed from a
# package keeps the file times of its build, so only the first tells).
ql_newer_than_wine() {  # file
  local dir IFS=:
  [ "$1" -nt "$ql_dpkg_status" ] || return 1
  for dir in $PATH; do
    if [ -x "${dir:-.}/wine" ]; then
      [ "$1" -nt "${dir:-.}/wine" ]
      return
    fi
  done
  return 1
}

ql_prepare_prefix() {
  local prefix=$1 from=${2:-}
  ql_use_prefix "$prefix"
  local stamp recorded
  ql_first_line recorded "$prefix/.ql-stamp"
  # Made by this set-up, and Wine has not changed since: asking Wine for its
  # version (a fifth of a second) is not needed.
  if [[ $recorded == *" setup $ql_prefix_version" ]] && ql_newer_than_wine "$prefix/.ql-stamp"; then
    return 0
  fi
  stamp="$(wine --version 2>/dev/null) setup $ql_prefix_version"
  if [ -f "$prefix/.ql-stamp" ] && [ "$recorded" = "$stamp" ]; then
    # Still this Wine (another package changed): newer than the change now.
    touch "$prefix/.ql-stamp"
    return 0
  fi
  # A server left from an earlier run may be bound to a display that is gone.
  wineserver -k >/dev/null 2>&1 || true
  rm -rf "$prefix"
  if [ -n "$from" ] && [ -f "$from/.ql-stamp" ] && [ "$(cat "$from/.ql-stamp")" = "$stamp" ] &&
     ql_copy_prefix "$from" "$prefix"; then
    return 0
  fi
  rm -rf "$prefix"
  mkdir -p "$prefix"
  echo "preparing Wine prefix $prefix" >&2
  wineboot -i </dev/null >/dev/null 2>&1
  # Wine does not load the fonts of fonts-wine from /usr/share; without them
  # captions and the GUI font fall back to wrong glyphs.
  mkdir -p "$prefix/drive_c/windows/Fonts"
  cp /usr/share/wine/fonts/*.ttf "$prefix/drive_c/windows/Fonts/" 2>/dev/null || true
  # Fonts with Arabic, Hebrew, Greek, Cyrillic and CJK glyphs, so text layout
  # has fallback fonts to find.
  cp /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf \
     /usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf \
     "$prefix/drive_c/windows/Fonts/" 2>/dev/null || true
  # A virtual desktop gives top-level windows a frame without a window manager
  # and makes closing them immediate.
  wine reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f </dev/null >/dev/null 2>&1
  wine reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d 1024x768 /f </dev/null >/dev/null 2>&1
  wineserver -w
  echo "$stamp" > "$prefix/.ql-stamp"
}

# Copies prefix FROM (made, its server stopped or idle) to TO, which must not
# exist. A copy costs a tenth of making one, and nearly all of a prefix (all
# but some 16 of its 700 MB) is Wine's own libraries, programs, fonts and
# tables, which Wine only reads once the prefix is made (a new Wine makes
# the prefixes anew, see ql_prepare_prefix): those are shared as hard links.
# Everything else, the registry first, is a file of the copy's own. Nothing
# outside Wine's own folder is linked even for a moment: programs may still
# run in FROM (the tests, in the tests' prefix), and a second name given to
# a file of theirs changes what the file is to them (its link count, its
# change time). Not the name of the other prefix's server folder (Debian
# keeps it there).
ql_copy_prefix() {  # from, to
  local from=$1 to=$2 entry
  mkdir "$to" "$to/drive_c" || return
  while IFS= read -r -d '' entry; do
    case ${entry#"$from"/} in
    wineserver | drive_c | drive_c/windows) ;;
    *) cp -a "$entry" "$to/${entry#"$from"/}" || return ;;
    esac
  done < <(find "$from" "$from/drive_c" -mindepth 1 -maxdepth 1 -print0)
  if ! cp -al "$from/drive_c/windows" "$to/drive_c/windows" 2>/dev/null; then
    # Another file system: a plain copy.
    rm -rf "$to/drive_c/windows"
    cp -a "$from/drive_c/windows" "$to/drive_c/windows"
    return
  fi
  # Every file there but those is copied over its link.
  find "$to/drive_c/windows" -type f -links +1 \
    ! \( -iname '*.dll' -o -iname '*.exe' -o -iname '*.drv' -o -iname '*.sys' -o -iname '*.ocx' -o -iname '*.cpl' \
          -o -iname '*.acm' -o -iname '*.ax' -o -iname '*.tlb' -o -iname '*.nls' -o -iname '*.ttf' -o -iname '*.ttc' \
          -o -iname '*.fon' -o -iname '*.mui' -o -iname '*.ds' -o -iname '*.vxd' -o -iname '*.com' -o -iname '*16' \) \
    -print0 |
    while IFS= read -r -d '' file; do
      cp -p "$file" "$file.ql-copy" && mv -f "$file.ql-copy" "$file" || exit 1
    done
}

ql_start_wineserver() {
  wineserver -p
  wine cmd /c exit </dev/null >/dev/null 2>&1 || true
}

# Keeps Wine's desktop open until the server stops, so that programs started
# one after another do not each start Wine's desktop process again
# (tests/harness/DesktopHolder.cpp). Its output goes to a file, not to the
# caller's: a background Wine program must not hold the output of the command
# that started it. Returns once the holder says it holds the desktop: the
# desktop process inherits the output of whichever program started it, and a
# test program that started it first would never end for the test runner,
# whose pipe the desktop process then keeps open while the holder keeps it
# alive. Fails (and says so) when the holder ends or has not said so in
# QL_HOLD_DESKTOP_WAIT seconds (120).
ql_hold_desktop() {  # exe
  local said holder deadline
  said=$(mktemp) || return 1
  wine "$1" </dev/null >"$said" 2>/dev/null &
  holder=$!
  # The wait is counted in time, not in turns: on a loaded machine each turn
  # takes longer than its tenth of a second.
  deadline=$((${EPOCHREALTIME/[.,]/} + ${QL_HOLD_DESKTOP_WAIT:-120} * 1000000))
  while ((${EPOCHREALTIME/[.,]/} < deadline)); do
    if [ -s "$said" ]; then
      rm -f "$said"
      return 0
    fi
    kill -0 "$holder" 2>/dev/null || break
    sleep 0.1
  done
  rm -f "$said"
  echo "the desktop holder did not take Wine's desktop; a test program may start it and stay unfinished" >&2
  return 1
}

# The seats started here: their files, and their prefixes.
ql_seat_files=()
ql_seat_prefixes=()

# A seat is a display, a Wine prefix and its server for tests that must not
# share a desktop with another seat's (cmake/wine-run.sh.in). Activation and
# focus belong to a server's desktop: a window a test activates on one seat
# takes nothing from a window on another. The caller's display and prefix
# stay current. Fails, and says so, when the seat did not start.
ql_start_seat() {  # name, build tree
  local name=$1 tree=$2
  local file="$tree/wine-seat-$name" prefix="$tree/wineprefix-$name"
  local was_display=$DISPLAY was_prefix=$WINEPREFIX ok=0
  rm -f "$file"
  if ql_start_display && ql_prepare_prefix "$prefix" "$was_prefix"; then
    ql_seat_prefixes+=("$prefix")
    if ql_start_wineserver && ql_hold_desktop "$tree/tests/harness/desktop_holder.exe"; then
      printf '%s\n%s\n' "$prefix" "$DISPLAY" >"$file"
      ql_seat_files+=("$file")
      ok=1
    fi
  fi
  export DISPLAY=$was_display
  ql_use_prefix "$was_prefix"
  if [ "$ok" -ne 1 ]; then
    echo "the seat $name did not start" >&2
    return 1
  fi
}

# Starts seats s1 to sN-1 for build tree TREE beside its own display and
# prefix, seat s0, and writes the list of those that run as CTest's resource
# "seats" (TREE/wine-seats.json, one slot a seat), for `ctest
# --resource-spec-file`. A seat that did not start is left out of the list:
# the tests dealt seats then share fewer of them. Sets ql_seats_started to
# how many run, s0 included.
ql_seats_started=0
ql_start_seats() {  # count, build tree
  local count=$1 tree=$2 n started=1 list='{"id": "s0", "slots": 1}'
  local spec="$tree/wine-seats.json"
  rm -f "$spec" "$tree"/wine-seat-s*
  for ((n = 1; n < count; n++)); do
    if ql_start_seat "s$n" "$tree"; then
      list+=", {\"id\": \"s$n\", \"slots\": 1}"
      started=$((started + 1))
    fi
  done
  printf '{"version": {"major": 1, "minor": 0}, "local": [{"seats": [%s]}]}\n' "$list" >"$spec"
  ql_seat_files+=("$spec")
  ql_seats_started=$started
}

ql_stop_wine() {
  local p f
  for f in "${ql_seat_files[@]}"; do
    rm -f "$f"
  done
  ql_seat_files=()
  for p in "${ql_seat_prefixes[@]}"; do
    WINEPREFIX=$p wineserver -k >/dev/null 2>&1 || true
  done
  ql_seat_prefixes=()
  if [ -n "${WINEPREFIX:-}" ]; then
    wineserver -k >/dev/null 2>&1 || true
  fi
  ql_stop_display
}

ql_stop_display() {
  local entry pid kept=()
  for entry in "${ql_xvfb_pids[@]}"; do
    pid=${entry#*:}
    if [ "${entry%%:*}" != "$BASHPID" ]; then
      # The display of a shell this one was started from: not this one's
      # to stop.
      kept+=("$entry")
      continue
    fi
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  ql_xvfb_pids=("${kept[@]}")
}

# The printing tests print to CUPS's PDF printer, which Wine lists as a
# printer once the daemon runs before the wineserver starts.
ql_start_printer() {
  if ! lpstat -r >/dev/null 2>&1 || lpstat -r 2>/dev/null | grep -q 'not running'; then
    cupsd -f >/dev/null 2>&1 &
    ql_cupsd_pid=$!
    local i
    for i in $(seq 1 50); do
      lpstat -r 2>/dev/null | grep -q 'is running' && break
      sleep 0.1
    done
  fi
  lpstat -p PDF >/dev/null 2>&1 ||
    lpadmin -p PDF -v cups-pdf:/ -m lsb/usr/cups-pdf/CUPS-PDF_opt.ppd -E >/dev/null 2>&1 || true
  lpadmin -d PDF >/dev/null 2>&1 || true
}

ql_stop_printer() {
  if [ -n "$ql_cupsd_pid" ]; then
    kill "$ql_cupsd_pid" 2>/dev/null || true
    wait "$ql_cupsd_pid" 2>/dev/null || true
    ql_cupsd_pid=""
  fi
}

# A run command's session in a Wine prefix. Several run commands may use one
# prefix at once. They then share its Wine server, and with it its display:
# Wine's desktop is one process on one display, and a program on another
# display cannot show on it. The first run command in the prefix (the owner)
# chooses the display, the current one or a private Xvfb, and the others
# (joiners) show on it too. Each ends only what it started: its own program
# and, for the owner, the private display it started, once no other run
# command's program shows on it. The Wine server ends by itself a few
# seconds after its last program.
#
# Beside the prefix, in PREFIX.session: lock (held while a run command joins
# or leaves), display (the session's display) and users/PID (one file per run
# command in the session, by its shell's process id). Locks are held only for
# those short steps, and never by a program started meanwhile: a Wine server
# or Xvfb that inherited one would hold it for its whole life.
ql_session_private_display=0
ql_session_dir=""
ql_session_lock_fd=""

# How long an owner waits for the programs of an earlier session on another
# display to end before it gives up (a server lingers 3 s after its last one).
ql_session_server_wait=15

# Prints the process id of the Wine server that serves prefix $1, if one
# runs. The server holds a write lock on the lock file in its folder, named
# after the prefix's device and inode, under /tmp/.wine-UID or (Debian) under
# the temporary folder the prefix's `wineserver` file names.
# Few processes: it runs while a program starts, on a machine that may be
# loaded.
ql_server_pid() {  # prefix
  local ids="" key dir named lock inode pid="" what id rest command=""
  ids=$(stat -c '%D %i' "$1" 2>/dev/null) || true
  printf -v key 'server-%s-%x' "${ids% *}" "${ids#* }"
  ql_first_line named "$1/wineserver"
  for dir in "${TMPDIR:-/tmp}/$named" "/tmp/.wine-$EUID"; do
    lock="$dir/$key/lock"
    [ -f "$lock" ] || continue
    inode=$(stat -c %i "$lock" 2>/dev/null) || continue
    pid=""
    while read -r _ _ _ what pid id rest; do
      [ "$what" = WRITE ] && [ "${id##*:}" = "$inode" ] && break
      pid=""
    done </proc/locks
    [ -n "$pid" ] || continue
    IFS= read -r -d '' command 2>/dev/null <"/proc/$pid/cmdline" || true
    if [[ $command == *wineserver* ]]; then
      echo "$pid"
      return 0
    fi
  done
}

# Takes the session's lock, telling why when another run command holds it.
ql_session_lock() {
  exec {ql_session_lock_fd}>"$ql_session_dir/lock"
  if ! flock -n "$ql_session_lock_fd"; then
    echo "waiting for another run command in the same Wine prefix"
    flock "$ql_session_lock_fd"
  fi
}

ql_session_unlock() {
  exec {ql_session_lock_fd}>&-
}

# Prints the process ids of the run commands in the session (living ones; the
# files of those that died are removed).
ql_session_users() {
  local f
  for f in "$ql_session_dir"/users/*; do
    [ -e "$f" ] || continue
    if kill -0 "${f##*/}" 2>/dev/null; then
      echo "${f##*/}"
    else
      rm -f "$f"
    fi
  done
}

ql_session_begin() {  # prefix
  local prefix=$1 shared
  ql_session_dir=$prefix.session
  mkdir -p "$ql_session_dir/users"
  ql_session_lock
  if [ -z "$(ql_session_users)" ]; then
    ql_session_own "$prefix" {ql_session_lock_fd}>&- || { ql_session_unlock; return 1; }
  else
    shared=$(cat "$ql_session_dir/display")
    if [ "$shared" != "${DISPLAY:-}" ]; then
      echo "another run command's program runs in $prefix on display $shared: this one shows there too"
    fi
    export DISPLAY=$shared
    ql_use_prefix "$prefix"
  fi
  : >"$ql_session_dir/users/$BASHPID"
  ql_session_unlock
}

# ql_session_begin for the first run command in the prefix.
ql_session_own() {  # prefix
  local prefix=$1 server="" shown i
  if [ -z "${DISPLAY:-}" ]; then
    ql_start_display || return 1
    ql_session_private_display=1
  fi
  ql_prepare_prefix "$prefix"
  # A server still running there serves programs of an earlier session that
  # are ending, or programs someone started by hand. On another display than
  # ours (or on an unknown one), ours could not show on its desktop.
  ql_first_line shown "$ql_session_dir/display"
  [ "$shown" = "$DISPLAY" ] || server=$(ql_server_pid "$prefix")
  if [ -n "$server" ]; then
    echo "waiting for the Wine programs of an earlier session in $prefix to end"
    for i in $(seq 1 $((ql_session_server_wait * 10))); do
      kill -0 "$server" 2>/dev/null || break
      sleep 0.1
    done
    if kill -0 "$server" 2>/dev/null; then
      echo "Wine programs on another display still use $prefix: end them" \
           "(WINEPREFIX=$prefix wineserver -k) or set QL_PREFIX to another prefix" >&2
      ql_session_stop_display
      return 1
    fi
  fi
  ql_display_focus_free
  echo "$DISPLAY" >"$ql_session_dir/display"
}

# Gives the X display's keyboard focus back to the window under the pointer
# (PointerRoot, where a display starts) when it is on no window at all
# (None), and leaves any other focus alone. An ended Wine session leaves its
# display's focus at None: the focus Wine gave its windows falls back to
# their parent and then to None once Wine's desktop window goes. A new
# session's program whose own focus request the display refuses (made while
# Wine's desktop window is not shown, say) then looks active while every
# key pressed is thrown away, and a click inside it changes no focus. With
# the focus under the pointer, those keys reach the window under the
# pointer, Wine's desktop, which hands them to its active window. Nothing is
# done when the display cannot be opened.
ql_display_focus_free() {
  python3 - <<'EOF' 2>/dev/null || true
import ctypes
x = ctypes.CDLL("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XOpenDisplay.argtypes = [ctypes.c_char_p]
x.XGetInputFocus.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_int)]
x.XSetInputFocus.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_ulong]
x.XCloseDisplay.argtypes = [ctypes.c_void_p]
display = x.XOpenDisplay(None)
if display:
    focus, revert = ctypes.c_ulong(), ctypes.c_int()
    x.XGetInputFocus(display, ctypes.byref(focus), ctypes.byref(revert))
    if focus.value == 0:  # None
        x.XSetInputFocus(display, 1, 1, 0)  # PointerRoot, RevertToPointerRoot, CurrentTime
    x.XCloseDisplay(display)
EOF
}

# A run command's watcher: a Wine command interpreter of the session that
# reads its commands from a pipe of the run command's. A Wine server ended
# from outside (`wineserver -k`) ends every program of the session, the
# watcher among them, and a program that meets the end of its server exits
# with 0 as if it had ended by itself. A program that did end by itself leaves
# the watcher running, and asked once the program has ended, the watcher
# creates a file, which it can only do through a running server (a server
# being ended serves no request after it began ending its programs). So that
# file tells whether the program's server stopped under it, however slowly
# anything ran. The watcher is asked for a first file before the program
# starts: only a watcher that runs in the program's session can tell.
ql_session_watcher=""   # its process
ql_session_watch_fd=""  # the run command's end of its pipe
ql_session_watch_dir="" # its pipe and the files it creates
ql_session_watched=""   # what ql_session_watch_end found: running, stopped or unknown

# Starts a watcher and waits until it answers; fails (and leaves none) when
# it does not.
ql_session_watch() {
  ql_session_watch_end
  ql_session_watch_dir=$(mktemp -d) || { ql_session_watch_dir=""; return 1; }
  if ! mkfifo "$ql_session_watch_dir/commands"; then
    rm -rf "$ql_session_watch_dir"
    ql_session_watch_dir=""
    return 1
  fi
  # Opened for reading too: the open does not wait for the watcher, and what
  # is written waits in the pipe for it however late it starts. The watcher
  # does not hold this end, so the end of the run command ends its input.
  exec {ql_session_watch_fd}<>"$ql_session_watch_dir/commands"
  wine cmd <"$ql_session_watch_dir/commands" >/dev/null 2>&1 {ql_session_watch_fd}>&- &
  ql_session_watcher=$!
  local asked=0
  ql_session_watch_ask started || asked=$?
  [ "$asked" != 0 ] || return 0
  ql_session_watch_stop "$asked"
  return 1
}

# Asks the watcher to create file NAME in its folder, and waits until it did
# (0), it ended without (1) or QL_SESSION_WATCH_WAIT seconds (60) passed (2).
# It answers at once; the limit is for a watcher that hangs.
ql_session_watch_ask() {  # name
  local file=$ql_session_watch_dir/$1 deadline
  printf 'echo %s>"%s"\r\n' "$1" "$(ql_windows_path "$file")" >&"$ql_session_watch_fd"
  deadline=$((${EPOCHREALTIME/[.,]/} + ${QL_SESSION_WATCH_WAIT:-60} * 1000000))
  while [ ! -f "$file" ] && kill -0 "$ql_session_watcher" 2>/dev/null && ((${EPOCHREALTIME/[.,]/} < deadline)); do
    sleep 0.05
  done
  [ ! -f "$file" ] || return 0
  ! kill -0 "$ql_session_watcher" 2>/dev/null || return 2
  # Made just before the watcher ended, or not at all.
  [ -f "$file" ] || return 1
}

# Asks the watcher once more, ends it and sets ql_session_watched: running
# when it answered, stopped when it ended without, unknown when it did not
# answer in time.
ql_session_watch_end() {
  local asked=0
  ql_session_watched=""
  [ -n "$ql_session_watcher" ] || return 0
  ql_session_watch_ask running || asked=$?
  case $asked in
    0) ql_session_watched=running ;;
    1) ql_session_watched=stopped ;;
    *) ql_session_watched=unknown ;;
  esac
  ql_session_watch_stop "$asked"
}

# Ends the watcher, whose last answer was ASKED (as ql_session_watch_ask's).
ql_session_watch_stop() {  # asked
  local deadline
  printf 'exit\r\n' >&"$ql_session_watch_fd"
  exec {ql_session_watch_fd}>&-
  # It ends at once, asked to or with its server; one that hangs is ended.
  if [ "$1" != 2 ]; then
    deadline=$((${EPOCHREALTIME/[.,]/} + ${QL_SESSION_WATCH_WAIT:-60} * 1000000))
    while kill -0 "$ql_session_watcher" 2>/dev/null && ((${EPOCHREALTIME/[.,]/} < deadline)); do
      sleep 0.05
    done
  fi
  ! kill -0 "$ql_session_watcher" 2>/dev/null || kill "$ql_session_watcher" 2>/dev/null || true
  wait "$ql_session_watcher" 2>/dev/null || true
  rm -rf "$ql_session_watch_dir"
  ql_session_watcher="" ql_session_watch_fd="" ql_session_watch_dir=""
}

# Boots the session's Wine server in the background. A new server's first
# program waits until the server's services have started (seconds on a
# loaded machine); a short program started now pays that while the caller
# does other work. A server that runs already answers at once.
ql_session_boot() {
  wine cmd /c exit </dev/null >/dev/null 2>&1 &
}

# Runs a Windows program in the session and returns its exit status; a
# program whose Wine server was ended under it is told of and fails (the
# watcher above, started with the program, tells). A status that is not 0
# is said.
ql_session_run() {  # exe args...
  local status=0 name=${1##*/}
  ql_session_watch ||
    echo "whether $name is ended from outside cannot be told: the session's watcher did not start" >&2
  if [ -n "$ql_session_watcher" ]; then
    wine "$@" {ql_session_watch_fd}>&- || status=$?
  else
    wine "$@" || status=$?
  fi
  ql_session_watch_end
  case $ql_session_watched in
    stopped)
      echo "$name was ended from outside: its Wine server stopped" >&2
      [ "$status" -ne 0 ] || status=1
      ;;
    unknown)
      echo "whether $name was ended from outside is not known: the session's watcher did not answer" >&2
      ;;
  esac
  [ "$status" -eq 0 ] || [ "$ql_session_watched" = stopped ] || echo "$name ended with status $status" >&2
  return "$status"
}

# The Windows path of file $1 as Wine names a file outside its drives.
ql_windows_path() {  # file
  local path=$1
  # A plain absolute path is its own; others are made so by the folder.
  if [[ $path != /* || $path == *//* || $path == */./* || $path == */../* ]]; then
    path="$(cd "$(dirname "$1")" && pwd)/${1##*/}"
  fi
  path=Z:$path
  printf '%s' "${path//\//\\}"
}

# Whether the prefix's Internet Explorer class is served by the stand-in
# program $1, as its /register writes it. Read from the prefix's registry
# file, which the Wine server writes some time after a change: a change not
# written yet reads as not registered, and the caller registers again.
ql_standin_registered() {  # exe
  local command
  command="\"$(ql_windows_path "$1")\""
  # As the registry file writes a value: backslashes and quotes escaped.
  command=${command//\\/\\\\}
  command=${command//\"/\\\"}
  ql_reg_key='[Software\\Classes\\CLSID\\{0002DF01-0000-0000-C000-000000000046}\\LocalServer32]' \
  ql_reg_value="@=\"$command\"" \
    awk 'index($0, ENVIRON["ql_reg_key"] " ") == 1 || $0 == ENVIRON["ql_reg_key"] { inkey = 1; next }
         /^\[/ { inkey = 0 }
         inkey && $0 == ENVIRON["ql_reg_value"] { found = 1; exit }
         END { exit !found }' "$WINEPREFIX/system.reg" 2>/dev/null
}

# The catalog tool's last finding in the prefix: the tool, the catalog it
# found in place and both files' identity, size and time.
# One line each, "IDENTITY PATH"; none for a file that is not there.
ql_catalog_stamp() {  # tool, catalog
  stat -c '%d:%i:%s:%.9Y %n' -- "$1" "$2" 2>/dev/null || true
}

# Whether catalog tool $1 need not run: it found the catalog in place, and
# neither the tool nor the catalog has changed since, nor has a writer left
# a journal beside it (a writer that ended midway, which the tool would
# roll back).
ql_catalog_checked() {  # tool
  local stamp="$WINEPREFIX/.ql-catalog-checked" recorded="" catalog
  [ -f "$stamp" ] || return 1
  IFS= read -r -d '' recorded <"$stamp" || true
  recorded=${recorded%$'\n'}
  # The second line's path.
  [[ $recorded == *$'\n'* ]] || return 1
  catalog=${recorded#*$'\n'}
  catalog=${catalog%%$'\n'*}
  catalog=${catalog#* }
  [ -n "$catalog" ] && [ -f "$catalog" ] || return 1
  [ ! -e "$catalog-journal" ] && [ ! -e "$catalog-wal" ] || return 1
  [ "$(ql_catalog_stamp "$1" "$catalog")" = "$recorded" ]
}

# Records what catalog tool $1 told, when it names the catalog it found or
# installed on drive C.
ql_catalog_check_done() {  # tool, told
  local path catalog
  path=$(printf '%s\n' "$2" | tr -d '\r' | sed -n '1{s/^[^:]*: //; s/ (.*)$//; p}')
  case $path in
    [Cc]:\\*) ;;
    *) rm -f "$WINEPREFIX/.ql-catalog-checked"; return 0 ;;
  esac
  catalog="$WINEPREFIX/drive_c/$(printf '%s' "${path#??\\}" | tr '\\' /)"
  if [ -f "$catalog" ]; then
    ql_catalog_stamp "$1" "$catalog" >"$WINEPREFIX/.ql-catalog-checked"
  fi
}

ql_session_stop_display() {
  if [ "$ql_session_private_display" = 1 ]; then
    ql_stop_display
    ql_session_private_display=0
  fi
}

ql_session_end() {
  # A watcher the run command did not need (it ended before its program).
  ql_session_watch_end
  [ -n "$ql_session_dir" ] || return 0
  if [ "$ql_session_private_display" = 1 ]; then
    # The display is this run command's to stop, once no other one's program
    # shows on it.
    local told=0
    ql_session_lock
    while [ "$(ql_session_users)" != "$BASHPID" ]; do
      ql_session_unlock
      if [ $told = 0 ]; then
        echo "waiting for the programs of the other run commands on display $DISPLAY to end"
        told=1
      fi
      sleep 0.5
      ql_session_lock
    done
    rm -f "$ql_session_dir/display"
    ql_session_stop_display
    rm -f "$ql_session_dir/users/$BASHPID"
    ql_session_unlock
  else
    rm -f "$ql_session_dir/users/$BASHPID"
  fi
  ql_session_dir=""
}
