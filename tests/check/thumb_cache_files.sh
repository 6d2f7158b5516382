#!/usr/bin/env bash
# Reads the thumbnail cache files that thumb_cache_files_test wrote, with ImageMagick: every
# record of t128.idx must point at a JPEG inside t128.dat of the recorded size and of the colour
# listed in expected.txt ("width height red green blue", one line per stored tile, in order).
#   thumb_cache_files.sh CHECK_FOLDER
set -euo pipefail
dir=${1:?check folder}
for f in t128.idx t128.dat expected.txt; do
  [ -s "$dir/$f" ] || { echo "check: $dir/$f is missing or empty" >&2; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The records: 40 bytes each, little-endian key, stamp, file size, offset (8 bytes each), length
# (4), width and height (2 each). Each JPEG is cut out of the data file as the record says.
python3 - "$dir" "$work" <<'PY'
import os, struct, sys
folder, work = sys.argv[1], sys.argv[2]
index = open(os.path.join(folder, "t128.idx"), "rb").read()
data = open(os.path.join(folder, "t128.dat"), "rb").read()
if len(index) % 40:
    sys.exit(f"check: index of {len(index)} bytes is not whole records")
with open(os.path.join(work, "records"), "w") as out:
    for i in range(len(index) // 40):
        key, stamp, size, offset, length, w, h = struct.unpack_from("<QQQQIHH", index, 40 * i)
        if offset + length > len(data):
            sys.exit(f"check: record {i} points past the data file ({offset}+{length} > {len(data)})")
        open(os.path.join(work, f"{i}.jpg"), "wb").write(data[offset:offset + length])
        out.write(f"{i} {w} {h}\n")
PY

tr -d '\r' < "$dir/expected.txt" > "$work/expected"  # written on Windows: CRLF lines
records=$(wc -l < "$work/records")
wanted=$(wc -l < "$work/expected")
[ "$records" -eq "$wanted" ] || { echo "check: $records records, $wanted tiles stored" >&2; exit 1; }

number() { [[ "$1" =~ ^[0-9]+$ ]]; }
failures=0
checked=0
while read -r i w h && read -r ew eh er eg eb <&3; do
  checked=$((checked + 1))
  for v in "$ew" "$eh" "$er" "$eg" "$eb"; do
    number "$v" || { echo "check: expected.txt line $checked is not five numbers" >&2; exit 1; }
  done
  got=$(identify -format '%m %w %h %[fx:round(255*mean.r)] %[fx:round(255*mean.g)] %[fx:round(255*mean.b)]' \
        "$work/$i.jpg" 2>&1) || { echo "check: record $i is not a picture: $got" >&2; failures=$((failures + 1)); continue; }
  read -r format gw gh gr gg gb <<<"$got"
  for v in "$gw" "$gh" "$gr" "$gg" "$gb"; do
    number "$v" || { echo "check: record $i: identify said \"$got\"" >&2; exit 1; }
  done
  problem=""
  [ "$format" = JPEG ] || problem+=" format $format;"
  [ "$gw x $gh" = "$w x $h" ] || problem+=" JPEG is $gw x $gh, record says $w x $h;"
  [ "$gw x $gh" = "$ew x $eh" ] || problem+=" JPEG is $gw x $gh, stored $ew x $eh;"
  for pair in "$gr $er" "$gg $eg" "$gb $eb"; do
    read -r a b <<<"$pair"
    if [ $(( a > b ? a - b : b - a )) -gt 12 ]; then
      problem+=" colour $gr,$gg,$gb, want about $er,$eg,$eb;"
      break
    fi
  done
  if [ -n "$problem" ]; then
    echo "check: record $i:$problem" >&2
    failures=$((failures + 1))
  else
    echo "record $i: $format $gw x $gh, colour $gr,$gg,$gb"
  fi
done < "$work/records" 3< "$work/expected"
[ "$checked" -eq "$records" ] || { echo "check: only $checked of $records records checked" >&2; exit 1; }
[ "$failures" -eq 0 ] || exit 1
echo "check: $records tiles read back by ImageMagick"
