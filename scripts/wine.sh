# Shared by scripts/test-windows and the checks it runs: Windows programs
# under wine64 in a WINEPREFIX of the caller's. Sourced, not run.

PERTOLAN_WINE=/usr/lib/wine/wine64
PERTOLAN_WINESERVER=/usr/lib/wine/wineserver
export WINEDEBUG=-all
# Wine's menu builder would copy Start-menu entries and file types into the
# Linux desktop's own menus (under $HOME): installers run here must stay
# inside the prefix.
export WINEDLLOVERRIDES=winemenubuilder.exe=d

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
  trap '"$PERTOLAN_WINESERVER" -k 2>/dev/null || true' EXIT
  "$PERTOLAN_WINE" wineboot --init </dev/null >/dev/null 2>&1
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
