#!/usr/bin/env bash
# Runs one Windows program inside the test world of the build folder given first.
# ctest uses it as the emulator for every test executable.
set -uo pipefail
build=${1:?build dir}; shift
env_file="$build/test-world/env"
if [ ! -f "$env_file" ]; then
  echo "wine-run: no test world in $build; start it with tools/test-world.sh start $build" >&2
  exit 1
fi
# shellcheck disable=SC1090
. "$env_file"
# A crash in a thread's teardown can end the process with exit code 0; the runtime still says
# so on standard error, and that must fail the run.
errors=$(mktemp)
trap 'rm -f "$errors"' EXIT
wine "$@" 2>"$errors"
rc=$?
cat "$errors" >&2
if [ "$rc" -eq 0 ] && grep -q 'Unhandled exception\|Unhandled page fault' "$errors"; then
  echo "wine-run: the program crashed (see above)" >&2
  rc=70
fi
exit "$rc"
