// torrent_bench: how long ReadTorrentFile takes for a torrent of many files: reading, parsing
// every value, decoding the texts and hashing the info dictionary with CNG SHA-1.
//
//   bash bench/torrent-show.sh /tmp/zav-10000.torrent     # makes the file, times transmission-show
//   cmake --build BUILD --target torrent_bench
//   bash tools/test-world.sh start BUILD
//   bash tools/wine-run.sh BUILD BUILD/bench/torrent_bench.exe 'Z:\tmp\zav-10000.torrent' [rounds]
//
// After one untimed pass that warms the file cache, the file is read `rounds` times (default 20).
// Prints the files, the size, the hash and the median and 95th percentile in milliseconds, and
// the same for the preview text (read and formatted).
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench_timing.h"  // beside this file
#include "main-program/special-viewers/torrent/torrent_info.h"

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: torrent_bench FILE.torrent [rounds]\n");
        return 2;
    }
    const std::wstring path = argv[1];
    const int rounds = argc > 2 ? std::max(1, _wtoi(argv[2])) : 20;
    TorrentInfo info;
    if (!ReadTorrentFile(path, info)) {
        std::fprintf(stderr, "torrent_bench: cannot read %ls\n", path.c_str());
        return 1;
    }
    std::printf("files %zu, total %llu bytes, hash %ls\n", info.files.size(),
                static_cast<unsigned long long>(info.totalSize), info.infoHash.c_str());
    std::vector<double> read;
    std::vector<double> preview;
    for (int i = 0; i < rounds; ++i) {
        double start = bench::NowMs();
        TorrentInfo again;
        if (!ReadTorrentFile(path, again) || again.infoHash != info.infoHash) {
            std::fprintf(stderr, "torrent_bench: the reading changed\n");
            return 1;
        }
        read.push_back(bench::NowMs() - start);
        start = bench::NowMs();
        const std::wstring text = TorrentPreviewText(path);
        preview.push_back(bench::NowMs() - start);
        if (text.empty()) return 1;
    }
    std::printf("ReadTorrentFile (parse + SHA-1)  rounds %d  median %.1f ms  p95 %.1f ms\n", rounds,
                bench::Percentile(read, 50), bench::Percentile(read, 95));
    std::printf("TorrentPreviewText               rounds %d  median %.1f ms  p95 %.1f ms\n", rounds,
                bench::Percentile(preview, 50), bench::Percentile(preview, 95));
    return 0;
}
