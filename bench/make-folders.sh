#!/usr/bin/env bash
# Makes the large benchmark folders from the Linux side, where it takes seconds instead of the
# quarter of an hour it takes inside the runtime: BASE/files-1000, files-10000, files-100000,
# each with a "ready" sub-folder that marks it finished. list_bench and browser_bench use them.
#   bash bench/make-folders.sh build/wineprefix/drive_c/users/$USER/Temp/zav-list-bench
set -euo pipefail
base=${1:?base folder}
python3 - "$base" <<'PY'
import os, sys
base = sys.argv[1]
kinds = ['IMG_%06d.jpg', 'photo %d.png', 'Видео %d.mp4', 'scan-%d.tif', 'notes %d.txt']
for count in (1000, 10000, 100000):
    d = os.path.join(base, 'files-%d' % count)
    if os.path.isdir(os.path.join(d, 'ready')):
        continue
    os.makedirs(d, exist_ok=True)
    for i in range(count):
        with open(os.path.join(d, kinds[i % 5] % i), 'ab') as f:
            f.write(b'x' * (i % 50))
    os.makedirs(os.path.join(d, 'ready'))
print('folders ready in', base)
PY
