# Shared set-up of ./test.sh and ./run.sh: install what is missing, configure, build.
# Sourced, not run.

kestrova_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# Installs every package of deps/debian-packages.txt that is not installed yet.
kestrova_install_deps() {
  local want missing=()
  while read -r want; do
    want=${want%%#*}
    want=${want//[[:space:]]/}
    [ -n "$want" ] || continue
    if ! dpkg-query -W -f='${Status}' "$want" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$want")
    fi
  done < "$kestrova_root/deps/debian-packages.txt"

  local sudo=()
  if [ "$(id -u)" -ne 0 ]; then
    sudo=(sudo)
  fi
  if [ ${#missing[@]} -gt 0 ]; then
    if [ ${#sudo[@]} -gt 0 ] && ! command -v sudo >/dev/null; then
      echo "need root or sudo to install: ${missing[*]}" >&2
      return 1
    fi
    echo "Installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    "${sudo[@]}" apt-get update -q
    "${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
  fi
  # The number tests also run under a comma-decimal locale.
  if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
    "${sudo[@]}" localedef -i de_DE -f UTF-8 de_DE.UTF-8 2>/dev/null ||
      echo "note: could not generate de_DE.UTF-8; the comma-locale tests will be skipped" >&2
  fi
}

# kestrova_build <build-dir> [extra cmake args...]
kestrova_build() {
  local dir=$1; shift
  local args=(-S "$kestrova_root" -B "$dir" -DCMAKE_BUILD_TYPE=Release)
  command -v ninja >/dev/null && args+=(-G Ninja)
  if command -v ccache >/dev/null; then
    args+=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  fi
  # A build directory keeps its generator: do not pass -G to an existing one.
  if [ -f "$dir/CMakeCache.txt" ]; then
    args=(-S "$kestrova_root" -B "$dir")
  fi
  cmake "${args[@]}" "$@" >/dev/null
  cmake --build "$dir" --parallel "$(nproc)"
}
