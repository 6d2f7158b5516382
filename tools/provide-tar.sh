#!/usr/bin/env bash
# Provides tar.exe (bsdtar from libarchive 3.6.2, as Windows ships it) for the Wine test runtime.
#
# Wine has no tar.exe of its own, so it is built here from Debian's libarchive source package
# with the MinGW-w64 posix toolchain, linked statically so that it needs only system DLLs.
# The result is cached outside the repository clone and reused by every build tree:
#   ${ZAV_TOOLS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/zav-tools}/tar-3.6.2/tar.exe
# A build takes about two minutes on two cores; a cached one returns at once.
# Prints the path of tar.exe as the only line on stdout; progress and errors go to stderr,
# the full build output to build.log beside the result. Exits non-zero on failure.
# Needs root (or sudo) only the first time, to enable Debian's source lists.
set -euo pipefail

readonly upstream=3.6.2
base=${ZAV_TOOLS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/zav-tools}
dest="$base/tar-$upstream"
exe="$dest/tar.exe"
buildlog="$dest/build.log"
readonly host=x86_64-w64-mingw32

log() { echo "provide-tar: $*" >&2; }
as_root() { if [ "$(id -u)" = 0 ]; then "$@"; else sudo "$@"; fi; }

ready() {
  [ -s "$exe" ] && [ "$(head -c 2 "$exe")" = "MZ" ]
}

if ready; then
  echo "$exe"
  exit 0
fi

mkdir -p "$dest"
# Two build trees starting their test worlds together must not build twice: the second caller
# waits here and then finds the finished file.
exec 9>"$base/tar-$upstream.lock"
if ! flock -n 9; then
  log "another caller is providing tar.exe; waiting for it"
  flock 9
fi
if ready; then
  echo "$exe"
  exit 0
fi

for tool in apt-get dpkg-source cmake make "$host-gcc-posix" "$host-objdump"; do
  command -v "$tool" >/dev/null || { log "missing tool: $tool (see tools/setup-debian.sh)"; exit 1; }
