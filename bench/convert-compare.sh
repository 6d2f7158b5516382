#!/usr/bin/env bash
# The batch conversion's speed beside Linux tools on the same photos: convert_bench through the
# test runtime, then ImageMagick's `convert` and libvips' `vips copy` converting every photo to
# JPEG (quality 88, 4:4:4) and to PNG, one file after the other, one process per file.
#   bash bench/convert-compare.sh BUILD FOLDER [count] [jpeg|png]
# FOLDER: photos made by bench/make-photos.sh (e.g. 200 of 12 MP); count: the first N of them;
# the format: both when not given (PNG of 12 MP photos takes seconds a file with every tool).
# Prints per tool and format: files, wall time and files per second.
set -euo pipefail
build=$(cd "${1:?build folder}" && pwd)
folder=$(cd "${2:?folder of photos}" && pwd)
count=${3:-100000}
only=${4:-}
here=$(cd "$(dirname "$0")" && pwd)
command -v vips >/dev/null || { echo "vips not installed (libvips-tools)" >&2; exit 1; }
command -v convert >/dev/null || { echo "convert not installed (imagemagick)" >&2; exit 1; }
[ -x "$build/bench/convert_bench.exe" ] || { echo "build the convert_bench target first" >&2; exit 1; }
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
shopt -s nullglob nocaseglob
files=("$folder"/*.jpg "$folder"/*.jpeg "$folder"/*.png)
files=("${files[@]:0:$count}")
[ ${#files[@]} -gt 0 ] || { echo "no pictures in $folder" >&2; exit 1; }

echo "== convert_bench (this program, WIC under the test runtime), ${#files[@]} files"
bash "$here/../tools/wine-run.sh" "$build" "$build/bench/convert_bench.exe" "Z:${folder//\//\\}" "${#files[@]}" $only

echo "== Linux tools on the same files"
printf 'tool         format  files   wall ms   files/s\n'
run() {  # tool, format, command template (IN and OUT replaced)
  local tool=$1 format=$2 ext start end made
  ext=$([ "$format" = JPEG ] && echo jpg || echo png)
  rm -rf "$out/x"; mkdir -p "$out/x"
  start=$(date +%s%N)
  local n=0
  for f in "${files[@]}"; do
    n=$((n + 1))
    case $tool in
      imagemagick) if [ "$format" = JPEG ]; then convert "$f" -quality 88 -sampling-factor 1x1 "$out/x/$n.jpg"
                   else convert "$f" "PNG32:$out/x/$n.png"; fi ;;
      vips) if [ "$format" = JPEG ]; then vips copy "$f" "$out/x/$n.jpg[Q=88,no-subsample]"
            else vips copy "$f" "$out/x/$n.png"; fi ;;
    esac
  done
  end=$(date +%s%N)
  made=$(find "$out/x" -name "*.$ext" | wc -l)
  python3 -c "import sys; t, f, n, ms = sys.argv[1], sys.argv[2], int(sys.argv[3]), (int(sys.argv[5]) - int(sys.argv[4])) / 1e6; print(f'{t:<12} {f:<6} {n:6d} {ms:9.0f} {n * 1000 / ms:9.2f}')" \
    "$tool" "$format" "$made" "$start" "$end"
}
for tool in imagemagick vips; do
  for format in JPEG PNG; do
    [ -z "$only" ] || [ "${only,,}" = "${format,,}" ] || continue
    run "$tool" "$format"
  done
done
