#!/usr/bin/env bash
# Makes the thumbnail benchmark's picture set in FOLDER, in three sub-folders:
#   camera/  CAMERA camera-like photos: 4000 x 3000 JPEGs carrying a 160 x 120 EXIF thumbnail
#            (and Make, Model, Orientation 1), as cameras and phones write them
#   plain/   PLAIN 12-megapixel JPEGs without EXIF (4000 x 3000)
#   png/     PNG PNGs of 1600 x 1200
# Defaults 800 + 100 + 100 = 1,000 files. Five different pictures of each kind are generated
# (about 20 s) and copied under numbered names, so the set is quick to make; a "ready" file
# marks a finished set and a second run does nothing.
#   bash bench/make-thumb-set.sh /tmp/zav-thumbs [CAMERA] [PLAIN] [PNG]
set -euo pipefail
out=${1:?folder}; camera=${2:-800}; plain=${3:-100}; png=${4:-100}
[ -f "$out/ready" ] && grep -qx "$camera $plain $png" "$out/ready" && { echo "set ready in $out"; exit 0; }
mkdir -p "$out/camera" "$out/plain" "$out/png" "$out/.sources"
rm -f "$out"/camera/* "$out"/plain/* "$out"/png/*
src="$out/.sources"
for i in 0 1 2 3 4; do
  [ -f "$src/plain-$i.jpg" ] || convert -size 1000x750 plasma:fractal -seed "$i" -resize 4000x3000! \
      -attenuate 0.3 +noise Gaussian -quality 90 "$src/plain-$i.jpg"
  if [ ! -f "$src/camera-$i.jpg" ]; then
    convert "$src/plain-$i.jpg" -resize 160x120! -strip -quality 80 "$src/thumb-$i.jpg"
    cp "$src/plain-$i.jpg" "$src/camera-$i.jpg"
    exiftool -q -overwrite_original -Make=ZAV -Model="Bench $i" -Orientation#=1 \
        "-ThumbnailImage<=$src/thumb-$i.jpg" "$src/camera-$i.jpg"
  fi
  [ -f "$src/png-$i.png" ] || convert -size 400x300 plasma:fractal -seed "$((i + 10))" -resize 1600x1200! \
      "PNG24:$src/png-$i.png"
done
for n in $(seq 1 "$camera"); do cp -f "$src/camera-$((n % 5)).jpg" "$out/camera/IMG_$(printf '%04d' "$n").jpg"; done
for n in $(seq 1 "$plain"); do cp -f "$src/plain-$((n % 5)).jpg" "$out/plain/photo$(printf '%04d' "$n").jpg"; done
for n in $(seq 1 "$png"); do cp -f "$src/png-$((n % 5)).png" "$out/png/image$(printf '%04d' "$n").png"; done
echo "$camera $plain $png" > "$out/ready"
echo "$camera camera-like, $plain plain JPEGs, $png PNGs in $out ($(du -sh "$out" | cut -f1))"
