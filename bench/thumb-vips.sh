#!/usr/bin/env bash
# Reference figures for thumb_bench: Debian's vipsthumbnail (libvips-tools) making the same tiles
# from the same folder on the Linux side, at 128 and 256, JPEG quality 85, one process per size.
#   bash bench/thumb-vips.sh FOLDER
# Prints per size: tiles, wall time, tiles per second and the peak resident size of vipsthumbnail.
set -euo pipefail
folder=${1:?folder of JPEG photos}
command -v vipsthumbnail >/dev/null || { echo "vipsthumbnail not installed (libvips-tools)" >&2; exit 1; }
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
shopt -s nullglob nocaseglob
files=("$folder"/*.jpg "$folder"/*.jpeg)
[ ${#files[@]} -gt 0 ] || { echo "no JPEG files in $folder" >&2; exit 1; }
echo "${#files[@]} photos, vipsthumbnail $(vipsthumbnail --vips-version 2>/dev/null | head -1)"
printf 'size  tiles    wall ms   tiles/s  peak MiB\n'
for size in 128 256; do
  rm -f "$out"/*
  start=$(date +%s%N)
  /usr/bin/time -f '%M' -o "$out/rss" vipsthumbnail -s "$size" -o "$out/%s.jpg[Q=85]" "${files[@]}"
  end=$(date +%s%N)
  made=$(find "$out" -name '*.jpg' | wc -l)
  python3 - "$size" "$made" "$start" "$end" "$(cat "$out/rss")" <<'PY'
import sys
size, made, start, end, rss = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4]), int(sys.argv[5])
ms = (end - start) / 1e6
print(f"{int(size):4d}  {made:5d}  {ms:9.1f}  {made * 1000 / ms if ms else 0:8.1f}  {rss / 1024:8.1f}")
PY
done
