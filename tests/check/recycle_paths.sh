#!/usr/bin/env bash
# Finds in the desktop's trash every name recycle_paths_test sent to the Recycle Bin (listed one per
# line in recycled.txt): the item under Trash/files and its record under Trash/info naming the
# original path; the folder arrives with what it held.
#   recycle_paths.sh CHECK_FOLDER
set -euo pipefail
dir=${1:?check folder}
list="$dir/recycled.txt"
trash="$dir/xdg/Trash"
[ -s "$list" ] || { echo "check: $list is missing or empty" >&2; exit 1; }
count=0
while IFS= read -r name; do
  [ -n "$name" ] || continue
  [ -e "$trash/files/$name" ] || { echo "check: $name is not in $trash/files" >&2; exit 1; }
  info="$trash/info/$name.trashinfo"
  [ -s "$info" ] || { echo "check: no trash record $info" >&2; exit 1; }
  grep -q '^\[Trash Info\]' "$info" || { echo "check: $info is no trash record" >&2; exit 1; }
  grep -q '^Path=.*' "$info" || { echo "check: $info names no original path" >&2; exit 1; }
  count=$((count + 1))
done < "$list"
[ "$count" -eq 2 ] || { echo "check: expected 2 names, read $count" >&2; exit 1; }
folder=$(sed -n 2p "$list")
[ -e "$trash/files/$folder/внутри.txt" ] || { echo "check: the folder lost its contents" >&2; exit 1; }
echo "check: both items are in the trash with their records"
