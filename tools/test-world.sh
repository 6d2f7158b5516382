#!/usr/bin/env bash
# The Windows runtime the tests and the demo run in: a private Wine prefix in the build tree
# (Russian locale, font replacements, Vulkan renderer, virtual desktop), an Xvfb display and a
# persistent wineserver.
#   test-world.sh start BUILD_DIR   prepare the prefix when needed, start display and server
#   test-world.sh stop BUILD_DIR    stop them again
# After start, BUILD_DIR/test-world/env holds the environment every Wine process needs;
# tools/wine-run.sh reads it.
set -euo pipefail
cmd=${1:?start or stop}
build=$(cd "${2:?build dir}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
world="$build/test-world"
prefix="$build/wineprefix"
mkdir -p "$world"

write_env() {
  local display=$1
  local winbuild="Z:${build//\//\\}"
  cat > "$world/env" <<ENV
export WINEPREFIX='$prefix'
export WINEDEBUG=-all
export WINEDLLOVERRIDES='mscoree,mshtml=;winemenubuilder.exe=d'
export WINEARCH=win64
export LC_ALL=ru_RU.UTF-8
export DISPLAY='$display'
export ZAV_FIXTURES='$winbuild\\fixtures'
export ZAV_BIN_DIR='$winbuild\\bin'
ENV
}

start_display() {
  if [ -f "$world/xvfb.pid" ] && kill -0 "$(cat "$world/xvfb.pid")" 2>/dev/null; then
    return
  fi
  local fifo="$world/displayfd"
  rm -f "$fifo"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -ac 3>"$fifo" >/dev/null 2>&1 &
  echo $! > "$world/xvfb.pid"
  for _ in $(seq 100); do
    [ -s "$fifo" ] && break
    sleep 0.1
  done
  [ -s "$fifo" ] || { echo "test-world: Xvfb did not start" >&2; exit 1; }
  echo ":$(head -n1 "$fifo" | tr -d '[:space:]')" > "$world/display"
}

configure_prefix() {
  # Registry of the test user: fonts that stand in for the Windows ones, the Vulkan renderer
  # (the GL one leaves Direct2D child windows blank), one virtual desktop, no crash dialog.
  cat > "$world/world.reg" <<'REG'
REGEDIT4

[HKEY_CURRENT_USER\Software\Wine\Fonts\Replacements]
"Segoe UI"="DejaVu Sans"
"Consolas"="DejaVu Sans Mono"
"Arial"="Liberation Sans"
"Times New Roman"="Liberation Serif"
"Courier New"="Liberation Mono"

[HKEY_CURRENT_USER\Software\Wine\Direct3D]
"renderer"="vulkan"

[HKEY_CURRENT_USER\Software\Wine\Explorer]
"Desktop"="Default"

[HKEY_CURRENT_USER\Software\Wine\Explorer\Desktops]
"Default"="1280x1024"

[HKEY_CURRENT_USER\Software\Wine\WineDbg]
"ShowCrashDialog"=dword:00000000
REG
  wine regedit /S "Z:${world//\//\\}\\world.reg" </dev/null >/dev/null 2>&1
  mkdir -p "$prefix/drive_c/windows/Fonts"
  # The runtime's own fonts (Tahoma and friends stand in for the system fonts): without them the
  # tests measure and draw text with whatever happens to be found, so a failed copy stops here.
  local fonts=(/usr/share/wine/fonts/*.ttf)
  if [ ! -f "${fonts[0]}" ]; then
    echo "test-world: no fonts in /usr/share/wine/fonts (is the wine package complete?)" >&2
    return 1
  fi
  cp -f "${fonts[@]}" "$prefix/drive_c/windows/Fonts/"
}

install_tools() {
  # External programs that later features run: tar.exe and ffmpeg.exe in system32.
  local sys32="$prefix/drive_c/windows/system32"
  local tar ffmpeg
  tar=$(bash "$here/provide-tar.sh")
  ffmpeg=$(bash "$here/provide-ffmpeg.sh")
  [ -f "$tar" ] && cp -f "$tar" "$sys32/tar.exe"
  [ -f "$ffmpeg" ] && cp -f "$ffmpeg" "$sys32/ffmpeg.exe"
  return 0
}

case "$cmd" in
  start)
    start_display
    write_env "$(cat "$world/display")"
    # shellcheck disable=SC1091
    . "$world/env"
    if [ ! -f "$prefix/.zav-ready" ]; then
      rm -rf "$prefix"; mkdir -p "$prefix"
      wine wineboot -i </dev/null >/dev/null 2>&1
      configure_prefix
      # End the server of the first boot: booting again in the same server leaves two service
      # managers, and then the RPC service fails and every COM start waits 10 s.
      wineserver -k 2>/dev/null || true
      wineserver -w 2>/dev/null || true
      touch "$prefix/.zav-ready"
    fi
    # Detached from our output: the server outlives this script and must not hold a pipe open.
    wineserver -p </dev/null >/dev/null 2>&1 || true  # already running: reuse it
    install_tools
    # Boot once with stdio detached so that services do not hold a test's output open.
    wine wineboot </dev/null >/dev/null 2>&1
    # Keep the virtual desktop alive between test processes: without it every process that
    # touches GDI first waits ~10 s for a new desktop to give up on the RPC service.
    setsid wine explorer /desktop=Default,1280x1024 </dev/null >/dev/null 2>&1 &
    sleep 2
    echo "test world up on $DISPLAY (prefix $prefix)"
    ;;
  stop)
    if [ -f "$world/env" ]; then
      # shellcheck disable=SC1091
      . "$world/env"
      wineserver -k 2>/dev/null || true
    fi
    if [ -f "$world/xvfb.pid" ]; then
      kill "$(cat "$world/xvfb.pid")" 2>/dev/null || true
      rm -f "$world/xvfb.pid"
    fi
    ;;
  *) echo "usage: $0 start|stop BUILD_DIR" >&2; exit 2 ;;
esac
