# Shared by scripts/test-windows and the checks it runs: Windows programs
# under wine64 in a WINEPREFIX of the caller's. Sourced, not run.

PERTOLAN_WINE=/usr/lib/wine/wine64
PERTOLAN_WINESERVER=/usr/lib/wine/wineserver
export WINEDEBUG=-all
# Wine's menu builder would copy Start-menu entries and file types into the
# Linux desktop's own menus (under $HOME): installers run here must stay
# inside the prefix.
export WINEDLLOVERRIDES=winemenubuilder.exe=d

# at_exit COMMAND: runs COMMAND when the caller's shell exits, after those
# given later (each start here stops what it started).
PERTOLAN_AT_EXIT=""
at_exit() {
  PERTOLAN_AT_EXIT="$1; $PERTOLAN_AT_EXIT"
  trap "$PERTOLAN_AT_EXIT" EXIT
}

# wine_start_prefix DIR: a fresh prefix in DIR, with one wine server for the
# caller's whole run (stopped on exit), and wine's own services started up
# front with their output on /dev/null: started by a test instead, they would
# keep CTest's output pipe open, and without a server left running each
# program would start wine afresh (seconds each).
wine_start_prefix() {
  export WINEPREFIX=$1
  rm -rf "$WINEPREFIX"
  mkdir -p "$WINEPREFIX"
  "$PERTOLAN_WINESERVER" -p </dev/null >/dev/null 2>&1
  at_exit "WINEPREFIX='$WINEPREFIX' '$PERTOLAN_WINESERVER' -k 2>/dev/null || true"
  "$PERTOLAN_WINE" wineboot --init </dev/null >/dev/null 2>&1
}

# start_display: an X display of the caller's own for the windows of the
# programs run from here (Xvfb, on a display number it chooses itself among
# the free ones), stopped on exit; DISPLAY names it.
start_display() {
  local dir pid i
  dir=$(mktemp -d)
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$dir/display" </dev/null >"$dir/xvfb.log" 2>&1 &
  pid=$!
  at_exit "kill $pid 2>/dev/null || true; rm -rf '$dir'"
  for i in $(seq 200); do
    [ -s "$dir/display" ] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.05
  done
  [ -s "$dir/display" ] || { echo "Xvfb did not start: $(cat "$dir/xvfb.log")" >&2; exit 1; }
  export DISPLAY=":$(tr -d '\n' <"$dir/display")"
}

# wine_start_window_prefix DIR: wine_start_prefix on the display, set up as a
# Windows desktop is for windows: Wine's copies of the Windows fonts where
# Windows keeps its own ("MS Sans Serif", the dialogs' font, among them:
# Debian's wine does not find them otherwise), and a desktop of its own, a
# window of the display in which wine draws the windows' frames itself (no
# window manager runs here).
wine_start_window_prefix() {
  wine_start_prefix "$1"
  cp /usr/share/wine/fonts/* "$WINEPREFIX/drive_c/windows/Fonts/"
  "$PERTOLAN_WINE" reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f </dev/null >/dev/null 2>&1
  "$PERTOLAN_WINE" reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d 1024x768 /f \
    </dev/null >/dev/null 2>&1
  # The desktop starts with the next server.
  "$PERTOLAN_WINESERVER" -k 2>/dev/null || true
  "$PERTOLAN_WINESERVER" -w
  "$PERTOLAN_WINESERVER" -p </dev/null >/dev/null 2>&1
  "$PERTOLAN_WINE" wineboot </dev/null >/dev/null 2>&1
}

# True when a wine run that ended with status $1, standard output in file $2
# and standard error in file $3 never reached the program: wine now and then
# (about one start in a few thousand) fails to start a process, which then
# exits 1 having printed nothing. Our programs say why on every failure, so
# status 1 with no line of the program's own is a failed start; a crash ends
# with another status. Lines wine writes itself ("wine: ...", its debug
# channels) are not the program's.
wine_failed_start() {
  [ "$1" -eq 1 ] && [ ! -s "$2" ] &&
    ! grep -qvE '^(wine: |[0-9a-f]+:(err|fixme|warn|trace):)' "$3"
}

# wine_run OUT ERR PROGRAM ARG...: runs the Windows program under wine with
# standard output in OUT and standard error in ERR, and returns its exit
# status. A start that wine failed is tried again (three times in all), saying
# so on standard error and counting it in PERTOLAN_WINE_RETRIES; any run of
# the program itself counts as it ends.
PERTOLAN_WINE_RETRIES=0
wine_run() {
  local out=$1 err=$2 status attempt
  shift 2
  for attempt in 1 2 3; do
    status=0
    "$PERTOLAN_WINE" "$@" </dev/null >"$out" 2>"$err" || status=$?
    wine_failed_start "$status" "$out" "$err" || return "$status"
    echo "wine failed to start $* (attempt $attempt of 3)" >&2
    PERTOLAN_WINE_RETRIES=$((PERTOLAN_WINE_RETRIES + 1))
  done
  return "$status"
}
