#!/usr/bin/env bash
# Reads back every exported clip of a check folder with ffprobe and compares it with the
# <name>.expect beside it (width, height, duration in seconds, audio 0/1): the frame size exactly,
# the duration within 0.15 s, a sound stream present or absent.
#   export_probe.sh CHECK_FOLDER
set -euo pipefail
dir=${1:?check folder}
checked=0
for expect in "$dir"/*.expect; do
  [ -e "$expect" ] || continue
  clip=${expect%.expect}.mp4
  [ -s "$clip" ] || { echo "check: $clip is missing" >&2; exit 1; }
  want_w=$(sed -n 's/^width=//p' "$expect"); want_h=$(sed -n 's/^height=//p' "$expect")
  want_d=$(sed -n 's/^duration=//p' "$expect"); want_a=$(sed -n 's/^audio=//p' "$expect")
  size=$(ffprobe -v error -select_streams v:0 -show_entries stream=width,height -of csv=p=0:s=x "$clip")
  [ "$size" = "${want_w}x${want_h}" ] || { echo "check: $clip is $size, expected ${want_w}x${want_h}" >&2; exit 1; }
  got_d=$(ffprobe -v error -show_entries format=duration -of default=nw=1:nk=1 "$clip")
  awk -v a="$got_d" -v b="$want_d" 'BEGIN { d = a - b; if (d < 0) d = -d; exit !(d <= 0.15) }' ||
    { echo "check: $clip lasts $got_d s, expected $want_d s" >&2; exit 1; }
  audio=$(ffprobe -v error -select_streams a -show_entries stream=index -of csv=p=0 "$clip" | wc -l)
  [ "$((audio > 0 ? 1 : 0))" = "$want_a" ] || { echo "check: $clip has $audio sound streams, expected audio=$want_a" >&2; exit 1; }
  echo "check: $(basename "$clip") ${size} ${got_d} s audio=${want_a}"
  checked=$((checked + 1))
done
[ "$checked" -gt 0 ] || { echo "check: no exported clip in $dir" >&2; exit 1; }
echo "check: all $checked exports match"
