#!/usr/bin/env bash
# Makes the video editor's benchmark clip once: FOLDER/clip1080.mp4, 1920 x 1080, 25 fps, H.264
# (a key frame every 2 s, as cameras and phones write; with the noise about 57 Mbit/s, a camera's
# high-quality mode), AAC sound, SECONDS long (default 60; 430 MB, about 4 min to make).
# A moving test pattern with noise, so that the encoder and the blur have real work.
# Also FOLDER/clip1080_10s.mp4: its first 10 s, copied without re-encoding, for export rounds that
# fit in a few minutes on a loaded machine.
set -euo pipefail
out=${1:?folder}; seconds=${2:-60}
mkdir -p "$out"
clip="$out/clip1080.mp4"
if [ ! -f "$clip" ]; then
  ffmpeg -hide_banner -loglevel error -y \
    -f lavfi -i "testsrc2=size=1920x1080:rate=25:duration=$seconds" \
    -f lavfi -i "sine=frequency=440:sample_rate=48000:duration=$seconds" \
    -vf "noise=alls=12:allf=t" -c:v libx264 -preset veryfast -crf 23 -g 50 -pix_fmt yuv420p \
    -c:a aac -b:a 128k -movflags +faststart "$clip.tmp.mp4"
  mv "$clip.tmp.mp4" "$clip"
fi
short="$out/clip1080_10s.mp4"
[ -f "$short" ] || ffmpeg -hide_banner -loglevel error -y -i "$clip" -t 10 -c copy -movflags +faststart "$short"
echo "$clip"
echo "$short"
