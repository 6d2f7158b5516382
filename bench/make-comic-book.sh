#!/usr/bin/env bash
# A 500-page comic book for comic_bench and comic-bsdtar.sh: 1200 x 1800 JPEG pages (about 300 KB
# each, every page its own bytes) in page001.jpg .. page500.jpg, zipped with `zip` as CBZ files are.
#   bash bench/make-comic-book.sh OUT.cbz [pages]
set -euo pipefail
out=$(realpath -m "${1:?output .cbz}")
pages=${2:-500}
for tool in convert zip; do
  command -v "$tool" >/dev/null || { echo "make-comic-book: missing $tool (see tools/setup-debian.sh)" >&2; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
convert -size 1200x1800 plasma:fractal -seed 5 -quality 85 "$work/base.jpg"
for i in $(seq 1 "$pages"); do
  name=$(printf 'page%03d.jpg' "$i")
  # The same picture with the page number in a comment: each page differs, as real pages do.
  cp "$work/base.jpg" "$work/$name"
  printf 'page %d' "$i" >> "$work/$name"
done
rm "$work/base.jpg"
rm -f "$out"
(cd "$work" && zip -q -X "$out" page*.jpg)
echo "$out: $pages pages, $(stat -c %s "$out") bytes"
