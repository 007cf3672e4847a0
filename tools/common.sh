# Shared settings of the project's scripts: where things live and how the
# machine gets what the build needs. Sourced, never run.

set -euo pipefail

VELKARO_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
VELKARO_BUILD=${VELKARO_BUILD:-$VELKARO_ROOT/build}
VELKARO_CACHE=${VELKARO_CACHE:-$VELKARO_ROOT/.cache}
VELKARO_JOBS=${VELKARO_JOBS:-$(nproc)}

VELKARO_PACKAGES=(
  g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix
  wine64 xvfb xauth tcl cmake make dpkg-dev googletest python3 imagemagick
  nasm python3-xlrd python3-xlwt libreoffice-calc-nogui
)

say() { printf '== %s\n' "$*" >&2; }

as_root() {
  if [ "$(id -u)" = 0 ]; then "$@"; else sudo "$@"; fi
}

# Installs the Debian packages of the build that are missing.
ensure_packages() {
  local missing=()
  local p
  for p in "${VELKARO_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  say "installing ${missing[*]}"
  as_root apt-get update -q
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q "${missing[@]}"
}

# Makes source packages reachable: adds a deb-src entry for every binary
# entry of the machine's own apt sources, so no mirror is named here.
ensure_deb_src() {
  local list=/etc/apt/sources.list.d/velkaro-deb-src
  if [ -e "$list.sources" ] || [ -e "$list.list" ]; then return 0; fi
  if grep -rqsE '^(Types:.*deb-src|deb-src )' /etc/apt/sources.list /etc/apt/sources.list.d/; then
    return 0
  fi
  say "adding source package entries derived from the apt sources"
  # Only Debian's own archives (signed with its archive keyring) have sources.
  local f
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -e "$f" ] || continue
    awk 'BEGIN { RS = ""; ORS = "\n\n" } /debian-archive-keyring/ { sub(/Types:[^\n]*/, "Types: deb-src"); print }' "$f"
  done | as_root tee "$list.sources" >/dev/null
  if [ -s /etc/apt/sources.list ]; then
    sed -n 's/^deb \(.*\)/deb-src \1/p' /etc/apt/sources.list | as_root tee "$list.list" >/dev/null
  fi
  as_root apt-get update -q
}

wine_cmd() {
  if command -v wine64 >/dev/null; then echo wine64
  elif [ -x /usr/lib/wine/wine64 ]; then echo /usr/lib/wine/wine64
  else echo wine
  fi
}

wineserver_cmd() {
  if command -v wineserver >/dev/null; then echo wineserver
  elif [ -x /usr/lib/wine/wineserver64 ]; then echo /usr/lib/wine/wineserver64
  else echo /usr/lib/wine/wineserver
  fi
}
