# Shell functions that give Windows programs a display and a Wine prefix.
# Sourced by scripts/test.sh and scripts/run.sh.
#
#   ql_start_display        starts Xvfb on a free display, exports DISPLAY
#   ql_prepare_prefix DIR   makes (once) and exports the Wine prefix DIR
#   ql_start_wineserver     keeps one wineserver alive for many short programs
#   ql_stop_wine            stops the wineserver and Xvfb started here
#   ql_start_printer        starts CUPS (unless it runs) with its PDF printer
#   ql_stop_printer         stops the CUPS daemon started here
#   ql_session_begin PREFIX a run command's session: a display and the prefix
#   ql_session_run EXE ...  runs one Windows program in the session
#   ql_session_end          ends the session

ql_xvfb_pid=""
ql_cupsd_pid=""

ql_start_display() {
  # -displayfd lets Xvfb pick a free display itself, so parallel runs never
  # race for the same number.
  local out
  out=$(mktemp)
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$out" >/dev/null 2>&1 &
  ql_xvfb_pid=$!
  local i
  for i in $(seq 1 100); do
    [ -s "$out" ] && break
    sleep 0.1
  done
  local n
  n=$(tr -dc '0-9' < "$out")
  rm -f "$out"
  if [ -z "$n" ] || ! kill -0 "$ql_xvfb_pid" 2>/dev/null; then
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

ql_prepare_prefix() {
  local prefix=$1
  export WINEPREFIX=$prefix
  export WINEDEBUG=-all
  export WINEDLLOVERRIDES="winedbg.exe=d;mscoree=;mshtml="
  local stamp
  stamp="$(wine --version 2>/dev/null) setup $ql_prefix_version"
  if [ -f "$prefix/.ql-stamp" ] && [ "$(cat "$prefix/.ql-stamp")" = "$stamp" ]; then
    return 0
  fi
  # A server left from an earlier run may be bound to a display that is gone.
  wineserver -k >/dev/null 2>&1 || true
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

ql_start_wineserver() {
  wineserver -p
  wine cmd /c exit </dev/null >/dev/null 2>&1 || true
}

ql_stop_wine() {
  if [ -n "${WINEPREFIX:-}" ]; then
    wineserver -k >/dev/null 2>&1 || true
  fi
  if [ -n "$ql_xvfb_pid" ]; then
    kill "$ql_xvfb_pid" 2>/dev/null || true
    wait "$ql_xvfb_pid" 2>/dev/null || true
    ql_xvfb_pid=""
  fi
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

# A run command's session: the current display (a private Xvfb when there is
# none; ql_session_private_display is then 1) and the prefix PREFIX.
ql_session_private_display=0

ql_session_begin() {
  if [ -z "${DISPLAY:-}" ]; then
    ql_start_display
    ql_session_private_display=1
  fi
  ql_prepare_prefix "$1"
}

ql_session_run() {
  wine "$@"
}

ql_session_end() {
  ql_stop_wine
}
