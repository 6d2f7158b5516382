#!/usr/bin/env bash
# Reference figures for comic_bench: Debian's bsdtar (libarchive-tools) listing the same book and
# extracting its first page on the Linux side, one process per step as tar.exe runs.
#   bash bench/comic-bsdtar.sh BOOK.cbz [rounds]
# Prints the median and the 90th percentile of each step in milliseconds.
set -euo pipefail
book=${1:?book .cbz}
rounds=${2:-10}
command -v bsdtar >/dev/null || { echo "bsdtar not installed (libarchive-tools)" >&2; exit 1; }
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
first=$(bsdtar -tf "$book" | LC_ALL=C sort -V | head -1)
list=() extract=()
for _ in $(seq 1 "$rounds"); do
  start=$(date +%s%N); bsdtar -tf "$book" >/dev/null; end=$(date +%s%N)
  list+=($(( (end - start) / 1000 )))
  rm -rf "$out/x"; mkdir -p "$out/x"
  start=$(date +%s%N); bsdtar -xf "$book" -C "$out/x" "$first"; end=$(date +%s%N)
  extract+=($(( (end - start) / 1000 )))
done
python3 - "$(bsdtar -tf "$book" | wc -l)" "${list[*]}" "${extract[*]}" <<'PY'
import sys
def pct(values, p):
    values = sorted(values)
    rank = max(1, min(len(values), int(p / 100 * len(values) + 0.999999)))
    return values[rank - 1] / 1000
entries, lists, extracts = int(sys.argv[1]), [int(v) for v in sys.argv[2].split()], [int(v) for v in sys.argv[3].split()]
print(f"bsdtar, book of {entries} entries, {len(lists)} rounds")
print(f"{'step':<28} {'median ms':>10} {'p90 ms':>10}")
print(f"{'list pages (bsdtar -tf)':<28} {pct(lists, 50):10.1f} {pct(lists, 90):10.1f}")
print(f"{'first page (bsdtar -xf)':<28} {pct(extracts, 50):10.1f} {pct(extracts, 90):10.1f}")
PY
