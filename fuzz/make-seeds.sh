#!/usr/bin/env bash
# Seed corpora for the fuzz targets, one folder per target, made from the generated fixtures
# (tests/fixtures/make-*.sh) and from a few inputs written here.
#   make-seeds.sh FIXTURE_FOLDER OUTPUT_FOLDER
set -euo pipefail
fixtures=${1:?fixture folder}
out=${2:?seed folder}
rm -rf "$out"
mkdir -p "$out"/{exif_reader_fuzz,jpeg_header_fuzz,gif_canvas_fuzz,thumb_record_fuzz,probe_parser_fuzz,settings_json_fuzz,progress_line_fuzz}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The bencode reader: the torrent fixtures (tests/fixtures/make-torrents.py) whole.
mkdir -p "$out/bencode_fuzz" && cp "$fixtures"/torrent/*.torrent "$out/bencode_fuzz/" 2>/dev/null || true

# The EXIF reader looks at the start of a JPEG only: the first 64 KiB of every JPEG fixture (the
# 100 MiB ones are sparse files), and the bare TIFF data of each EXIF block.
for f in "$fixtures"/*.jpg "$fixtures"/*.JPG; do
  [ -f "$f" ] || continue
  head -c 65536 "$f" > "$out/exif_reader_fuzz/$(basename "$f")"
done
python3 - "$out/exif_reader_fuzz" <<'PY'
import os, sys
folder = sys.argv[1]
for name in sorted(os.listdir(folder)):
    data = open(os.path.join(folder, name), "rb").read()
    at = data.find(b"Exif\0\0")
    if at >= 0:
        open(os.path.join(folder, name + ".tiff"), "wb").write(data[at + 6:])
PY

# The frame header reader and the eighth-scale decoder: small JPEGs whole, in the layouts the
# decoder takes (gray, 4:4:4, 4:2:0, 4:2:2) and some it refuses (progressive, 12 bits is not made).
for f in "$fixtures"/orient-*.jpg "$fixtures"/truncated.jpg "$fixtures"/not-a-picture.jpg; do
  [ -f "$f" ] && cp "$f" "$out/jpeg_header_fuzz/"
done
convert -size 37x21 gradient:'#ff8000-#0040ff' -strip "$work/grad.png"
convert "$work/grad.png" -colorspace Gray -quality 80 "JPEG:$out/jpeg_header_fuzz/gray.jpg"
convert "$work/grad.png" -sampling-factor 2x2 -quality 80 "JPEG:$out/jpeg_header_fuzz/420.jpg"
convert "$work/grad.png" -sampling-factor 2x1 -quality 80 "JPEG:$out/jpeg_header_fuzz/422.jpg"
convert "$work/grad.png" -interlace JPEG -quality 80 "JPEG:$out/jpeg_header_fuzz/progressive.jpg"

# The GIF arithmetic reads its geometry and pixels from the bytes through FuzzedDataProvider:
# fixed pseudo-random inputs of a few lengths, one per operation (the first byte picks it).
python3 - "$out/gif_canvas_fuzz" <<'PY'
import os, random, sys
rng = random.Random(8)
for op in range(4):
    for length in (16, 200, 2000, 9000):
        data = bytearray(rng.getrandbits(8) for _ in range(length))
        # FuzzedDataProvider takes integers from the end of the data: the last byte picks the operation.
        data[-1] = op
        open(os.path.join(sys.argv[1], f"op{op}-{length}.bin"), "wb").write(bytes(data))
PY

# Index files as the cache writes them, behind the data file size (8 bytes) and the tile size
# (2 bytes): usable records, records past the data's end, too long, too large, a torn last one.
python3 - "$out/thumb_record_fuzz" <<'PY'
import os, struct, sys
def record(key, stamp, size, offset, length, w, h):
    return struct.pack("<QQQQIHH", key, stamp, size, offset, length, w, h)
def seed(name, data_size, tile, records, tail=b""):
    body = struct.pack("<Qh", data_size, tile) + b"".join(records) + tail
    open(os.path.join(sys.argv[1], name), "wb").write(body)
good = [record(0x1111, 0x2222, 5000, 0, 1200, 96, 64), record(0x1111, 0x2223, 5000, 1200, 800, 128, 128)]
seed("good.idx", 2000, 128, good)
seed("past-end.idx", 1500, 128, good)
seed("too-long.idx", 1 << 40, 256, [record(1, 2, 3, 0, 5 << 20, 10, 10)] + good)
seed("too-large.idx", 2000, 64, good)
seed("torn.idx", 2000, 128, good, good[0][:17])
seed("empty.idx", 0, 0, [])
PY
# What ffmpeg prints about the preview clips (the Linux ffmpeg: the same shapes), and a rotated
# stream in the older shape with the rotation in the stream's metadata and side data.
for f in "$fixtures"/kp-*; do
  [ -f "$f" ] && { ffmpeg -hide_banner -i "$f" 2>&1 || true; } > "$out/probe_parser_fuzz/$(basename "$f").txt"
done
printf '%s\n' "Input #0, mov,mp4,m4a,3gp,3g2,mj2, from 'r.mp4':" \
  "  Duration: 00:00:02.00, start: 0.000000, bitrate: 85 kb/s" \
  "    Stream #0:0(und): Video: h264 (avc1 / 0x31637661), yuv420p, 64x48, 25 fps, 25 tbr, 12800 tbn, 50 tbc" \
  "    Metadata:" "      rotate          : 90" "    Side data:" "      displaymatrix: rotation of -90.00 degrees" \
  "    Stream #0:1(und): Audio: aac (LC) (mp4a / 0x6134706D), 44100 Hz, mono, fltp, 69 kb/s" \
  > "$out/probe_parser_fuzz/rotated-4.1.txt"

# settings.json texts: the file the defaults make, escapes and surrogates, the number forms the
# reader takes beyond JSON, and refusals (nesting, a comma before the brace).
python3 - "$out/settings_json_fuzz" <<'PY'
import os, sys
seeds = {
    "defaults.json": '{\n  "crop_enabled": false,\n  "aspect": "\u0421\u0432\u043e\u0431\u043e\u0434\u043d\u043e",\n  "border_color": "#ffffff",\n  "border_thickness": 5,\n  "text_angle": 0,\n  "text_bg_enabled": true,\n  "logo_path": ""\n}',
    "escapes.json": '{"t": "a\\tb\\n\\"q\\"\\\\ \\/ \\u0001 \\u00e9 \\ud83d\\ude00 \\ud800x \\udc00"}',
    "numbers.json": '{"a": +5, "b": .5, "c": 0x1F, "d": 0x1.8p1, "e": -Infinity, "f": nan(x), "g": 1e999, "h": 12.5e-2, "i": 0x}',
    "literals.json": '\ufeff {"t": true, "f": false, "n": null, "t": 1} trailing',
    "nested.json": '{"a": 1, "b": {"c": [1, 2]}}',
    "comma.json": '{"a": 1,}',
}
for name, text in seeds.items():
    open(os.path.join(sys.argv[1], name), "wb").write(text.encode("utf-8"))
PY

# ffmpeg's progress and log output: the first byte picks the chunking and the expected duration.
python3 - "$out/progress_line_fuzz" <<'PY'
import os, sys
progress = b"frame=10\nfps=0.0\nout_time_us=1500000\nout_time_ms=1500000\nout_time=00:00:01.500000\nprogress=continue\nout_time_us=N/A\nprogress=end\n"
log = b"Input #0, lavfi, from 'testsrc':\r\n  Duration: N/A\r\n\r\nframe=   10 fps=0.0 q=0.0 size=0kB\rframe=   20 fps=0.0\r\n" + b"x" * 5000 + b"\n"
for first, name, body in ((4, "progress", progress), (5, "progress-60", progress), (9, "log", log), (0, "negative", b"out_time_us=-5\nout_time_ms=99999999999999999999\n")):
    open(os.path.join(sys.argv[1], name + ".txt"), "wb").write(bytes([first]) + body)
PY
# tar's listings: the reference listings of the comic fixtures (UTF-8) and the same turned into
# code page 1251 with CRLF as tar.exe prints them, behind the first byte (cut flag and page limit).
mkdir -p "$out/tar_listing_fuzz"
python3 - "$fixtures/comics" "$out/tar_listing_fuzz" <<'PY'
import os, sys
src, dst = sys.argv[1:3]
for name in sorted(os.listdir(src)) if os.path.isdir(src) else []:
    if not name.endswith(".listing") or name.startswith("many"):
        continue
    text = open(os.path.join(src, name), "rb").read()
    open(os.path.join(dst, name), "wb").write(b"\xfe" + text)
    crlf = text.decode("utf-8", "replace").replace("\n", "\r\n").encode("cp1251", "replace")
    open(os.path.join(dst, name + ".cp1251"), "wb").write(b"\x15" + crlf)
open(os.path.join(dst, "hostile.txt"), "wb").write(b"\xff-rf.jpg\nq\"uote.jpg\n../up.jpg\nC:x.jpg\n\\abs.png\nok.JPG\nsub/\n__MACOSX/a.jpg\n.h.png\n")
PY
# The JSON re-indenter: the first byte picks the reading of the rest (0: a character a byte, the
# default limit; 1: UTF-16 pairs). The jq-made documents, and broken, deep and odd texts.
mkdir -p "$out/json_format_fuzz"
for f in "$fixtures"/json-*.json; do
  [ -f "$f" ] && { printf '\000'; cat "$f"; } > "$out/json_format_fuzz/$(basename "$f")"
done
python3 - "$out/json_format_fuzz" <<'PY'
import os, sys
seeds = {
    "open-string": b'\0{"a":"open',
    "backslash-end": b'\0["a\\',
    "unbalanced": b'\0{"a":[1,2}}]',
    "below-zero": b'\0]1[',
    "deep": b'\x04' + b'[' * 3000 + b']' * 3000,
    "empty-containers": b'\0[[],{},[ ],{ \r\n}]',
    "utf16": b'\x01' + '{"\u0438\u043c\u044f":["\U0001F600", "\ud800"]}'.encode('utf-16-le', 'surrogatepass'),
}
for name, data in seeds.items():
    open(os.path.join(sys.argv[1], name + ".txt"), "wb").write(data)
PY

# The EXIF splicing: an encoder's plain JPEG start and a camera JPEG, each pair behind the two
# bytes that tell where the first part ends.
mkdir -p "$out/exif_splice_fuzz"
python3 - "$fixtures" "$out/exif_splice_fuzz" <<'PY'
import os, sys
fixtures, folder = sys.argv[1], sys.argv[2]
def head(name, n=4096):
    path = os.path.join(fixtures, name)
    return open(path, "rb").read()[:n] if os.path.exists(path) else b""
plain = head("conv-dpi.jpg", 600)
for name in ("conv-o6.jpg", "orient-6.jpg", "thumb160.jpg"):
    giver = head(name)
    if plain and giver:
        open(os.path.join(folder, name), "wb").write(len(plain).to_bytes(2, "big") + plain + giver)
PY

echo "seeds ready in $out"
