#!/usr/bin/env bash
# Installs what building and testing need on a Debian 12 machine, only what is missing.
# Safe to run again: it does nothing when everything is present.
set -euo pipefail

packages=(
  cmake make git ca-certificates
  g++-mingw-w64-x86-64-posix mingw-w64-tools libz-mingw-w64-dev googletest
  wine wine64 xvfb xauth xdotool imagemagick mesa-vulkan-drivers libvulkan1
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-plugins-bad
  gstreamer1.0-plugins-ugly gstreamer1.0-libav
  fonts-dejavu-core fonts-liberation locales
  libimage-exiftool-perl libvips-tools dpkg-dev nodejs npm
  python3 time fonts-wine
  # Independent readers for the checks on the Linux side of what the programs write.
  ffmpeg assimp-utils librsvg2-bin transmission-cli jq libarchive-tools zip openssl
  # The fuzzing build: clang with its sanitizer and libFuzzer runtime.
  clang libclang-rt-14-dev
)

as_root() { if [ "$(id -u)" = 0 ]; then "$@"; else sudo "$@"; fi; }

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
# nodejs/npm may come from elsewhere than apt: a working npm is enough.
if command -v npm >/dev/null 2>&1; then
  missing=("${missing[@]/nodejs}"); missing=("${missing[@]/npm}")
fi
filtered=()
for p in "${missing[@]}"; do [ -n "$p" ] && filtered+=("$p"); done
if [ ${#filtered[@]} -gt 0 ]; then
  echo "setup: installing ${filtered[*]}"
  as_root apt-get update -q
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${filtered[@]}"
fi

# Russian users: the tests run Wine with the ru_RU locale (ANSI code page 1251).
if ! locale -a 2>/dev/null | grep -qi '^ru_RU\.utf-\?8$'; then
  as_root localedef -i ru_RU -f UTF-8 ru_RU.UTF-8
fi

# The runtime's own fonts are copied into every test prefix (tools/test-world.sh): check now that
# they are there, so that a broken installation fails the setup instead of the text tests.
if ! compgen -G '/usr/share/wine/fonts/*.ttf' >/dev/null; then
  echo "setup: /usr/share/wine/fonts/*.ttf is missing; reinstall wine (libwine)" >&2
  exit 1
fi
