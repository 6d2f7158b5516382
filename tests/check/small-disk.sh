#!/usr/bin/env bash
# A tiny disk for the tests of a full disk: a 256 KB tmpfs mounted at the folder given, when this
# machine lets the test run mount one (root, or a user allowed to mount), else the folder holds a
# file "unavailable" saying why, and the Windows test skips its case and says so.
#   small-disk.sh mount DIR | unmount DIR
set -uo pipefail
cmd=${1:?mount or unmount}
dir=${2:?folder}
case "$cmd" in
mount)
  mountpoint -q "$dir" 2>/dev/null && umount "$dir" 2>/dev/null
  rm -rf "$dir"
  mkdir -p "$dir"
  if why=$(mount -t tmpfs -o size=256k,mode=0777 zav-small-disk "$dir" 2>&1); then
    echo "small disk mounted at $dir"
  else
    echo "no small disk: $why" | tee "$dir/unavailable"
  fi
  ;;
unmount)
  mountpoint -q "$dir" 2>/dev/null && umount "$dir"
  rm -rf "$dir"
  ;;
esac
exit 0
