#!/usr/bin/env bash
# Provides ffmpeg.exe (Windows build of ffmpeg 4.1) for the Wine test runtime.
#
# The binary comes from the npm package @ffmpeg-installer/win32-x64, pinned at 4.1.0, installed
# into a cache folder outside the repository clone so that every build tree and every clone
# shares one 64 MB download:
#   ${ZAV_TOOLS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/zav-tools}/ffmpeg-4.1.0
# A finished cache is reused as is. Prints the path of ffmpeg.exe as the only line on stdout;
# progress and errors go to stderr. Exits non-zero when the file cannot be provided.
set -euo pipefail

readonly package='@ffmpeg-installer/win32-x64'
readonly version='4.1.0'
base=${ZAV_TOOLS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/zav-tools}
dest="$base/ffmpeg-$version"
exe="$dest/node_modules/$package/ffmpeg.exe"

log() { echo "provide-ffmpeg: $*" >&2; }

# A usable result: a non-empty file that starts like a Windows executable. The marker file is
# written only after a complete install, so a half-finished folder is never taken for done.
ready() {
  [ -f "$dest/.zav-complete" ] && [ -s "$exe" ] && [ "$(head -c 2 "$exe")" = "MZ" ]
}

if ready; then
  echo "$exe"
  exit 0
fi

command -v npm >/dev/null || { log "npm is not installed"; exit 1; }
mkdir -p "$base"

# Two build trees starting their test worlds together must not download twice or see a
# half-written folder: the second caller waits here and then finds the finished cache.
exec 9>"$base/ffmpeg-$version.lock"
if ! flock -n 9; then
  log "another caller is providing ffmpeg.exe; waiting for it"
  flock 9
fi

if ready; then
  echo "$exe"
  exit 0
fi

# Install into a scratch folder and move it into place at the end, so an interrupted run
# leaves no folder that looks finished.
work=$(mktemp -d "$base/ffmpeg-$version.tmp.XXXXXX")
trap 'rm -rf "$work"' EXIT
log "installing $package@$version with npm into $dest"
printf '{"name":"zav-tools-ffmpeg","version":"1.0.0","private":true}\n' > "$work/package.json"
# The package declares os=win32, cpu=x64, and npm refuses it on Linux unless forced; the
# platform check is the only thing --force overrides for a single pinned package without
# dependencies. npm still checks the tarball against the registry's integrity hash. The
# package's only scripts are for its own publishing, and foreign scripts never run here.
if ! (cd "$work" && npm install --prefix "$work" --no-audit --no-fund --loglevel=error \
        --force --ignore-scripts --save-exact "$package@$version" >&2); then
  log "npm install failed"
  exit 1
fi

got="$work/node_modules/$package/ffmpeg.exe"
if [ ! -s "$got" ] || [ "$(head -c 2 "$got")" != "MZ" ]; then
  log "npm installed the package but $got is missing or not a Windows executable"
  exit 1
fi
chmod 755 "$work"
touch "$work/.zav-complete"

rm -rf "$dest"
mv "$work" "$dest"
trap - EXIT
log "ready: $exe"
echo "$exe"
