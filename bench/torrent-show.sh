#!/usr/bin/env bash
# Reference figures for torrent_bench: transmission-show (Debian's transmission-cli) reading the
# same torrent on the Linux side. Makes FILE first when it does not exist: a torrent of COUNT files
# (default 10,000) in 100 folders with Cyrillic names, 16 KiB pieces, one tracker.
#   bash bench/torrent-show.sh FILE [COUNT] [ROUNDS]
# Prints the file's size and hash, then the median and 95th percentile of ROUNDS (default 20)
# runs of transmission-show in milliseconds (a whole process each, parse, hash and print).
set -euo pipefail
file=${1:?torrent file}
count=${2:-10000}
rounds=${3:-20}
command -v transmission-show >/dev/null || { echo "transmission-show not installed (transmission-cli)" >&2; exit 1; }
command -v python3 >/dev/null || { echo "python3 not installed" >&2; exit 1; }
if [ ! -f "$file" ]; then
  python3 - "$file" "$count" <<'PY'
import sys
path, count = sys.argv[1], int(sys.argv[2])
def enc(v):
    if isinstance(v, int): return b"i%de" % v
    if isinstance(v, str): v = v.encode()
    if isinstance(v, bytes): return b"%d:%s" % (len(v), v)
    if isinstance(v, list): return b"l" + b"".join(enc(x) for x in v) + b"e"
    return b"d" + b"".join(enc(k) + enc(x) for k, x in sorted(v.items())) + b"e"
files = [{"length": 1000 + i, "path": ["папка %03d" % (i % 100), "файл %05d.bin" % i]} for i in range(count)]
total = sum(f["length"] for f in files)
piece = 16384
pieces = bytes(20) * ((total + piece - 1) // piece)
info = {"name": "Большая раздача", "piece length": piece, "pieces": pieces, "files": files}
open(path, "wb").write(enc({"announce": "http://tracker.example/announce", "created by": "bench",
                            "creation date": 1700000000, "info": info}))
PY
fi
echo "$(basename "$file"): $(stat -c %s "$file") bytes, $(transmission-show "$file" | grep -m1 -E '^\s*Hash' | tr -s ' ')"
python3 - "$file" "$rounds" <<'PY'
import subprocess, sys, time
path, rounds = sys.argv[1], int(sys.argv[2])
subprocess.run(["transmission-show", path], stdout=subprocess.DEVNULL, check=True)  # warm the cache
times = []
for _ in range(rounds):
    start = time.perf_counter()
    subprocess.run(["transmission-show", path], stdout=subprocess.DEVNULL, check=True)
    times.append((time.perf_counter() - start) * 1000)
times.sort()
p95 = times[min(len(times) - 1, max(0, -(-95 * len(times) // 100) - 1))]
print(f"transmission-show  rounds {rounds}  median {times[len(times) // 2]:.1f} ms  p95 {p95:.1f} ms")
PY
