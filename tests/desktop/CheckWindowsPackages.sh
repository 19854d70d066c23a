#!/usr/bin/env bash
# Packs the Windows build with cpack and checks the packages under wine: the
# zip holds the programs and the licence; the installer, run silently (/S),
# puts the same under Program Files\Pertolan with an uninstaller, a
# Start-menu entry and "Open with Pertolan" on drill files; the installed
# programs run; the uninstaller, run as Windows runs it, removes every file,
# entry and registry key the installer made.
#
#   tests/desktop/CheckWindowsPackages.sh BUILD_DIR LINUX_CLI
#
# Run by scripts/test-windows from the source folder, with a wine prefix of
# its own in WINEPREFIX (scripts/wine.sh) and, for the window program, an X
# display in DISPLAY.
set -euo pipefail
. scripts/wine.sh
build=$1
linux_cli=$2
work=$build/check-packages
rm -rf "$work"
mkdir -p "$work"

fail() {
  echo "Windows packages: $*" >&2
  exit 1
}

# The programs the packages must hold: every one the build made. The window
# program is packed, and then checked, as soon as the build has it.
programs=(pertolan-cli.exe)
window=
if [ -n "$(find "$build" -name pertolan.exe -not -path "$work/*" -not -path "$build/_CPack_Packages/*" \
  -not -path "$WINEPREFIX/*" -print -quit)" ]; then
  programs+=(pertolan.exe)
  window=yes
fi
built() { find "$build" -name "$1" -not -path "$work/*" -not -path "$build/_CPack_Packages/*" \
  -not -path "$WINEPREFIX/*" -print -quit; }

(cd "$build" && cpack -B "$PWD/check-packages/out" >"$PWD/check-packages/cpack.log" 2>&1) ||
  fail "cpack failed: $(tail -n 20 "$work/cpack.log")"
installers=("$work"/out/pertolan-*-win64.exe)
zips=("$work"/out/pertolan-*-win64.zip)
[ ${#installers[@]} -eq 1 ] && [ -f "${installers[0]}" ] || fail "no single installer in $work/out"
[ ${#zips[@]} -eq 1 ] && [ -f "${zips[0]}" ] || fail "no single zip in $work/out"

# same_files DIR NAME...: DIR holds exactly the files NAME... (paths below
# it); each program is the build's own.
same_files() {
  local dir=$1 name expected found
  shift
  expected=$(printf '%s\n' "$@" | sort)
  found=$(cd "$dir" && find . -type f | sed 's|^\./||' | sort)
  [ "$found" = "$expected" ] || fail "$dir holds"$'\n'"$found"$'\n'"where it should hold"$'\n'"$expected"
  for name in "$@"; do
    case $name in
    *.exe) [ "${name##*/}" = Uninstall.exe ] || cmp -s "$dir/$name" "$(built "${name##*/}")" ||
      fail "$dir/$name is not the build's ${name##*/}" ;;
    esac
  done
}

# The zip: one folder named as the zip, with the licence and the programs.
unzip -q "${zips[0]}" -d "$work/zip"
top=$(basename "${zips[0]}" .zip)
same_files "$work/zip" "$top/LICENSE.txt" "${programs[@]/#/$top/bin/}"
cmp -s "$work/zip/$top/LICENSE.txt" LICENSE || fail "the zip's LICENSE.txt is not LICENSE"

# reg ARG...: wine's reg.exe, its output (CRLF lines) as text on standard output.
reg() {
  wine_run "$work/reg.out" "$work/reg.err" reg "$@" || return
  tr -d '\r' <"$work/reg.out"
}
# reg_default KEY: the text of KEY's default value.
reg_default() {
  reg query "$1" /ve | sed -n 's/^    (Default)    REG_SZ    //p'
}
# registry NAME: HKLM\Software and HKCU\Software as text, in NAME.lm and NAME.cu.
registry() {
  local hive
  for hive in lm:HKLM cu:HKCU; do
    wine_run "$work/reg.out" "$work/reg.err" reg export "${hive#*:}\\Software" \
      "$(winpath "$work/$1.${hive%%:*}.reg")" /y || fail "reg export ${hive#*:}\\Software failed"
    iconv -f UTF-16 -t UTF-8 "$work/$1.${hive%%:*}.reg" | tr -d '\r' >"$work/$1.${hive%%:*}"
  done
}
# The keys a registry text holds, each with its values, in one line per
# value; keys holding volatile system data are left out (wine lists the
# network cards when a program first asks for them, and keeps the system
# colours and metrics of its session once a program has asked for those).
registry_lines() {
  awk '/^\[/ { key = $0; print key; next } NF { print key " " $0 }' "$1" |
    grep -v -e 'CurrentVersion\\NetworkCards' -e 'Wine\\Temporary System Parameters' | sort
}
winpath() { echo "Z:${1//\//\\}"; }

registry before
! grep -qi pertolan "$work"/before.lm "$work"/before.cu || fail "the fresh prefix already names Pertolan"

