# Shared by ./run and ./test: installs the Debian packages the build needs
# and configures and builds a CMake tree. Sourced, not run.

PERTOLAN_PACKAGES="build-essential cmake ninja-build pkg-config python3 \
qt6-base-dev libgl-dev libcli11-dev libgtest-dev libgmock-dev \
locales fonts-dejavu-core clang libclang-rt-14-dev zlib1g-dev valgrind"

missing_packages() {
  local missing="" p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
  done
  echo $missing
}

# Installs the given packages where they are missing, as root or through sudo.
ensure_packages() {
  local missing
  missing=$(missing_packages "$@")
  [ -z "$missing" ] && return 0
  local as_root=""
  if [ "$(id -u)" -ne 0 ]; then
    if command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
      as_root="sudo"
    else
      echo "These Debian packages are missing: $missing" >&2
      echo "Install them with: sudo apt-get install $missing" >&2
      exit 1
    fi
  fi
  echo "Installing:$missing"
  $as_root env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  $as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $missing >/dev/null
}

# Generates the locales the tests run under, where they are missing.
ensure_locales() {
  local missing="" l
  for l in "$@"; do
    locale -a 2>/dev/null | grep -qix "$(echo "$l" | sed 's/UTF-8/utf8/')" || missing="$missing $l"
  done
  [ -z "$missing" ] && return 0
  local as_root=""
  [ "$(id -u)" -ne 0 ] && as_root="sudo"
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
  cmake --build "$dir" --parallel "$(nproc)"
}
