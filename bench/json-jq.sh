#!/usr/bin/env bash
# Reference figures for json_bench: `jq --indent 2 .` pretty-printing the same 24 MiB JSON file
# on the Linux side. Makes the file first when it is missing: compact canonical JSON (`jq -c`) of
# objects with strings, numbers, nested arrays and Cyrillic text, just under 24 MiB.
#   bash bench/json-jq.sh FILE [rounds]
# Prints the file's size, then the median and the slowest of `rounds` runs (default 5) of jq, with
# its peak resident size.
set -euo pipefail
file=${1:?JSON file (made when missing)}
rounds=${2:-5}
command -v jq >/dev/null || { echo "jq not installed" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "/usr/bin/time not installed (package time)" >&2; exit 1; }
if [ ! -f "$file" ]; then
  python3 - "$file.tmp" <<'PY'
import json, sys
limit = 24 * 1024 * 1024 - 4096
out = open(sys.argv[1], "w", encoding="utf-8")
out.write("[")
size, i = 1, 0
while True:
    item = json.dumps({"id": i, "name": "Фото %d" % i, "path": "C:\\Фото\\IMG_%06d.jpg" % i,
                       "size": i * 7919 % 10000000, "tags": ["a%d" % (i % 13), "b"], "geo": {"lat": 55.75, "lon": 37.61},
                       "seen": i % 3 == 0, "note": None}, ensure_ascii=False, separators=(",", ":"))
    length = len(item.encode("utf-8")) + 1
    if size + length + 1 > limit:
        break
    out.write(("," if i else "") + item)
    size += length
    i += 1
out.write("]")
PY
  jq -c . "$file.tmp" | tr -d '\n' > "$file"
  rm -f "$file.tmp"
fi
echo "$file: $(stat -c %s "$file") bytes; jq $(jq --version)"
times=()
for _ in $(seq "$rounds"); do
  start=$(date +%s%N)
  /usr/bin/time -f '%M' -o /tmp/json-jq-rss.$$ jq --indent 2 . "$file" > /dev/null
  end=$(date +%s%N)
  times+=($(( (end - start) / 1000000 )))
done
rss=$(cat /tmp/json-jq-rss.$$); rm -f /tmp/json-jq-rss.$$
sorted=($(printf '%s\n' "${times[@]}" | sort -n))
echo "jq --indent 2 .: median ${sorted[$(( ${#sorted[@]} / 2 ))]} ms, slowest ${sorted[-1]} ms, peak RSS $((rss / 1024)) MiB"
