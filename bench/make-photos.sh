#!/usr/bin/env bash
# Makes COUNT photo-sized JPEGs (4000 x 3000, 12 MP) in FOLDER for the benchmarks.
# Five different pictures are generated and copied under numbered names.
set -euo pipefail
out=${1:?folder}; count=${2:-50}
mkdir -p "$out"
for i in 0 1 2 3 4; do
  src="$out/.source-$i.jpg"
  [ -f "$src" ] || convert -size 1000x750 plasma:fractal -seed "$i" -resize 4000x3000! \
      -attenuate 0.3 +noise Gaussian -quality 90 "$src"
done
for n in $(seq 1 "$count"); do
  cp -f "$out/.source-$((n % 5)).jpg" "$out/photo$(printf '%03d' "$n").jpg"
done
echo "$count photos in $out"
