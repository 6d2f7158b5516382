#!/usr/bin/env bash
# Finds in the desktop's trash everything a test sent to the Recycle Bin, listed one per line in
# recycled.txt of its check folder: a plain name is an item under Trash/files with its record under
# Trash/info naming the original path; a name with "/" is something a trashed folder must still
# hold (the folder arrives with its contents).
#   recycle_paths.sh CHECK_FOLDER
set -euo pipefail
dir=${1:?check folder}
list="$dir/recycled.txt"
trash="$dir/xdg/Trash"
[ -s "$list" ] || { echo "check: $list is missing or empty" >&2; exit 1; }
items=0
while IFS= read -r name; do
  [ -n "$name" ] || continue
  [ -e "$trash/files/$name" ] || { echo "check: $name is not in $trash/files" >&2; exit 1; }
  case "$name" in
    */*) continue ;;
  esac
  info="$trash/info/$name.trashinfo"
  [ -s "$info" ] || { echo "check: no trash record $info" >&2; exit 1; }
  grep -q '^\[Trash Info\]' "$info" || { echo "check: $info is no trash record" >&2; exit 1; }
  grep -q '^Path=.*' "$info" || { echo "check: $info names no original path" >&2; exit 1; }
  items=$((items + 1))
done < "$list"
[ "$items" -gt 0 ] || { echo "check: the list names no trashed item" >&2; exit 1; }
echo "check: all $items items are in the trash with their records and contents"
