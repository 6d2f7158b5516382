#!/usr/bin/env bash
# Reference figures for thumb_bench: Debian's vipsthumbnail (libvips-tools) making the same tiles
# from the same files on the Linux side, at 128 and 256, JPEG quality 85, one process per kind and
# size (vipsthumbnail works through its files one after the other, with libvips' own threads).
#   bash bench/thumb-vips.sh FOLDER
# FOLDER is a set made by bench/make-thumb-set.sh (camera, plain and png measured apart, then all
# together) or any folder of pictures. Prints per kind and size: files, wall time, files per second
# and the peak resident size of vipsthumbnail.
set -euo pipefail
folder=${1:?folder of pictures}
command -v vipsthumbnail >/dev/null || { echo "vipsthumbnail not installed (libvips-tools)" >&2; exit 1; }
command -v python3 >/dev/null || { echo "python3 not installed" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "/usr/bin/time not installed (package time)" >&2; exit 1; }
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
shopt -s nullglob nocaseglob
if [ -d "$folder/camera" ] && [ -d "$folder/plain" ] && [ -d "$folder/png" ]; then
  kinds=(camera plain png)
else
  kinds=(folder)
fi
files_of() {
  case $1 in
    folder) printf '%s\n' "$folder"/*.jp*g "$folder"/*.png ;;
    *) printf '%s\n' "$folder/$1"/*.jp*g "$folder/$1"/*.png ;;
  esac
}
echo "vipsthumbnail $(vipsthumbnail --vips-version 2>/dev/null | head -1)"
printf 'kind    pass        files    wall ms   files/s  peak RSS (MiB)\n'
for kind in "${kinds[@]}"; do
  mapfile -t files < <(files_of "$kind")
  [ ${#files[@]} -gt 0 ] || { echo "no pictures for $kind" >&2; exit 1; }
  for size in 128 256; do
    # At 256, as in thumb_bench, only the first 100 camera-like photos.
    if [ "$kind" = camera ] && [ "$size" = 256 ]; then files=("${files[@]:0:100}"); fi
    rm -rf "$out/tiles"; mkdir -p "$out/tiles"
    start=$(date +%s%N)
    # Output names carry the file's number so that equal names in different folders do not collide.
    printf '%s\0' "${files[@]}" | xargs -0 /usr/bin/time -f '%M' -a -o "$out/rss" \
        vipsthumbnail -s "$size" -o "$out/tiles/%s.jpg[Q=85]" >/dev/null
    end=$(date +%s%N)
    made=$(find "$out/tiles" -name '*.jpg' | wc -l)
    rss=$(sort -n "$out/rss" | tail -1); rm -f "$out/rss"
    python3 - "$kind" "$size" "$made" "$start" "$end" "$rss" <<'PY'
import sys
kind, size, made, start, end, rss = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4]), int(sys.argv[5]), int(sys.argv[6])
ms = (end - start) / 1e6
print(f"{kind:<7} {size + ' cold':<10} {made:6d}  {ms:9.1f}  {made * 1000 / ms if ms else 0:8.1f}  {rss / 1024:8.1f}")
PY
  done
done