# The installer, as a user's silent install runs it; then once more, as an
# update over the installed version runs it (it uninstalls that first).
drive_c=$WINEPREFIX/drive_c
installed=$drive_c/Program\ Files/Pertolan
start_menu=$drive_c/ProgramData/Microsoft/Windows/Start\ Menu/Programs/Pertolan
for run in install update; do
  wine_run "$work/$run.out" "$work/$run.err" "${installers[0]}" /S ||
    fail "the installer's $run failed (status $?): $(cat "$work/$run.err")"
  [ -d "$installed" ] || fail "nothing installed under C:\\Program Files\\Pertolan"
  same_files "$installed" LICENSE.txt Uninstall.exe "${programs[@]/#/bin/}"
done

# Add or remove programs: its entry names Pertolan and its uninstaller.
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Pertolan'
reg query "$uninstall_key" >"$work/uninstall-key" || fail "no $uninstall_key"
grep -qx '    DisplayName    REG_SZ    Pertolan' "$work/uninstall-key" || fail "$uninstall_key: $(cat "$work/uninstall-key")"
uninstaller=$(sed -n 's/^    UninstallString    REG_SZ    "\(.*\)"$/\1/p' "$work/uninstall-key")
[ "$uninstaller" = 'C:\Program Files\Pertolan\Uninstall.exe' ] || fail "UninstallString is '$uninstaller'"

# The installed command line reads a file as the Linux one does.
wine_run "$work/info.windows" "$work/info.err" 'C:\Program Files\Pertolan\bin\pertolan-cli.exe' info examples/two-tools.drl ||
  fail "the installed pertolan-cli failed: $(cat "$work/info.err")"
"$linux_cli" info examples/two-tools.drl >"$work/info.linux"
diff "$work/info.linux" "$work/info.windows" || fail "the installed pertolan-cli's info differs (above)"

if [ -n "$window" ]; then
  # The Start menu starts the window program.
  same_files "$start_menu" Pertolan.lnk Uninstall.lnk
  grep -aq 'Program Files\\Pertolan\\bin\\pertolan.exe' "$start_menu/Pertolan.lnk" ||
    fail "the Start-menu entry does not name C:\\Program Files\\Pertolan\\bin\\pertolan.exe"
  # "Open with Pertolan" on every drill-file extension, opening the file
  # with the installed window program; and Pertolan in each one's Open-with list.
  command='"C:\Program Files\Pertolan\bin\pertolan.exe" "%1"'
  for ext in .drl .drd .xln .exc; do
    verb="HKCR\\SystemFileAssociations\\$ext\\shell\\Pertolan"
    [ "$(reg_default "$verb")" = "Open with Pertolan" ] || fail "no \"Open with Pertolan\" at $verb"
    [ "$(reg_default "$verb\\command")" = "$command" ] || fail "$verb\\command does not run $command"
    reg query "HKCR\\$ext\\OpenWithProgids" /v Pertolan.DrillFile >/dev/null ||
      fail "$ext does not list Pertolan.DrillFile to open with"
  done
  [ "$(reg_default 'HKCR\Pertolan.DrillFile\shell\open\command')" = "$command" ] ||
    fail "Pertolan.DrillFile does not open with $command"
  # "Open with Pertolan" on a drill file starts the installed window program,
  # which shows the file: the probe runs the command with the file for %1,
  # waits until the window is ready for input and reads it back.
  [ -n "${DISPLAY:-}" ] || fail "the window program needs the stage's display (DISPLAY)"
  drill=$(winpath "$PWD/examples/two-tools.drl")
  started=${command//%1/$drill}
  wine_run "$work/open.out" "$work/open.err" "$(built open_probe.exe)" "$started" ||
    fail "\"Open with Pertolan\" did not show a window: $(cat "$work/open.err")"
  printf 'title Pertolan\npath %s\ntools 2\n' "$drill" >"$work/open.expected"
  diff "$work/open.expected" <(tr -d '\r' <"$work/open.out") ||
    fail "the window opened by \"Open with Pertolan\" does not show $drill with its 2 tools (above)"
else
  same_files "$start_menu" Uninstall.lnk
fi

# The uninstaller as Windows runs it (the entry's UninstallString, silently).
# It copies itself to the temporary folder and runs that copy to remove the
# installation, returning at once; the copy is run here as it runs itself,
# with the installation's folder after _?= and a plain command line (through
# cmd), so that it is waited for.
cp "$installed/Uninstall.exe" "$drive_c/windows/temp/pertolan-uninstall.exe"
wine_run "$work/uninstall.out" "$work/uninstall.err" cmd /c \
  'C:\windows\temp\pertolan-uninstall.exe /S _?=C:\Program Files\Pertolan' ||
  fail "the uninstaller failed (status $?): $(cat "$work/uninstall.err")"
rm "$drive_c/windows/temp/pertolan-uninstall.exe"
[ ! -e "$installed" ] || fail "the uninstaller left $(cd "$installed" && find . | tr '\n' ' ')"
[ ! -e "$start_menu" ] || fail "the uninstaller left the Start-menu folder $(ls "$start_menu")"
registry after
for hive in lm cu; do
  diff <(registry_lines "$work/before.$hive") <(registry_lines "$work/after.$hive") ||
    fail "the registry ($hive) differs after uninstalling from before installing (above)"
done

echo "Windows packages: the zip, the installer and the uninstaller hold and do what they should" \
  "(${programs[*]})."
