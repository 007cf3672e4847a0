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

# Says why this machine cannot run 32-bit Windows programs, or nothing when
# it can: the kernel must run i386 programs and Wine's 32-bit side must be
# installed and run. Found out from the Linux side, since starting a 32-bit
# program under Wine where it cannot run has crashed Wine's server. $1 is a
# folder where a small program may be written and run.
no_32bit_reason() {
  local folder=$1 reason="" probe status=0
  probe=$(mktemp "$folder/i386-probe.XXXXXX")
  # A whole i386 program: the ELF header (52 bytes), one loadable segment
  # (32 bytes) mapping the file at 0x08048000, then the code at its entry
  # point 0x08048054: mov eax, 1; mov ebx, 42; int 0x80 (exit with 42).
  printf '%b' \
    '\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00' \
    '\x02\x00\x03\x00\x01\x00\x00\x00\x54\x80\x04\x08\x34\x00\x00\x00' \
    '\x00\x00\x00\x00\x00\x00\x00\x00\x34\x00\x20\x00\x01\x00\x00\x00' \
    '\x00\x00\x00\x00' \
    '\x01\x00\x00\x00\x00\x00\x00\x00\x00\x80\x04\x08\x00\x80\x04\x08' \
    '\x60\x00\x00\x00\x60\x00\x00\x00\x05\x00\x00\x00\x00\x10\x00\x00' \
    '\xb8\x01\x00\x00\x00\xbb\x2a\x00\x00\x00\xcd\x80' >"$probe"
  chmod +x "$probe"
  { "$probe"; } >/dev/null 2>&1 || status=$?
  rm -f "$probe"
  [ "$status" = 42 ] ||
    reason="the kernel runs no i386 program (one that exits with 42 ended with $status)"
  # Debian's wine32 package; its loader runs 32-bit code before any prefix
  # or server is needed when asked for its version.
  local loader=/usr/lib/wine/wine
  if [ ! -x "$loader" ]; then
    reason="${reason:+$reason; }Wine's 32-bit side is not installed (no $loader, package wine32:i386)"
  elif ! "$loader" --version >/dev/null 2>&1; then
    reason="${reason:+$reason; }Wine's 32-bit loader does not run ($loader --version failed)"
  fi
  [ -z "$reason" ] || printf '%s\n' "$reason"
}
