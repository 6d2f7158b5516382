#!/usr/bin/env bash
# Sets up a Debian 12 machine when needed, builds the programs and opens ZAV Glimra in a window
# on the picture or folder given as argument (a Linux path or a Windows path).
# With a display (DISPLAY set) the program opens on it and the command waits until it closes.
# Without one it runs under Xvfb in a Wine virtual desktop, saves a screenshot to
# build/glimra-screenshot.png after a few seconds and closes it again.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build"
target=${1:-}
bash "$root/tools/setup-debian.sh"
cmake -S "$root" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" -DCMAKE_BUILD_TYPE=Release
cmake --build "$build" -j"$(nproc)" --target ZAV-Glimra ZAV-Retusa ZAV-Klipora

# Linux paths become Windows paths on drive Z:, which the runtime maps to the Linux root.
if [ -n "$target" ] && [ -e "$target" ]; then
  target="Z:$(realpath "$target" | sed 's|/|\\|g')"
fi

user_display=${DISPLAY:-}
bash "$root/tools/test-world.sh" start "$build"
trap 'bash "$root/tools/test-world.sh" stop "$build"' EXIT
# shellcheck disable=SC1091
. "$build/test-world/env"
# Show the program in the windowed mode with its toolbar and status bar.
wine reg add 'HKCU\Software\ZAV\Glimra' /v ViewerWindowed /t REG_DWORD /d 1 /f >/dev/null 2>&1

if [ -n "$user_display" ]; then
  export DISPLAY="$user_display"
  wine "$build/bin/ZAV-Glimra.exe" ${target:+"$target"}
else
  wine "$build/bin/ZAV-Glimra.exe" ${target:+"$target"} &
  app=$!
  sleep 6
  import -window root "$build/glimra-screenshot.png"
  echo "screenshot: $build/glimra-screenshot.png"
  kill "$app" 2>/dev/null || true
  wineserver -k 2>/dev/null || true
fi
