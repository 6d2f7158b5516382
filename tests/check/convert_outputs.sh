#!/usr/bin/env bash
# Reads the pictures convert_image_test wrote, with ImageMagick's identify and exiftool: the format,
# the size, the PNG interlace method and row filters, the JPEG sampling factors (only where the
# runtime's encoder honours them), the EXIF kept or removed with its orientation, the resolution.
#   convert_outputs.sh CHECK_FOLDER
set -euo pipefail
dir=${1:?check folder}
fail=0
say() { echo "check: $*" >&2; fail=1; }

expect() {  # file, identify format, expected text
  local got
  got=$(identify -format "$2" "$dir/$1" 2>/dev/null) || { say "$1: identify cannot read it"; return; }
  [ "$got" = "$3" ] || say "$1: '$2' gave '$got', expected '$3'"
}

for f in o6-to-png.png o6-keep.jpg o6-strip.jpg dpi-to-png.png dpi-to-jpg.jpg alpha-to-jpg.jpg alpha-to-png.png \
         interlaced.png progressive-not.png filter-1.png filter-6.png sub-420.jpg sub-444.jpg; do
  [ -s "$dir/$f" ] || say "$f is missing or empty"
done
[ "$fail" = 0 ] || exit 1

# Format and size.
expect o6-to-png.png '%m %wx%h' 'PNG 48x64'
expect o6-keep.jpg '%m %wx%h' 'JPEG 64x48'
expect o6-strip.jpg '%m %wx%h' 'JPEG 48x64'
expect alpha-to-jpg.jpg '%m %wx%h' 'JPEG 100x80'
expect alpha-to-png.png '%m %wx%h %A' 'PNG 100x80 True'

# Upright pixels: the top-left corner of the turned picture is red, the bottom right yellow.
expect o6-to-png.png '%[fx:p{4,4}.r>0.9 && p{4,4}.g<0.1 && p{4,4}.b<0.1]' 1
expect o6-to-png.png '%[fx:p{43,59}.r>0.9 && p{43,59}.g>0.9 && p{43,59}.b<0.1]' 1
expect o6-strip.jpg '%[fx:p{4,4}.r>0.8 && p{4,4}.g<0.2 && p{4,4}.b<0.2]' 1
# Laid on white: the transparent columns are white, the opaque ones blue.
expect alpha-to-jpg.jpg '%[fx:p{85,40}.r>0.95 && p{85,40}.g>0.95 && p{85,40}.b>0.95]' 1
expect alpha-to-jpg.jpg '%[fx:p{10,40}.b>0.9 && p{10,40}.r<0.1]' 1

# EXIF: carried over with its orientation and camera model, or gone.
[ "$(exiftool -s3 -n -Orientation "$dir/o6-keep.jpg")" = 6 ] || say "o6-keep.jpg: orientation is not 6"
[ "$(exiftool -s3 -Model "$dir/o6-keep.jpg")" = "ZAV Test Camera" ] || say "o6-keep.jpg: the camera model was lost"
valid=$(exiftool -s3 -validate "$dir/o6-keep.jpg")
[ "$valid" = OK ] || say "o6-keep.jpg: exiftool finds the file's structure wrong: $valid"
for f in o6-strip.jpg o6-to-png.png; do
  [ -z "$(exiftool -s3 -n -Orientation "$dir/$f")" ] || say "$f: still has an orientation tag"
  [ -z "$(exiftool -s3 -Model "$dir/$f")" ] || say "$f: still has the camera model"
done

# Resolution (dots per inch; PNG keeps it per metre).
res=$(identify -units PixelsPerInch -format '%x %y' "$dir/dpi-to-png.png")
python3 -c "import sys; x, y = map(float, sys.argv[1:]); sys.exit(abs(x - 300) > 0.6 or abs(y - 150) > 0.6)" $res \
  || say "dpi-to-png.png: resolution $res, expected 300 150"
expect dpi-to-jpg.jpg '%x %y %U' '300 150 PixelsPerInch'

# PNG interlace (Adam7) and row filters, read from the file's own chunks.
expect interlaced.png '%[png:IHDR.interlace_method]' '1 (Adam7 method)'
expect progressive-not.png '%[png:IHDR.interlace_method]' '0 (Not interlaced)'
python3 - "$dir" <<'PY' || fail=1
import os, struct, sys, zlib
folder = sys.argv[1]
def filters(name):
    data = open(os.path.join(folder, name), "rb").read()
    pos, idat, width, height = 8, b"", 0, 0
    while pos + 8 <= len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            assert depth == 8 and colour == 6, f"{name}: not 8-bit RGBA"
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    raw = zlib.decompress(idat)
    row = 1 + width * 4
    return {raw[r * row] for r in range(height)}
bad = False
for n in range(1, 6):  # none, Sub, Up, Average, Paeth: every row carries that filter (type n - 1)
    got = filters(f"filter-{n}.png")
    if got != {n - 1}:
        print(f"check: filter-{n}.png: row filters {sorted(got)}, expected [{n - 1}]", file=sys.stderr)
        bad = True
if not filters("filter-6.png") <= {0, 1, 2, 3, 4}:
    print("check: filter-6.png: unknown row filters", file=sys.stderr)
    bad = True
sys.exit(1 if bad else 0)
PY

# JPEG sampling factors: this runtime's encoder always writes 4:2:0 (it takes the value and ignores
# it), so only that is asserted; on a platform that honours it sub-444.jpg would read 1x1.
expect sub-420.jpg '%[jpeg:sampling-factor]' '2x2,1x1,1x1'
echo "not checked: sub-444.jpg reads $(identify -format '%[jpeg:sampling-factor]' "$dir/sub-444.jpg") (the runtime's encoder ignores the subsampling value)"

exit "$fail"
