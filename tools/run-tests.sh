#!/usr/bin/env bash
# Sets up a Debian 12 machine when needed, builds the three programs and every test for Windows,
# starts the test world and runs all tests headless through Wine.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build"
bash "$root/tools/setup-debian.sh"
cmake -S "$root" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" -DCMAKE_BUILD_TYPE=Release
cmake --build "$build" -j"$(nproc)"
bash "$root/tools/test-world.sh" start "$build"
trap 'bash "$root/tools/test-world.sh" stop "$build"' EXIT
ctest --test-dir "$build" --output-on-failure -j2 --timeout 600
