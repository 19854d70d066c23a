# Shared by ./run, ./test and ./fuzz: installs the Debian packages the build
# needs and configures and builds a CMake tree. Sourced, not run.

# What building and running the two programs needs. fonts-wine holds Wine's
# free "MS Sans Serif", the dialogs' design font, which gives the window its
# designed size; help2man makes the manual pages from the programs' --help.
PERTOLAN_BUILD_PACKAGES="build-essential cmake ninja-build pkg-config \
qt6-base-dev libgl-dev libcli11-dev zlib1g-dev fonts-dejavu-core fonts-wine help2man"
# What the tests, the fuzz targets and the benchmarks need beyond that;
# gerbv and LinuxCNC's rs274 (linuxcnc-uspace) are the independent readers
# the tests judge our drill files and G-code by. The last line is for the
# Windows stage (scripts/test-windows): the cross compiler, zlib for it,
# GoogleTest's sources, wine, NSIS's makensis with unzip for the installer
# and the zip, and Xvfb, the display of the window's tests.
PERTOLAN_TEST_PACKAGES="python3 libgtest-dev libgmock-dev libpng-dev locales \
clang clang-format libclang-rt-14-dev valgrind gerbv linuxcnc-uspace \
file desktop-file-utils shared-mime-info bash-completion man-db \
g++-mingw-w64-x86-64-posix libz-mingw-w64-dev googletest wine64 nsis unzip xvfb"

missing_packages() {
  local missing="" p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
  done
  echo $missing
}

# The prefix that runs a command as root: nothing for root, "sudo" where sudo
# works without asking for a password. Fails when neither is at hand.
root_prefix() {
  if [ "$(id -u)" -eq 0 ]; then
    echo ""
  elif command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
    echo sudo
  else
    return 1
  fi
}

# Installs the given packages where they are missing, as root or through sudo.
ensure_packages() {
  local missing as_root
  missing=$(missing_packages "$@")
  [ -z "$missing" ] && return 0
  if ! as_root=$(root_prefix); then
    echo "These Debian packages are missing: $missing" >&2
    echo "Install them with: sudo apt-get install $missing" >&2
    exit 1
  fi
  echo "Installing:$missing"
  $as_root env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  $as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $missing >/dev/null
}

# Generates the locales the tests run under where they are missing, as root
# or through sudo.
ensure_locales() {
  local missing="" l as_root
  for l in "$@"; do
    locale -a 2>/dev/null | grep -qix "$(echo "$l" | sed 's/UTF-8/utf8/')" || missing="$missing $l"
  done
  [ -z "$missing" ] && return 0
  if ! as_root=$(root_prefix); then
    echo "These locales are missing:$missing" >&2
    echo "Enable them in /etc/locale.gen and run: sudo locale-gen" >&2
    exit 1
  fi
  for l in $missing; do
    $as_root sed -i "s/^# *\($l UTF-8\)/\1/" /etc/locale.gen
    grep -q "^$l UTF-8" /etc/locale.gen || echo "$l UTF-8" | $as_root tee -a /etc/locale.gen >/dev/null
  done
  $as_root locale-gen >/dev/null
}

# build_tree DIR [cmake options...]: configures once, then builds.
build_tree() {
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
  cmake --build "$dir" --parallel "$(build_jobs)"
}

# Jobs to build and test with: PERTOLAN_JOBS when set (several checkouts
# building side by side on one machine), else one per core.
build_jobs() {
  echo "${PERTOLAN_JOBS:-$(nproc)}"
}
