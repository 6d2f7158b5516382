#!/usr/bin/env bash
# Runs one Windows program inside the test world of the build folder given first.
# ctest uses it as the emulator for every test executable.
set -euo pipefail
build=${1:?build dir}; shift
env_file="$build/test-world/env"
if [ ! -f "$env_file" ]; then
  echo "wine-run: no test world in $build; start it with tools/test-world.sh start $build" >&2
  exit 1
fi
# shellcheck disable=SC1090
. "$env_file"
exec wine "$@"