done
[ -f "/usr/$host/lib/libz.a" ] || { log "missing /usr/$host/lib/libz.a (package libz-mingw-w64-dev)"; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/zav-tar.XXXXXX")
trap 'rm -rf "$work"' EXIT
: > "$buildlog"

# Runs one build step with its output in the log; on failure shows the end of the log.
step() {
  local what=$1; shift
  log "$what"
  echo "=== $what: $*" >> "$buildlog"
  if ! "$@" >> "$buildlog" 2>&1; then
    log "FAILED: $what. Last lines of $buildlog:"
    tail -n 40 "$buildlog" >&2
    exit 1
  fi
}

# Debian ships its sources lists with binary entries only; `apt-get source` needs the deb-src
# ones. Both list formats are handled: deb822 (.sources, Debian 12's default) and one-line.
enable_deb_src() {
  local f changed=0
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    if grep -qE '^Types:[[:space:]]*deb[[:space:]]*$' "$f"; then
      as_root sed -i -E 's/^Types:[[:space:]]*deb[[:space:]]*$/Types: deb deb-src/' "$f"
      changed=1
    fi
  done
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$f" ] || continue
    if grep -qE '^deb[[:space:]]' "$f" && ! grep -qE '^deb-src[[:space:]]' "$f"; then
      as_root sed -i -E 'p; s/^deb([[:space:]])/deb-src\1/; t; d' "$f"
      changed=1
    fi
  done
  [ "$changed" = 1 ]
}

has_source() {
  local info
  info=$(apt-cache showsrc libarchive 2>/dev/null) || return 1
  grep -q '^Package: libarchive$' <<< "$info"
}

if ! has_source; then
  enable_deb_src || true
  step "apt-get update (source lists)" as_root apt-get update -q
  has_source || { log "apt knows no source package libarchive even with deb-src enabled"; exit 1; }
fi

# Run as root, apt cannot hand the download to its unprivileged sandbox user in a private
# temporary folder; that is harmless here, so the sandbox is switched off for this call only.
sandbox=()
[ "$(id -u)" = 0 ] && sandbox=(-o APT::Sandbox::User=root)
# shellcheck disable=SC2016  # the inner shell expands its own arguments
step "apt-get source libarchive" \
  bash -c 'cd "$1" && shift && apt-get source -q "$@" libarchive' _ "$work" "${sandbox[@]}"
src="$work/libarchive-$upstream"
[ -d "$src" ] || { log "the source package is not libarchive $upstream: $(ls "$work")"; exit 1; }
debversion=$(sed -n 's/^Version: //p' "$work"/libarchive_*.dsc)
echo "Debian source version: $debversion" >> "$buildlog"

# Debian's 3.6.2 walks doserrors[] with its size in bytes instead of its element count, so
# mapping an unknown Windows error code reads far past the table and can crash tar.exe.
loop='i < (int)sizeof(doserrors);'
fixed='i < (int)(sizeof(doserrors) / sizeof(doserrors[0]));'
winsrc="$src/tar/bsdtar_windows.c"
if grep -qF "$loop" "$winsrc"; then
  sed -i "s|i < (int)sizeof(doserrors);|$fixed|" "$winsrc"
fi
grep -qF "$fixed" "$winsrc" || { log "the doserrors loop in $winsrc is not as expected; check the fix"; exit 1; }
echo "patched: $(grep -nF "$fixed" "$winsrc")" >> "$buildlog"

# Only zlib (for gzip and zip deflate) is linked in; every other optional library stays off,
# so the result depends on nothing but Windows system DLLs. The zlib check for ZLIB_WINAPI is
# a try_run that cannot run while cross-compiling: its answer is given here (not needed).
jobs=$(nproc 2>/dev/null || echo 1)
[ "$jobs" -gt 2 ] && jobs=2
step "configure libarchive for Windows" cmake -S "$src" -B "$work/build" \
  -DCMAKE_SYSTEM_NAME=Windows \
  -DCMAKE_SYSTEM_PROCESSOR=x86_64 \
  -DCMAKE_C_COMPILER="$host-gcc-posix" \
  -DCMAKE_CXX_COMPILER="$host-g++-posix" \
  -DCMAKE_RC_COMPILER="$host-windres" \
  -DCMAKE_FIND_ROOT_PATH="/usr/$host" \
  -DCMAKE_FIND_ROOT_PATH_MODE_PROGRAM=NEVER \
  -DCMAKE_FIND_ROOT_PATH_MODE_LIBRARY=ONLY \
  -DCMAKE_FIND_ROOT_PATH_MODE_INCLUDE=ONLY \
  -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_EXE_LINKER_FLAGS="-static -s" \
  -DZLIB_LIBRARY="/usr/$host/lib/libz.a" \
  -DZLIB_INCLUDE_DIR="/usr/$host/include" \
  -DZLIB_WINAPI_EXITCODE=1 \
  -DZLIB_WINAPI_EXITCODE__TRYRUN_OUTPUT= \
  -DENABLE_OPENSSL=OFF -DENABLE_MBEDTLS=OFF -DENABLE_NETTLE=OFF -DENABLE_LIBB2=OFF \
  -DENABLE_LZ4=OFF -DENABLE_LZO=OFF -DENABLE_LZMA=OFF -DENABLE_ZSTD=OFF -DENABLE_BZip2=OFF \
  -DENABLE_LIBXML2=OFF -DENABLE_EXPAT=OFF -DENABLE_PCREPOSIX=OFF -DENABLE_ICONV=OFF \
  -DENABLE_ACL=OFF -DENABLE_XATTR=OFF \
  -DPOSIX_REGEX_LIB=NONE \
  -DENABLE_CPIO=OFF -DENABLE_CAT=OFF -DENABLE_TEST=OFF -DENABLE_INSTALL=OFF \
  -DENABLE_WERROR=OFF
step "build bsdtar (make -j$jobs)" make -C "$work/build" -j"$jobs" bsdtar

built="$work/build/bin/bsdtar.exe"
[ -s "$built" ] || built=$(find "$work/build" -name 'bsdtar.exe' -type f -print -quit)
if [ -z "$built" ] || [ ! -s "$built" ] || [ "$(head -c 2 "$built")" != "MZ" ]; then
  log "make finished but produced no bsdtar.exe; see $buildlog"
  exit 1
fi
# A tar.exe that needs MinGW or zlib DLLs would fail in the Wine prefix only at run time.
imports=$("$host-objdump" -p "$built" | sed -n 's/.*DLL Name: //p' | tr '\n' ' ')
echo "imports: $imports" >> "$buildlog"
if grep -qiE 'libgcc|libwinpthread|libstdc|zlib|libz|libarchive' <<< "$imports"; then
  log "tar.exe is not self-contained (imports: $imports)"
  exit 1
fi

# Copy next to the final name and rename, so a reader never sees a half-written tar.exe.
cp "$built" "$exe.tmp"
mv -f "$exe.tmp" "$exe"
log "ready: $exe (libarchive $debversion)"
echo "$exe"
