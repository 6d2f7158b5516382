#!/usr/bin/env bash
# The thumbnail benchmark in one run: ZAV Glimra's tiles and information column with one and with
# two workers (thumb_bench), then vipsthumbnail on the same files (thumb-vips.sh).
#   bash bench/make-thumb-set.sh /tmp/zav-thumbs        # once: 800 camera-like, 100 plain, 100 PNG
#   bash tools/test-world.sh start BUILD
#   bash bench/thumb-run.sh BUILD /tmp/zav-thumbs
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:?build dir}; folder=${2:?picture folder}
folder=$(cd "$folder" && pwd)
exe="$build/bench/thumb_bench.exe"
[ -f "$exe" ] || { echo "build thumb_bench first: cmake --build $build --target thumb_bench" >&2; exit 1; }
winpath="Z:${folder//\//\\}"
start=$(date +%s)
for workers in 1 2; do
  bash "$here/../tools/wine-run.sh" "$build" "$exe" "$winpath" "$workers" 2> >(grep -v fixme >&2)
  echo
done
bash "$here/thumb-vips.sh" "$folder"
echo "whole run: $(( $(date +%s) - start )) s"
