// json_bench: how long the JSON preview takes for a 24 MiB file: ReadDocument as the preview
// worker runs it (read at most 24 MiB, decode, cut to 4,194,304 characters, format, information
// lines), and the re-indenter alone over the whole decoded file, which is what `jq --indent 2 .`
// does with it on the Linux side (bench/json-jq.sh makes the file and prints jq's figures).
//
//   bash bench/json-jq.sh FILE                      # makes FILE when missing, times jq
//   cmake --build BUILD --target json_bench
//   bash tools/test-world.sh start BUILD
//   bash tools/wine-run.sh BUILD BUILD/bench/json_bench.exe Z:\path\to\FILE [rounds]
//
// Each step is timed `rounds` times (default 5) after one untimed pass that warms the file cache;
// the program prints the median and the 95th percentile in milliseconds.
#include <windows.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <string>
#include <vector>

#include "common/file_read.h"
#include "main-program/special-viewers/json/json_document.h"
#include "main-program/special-viewers/json/json_format.h"
#include "bench_timing.h"  // beside this file

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) {
        std::printf("usage: json_bench FILE [rounds]\n");
        return 2;
    }
    const std::wstring path = argv[1];
    const int rounds = argc > 2 ? std::max(1, _wtoi(argv[2])) : 5;

    std::vector<uint8_t> bytes;
    if (ReadWholeFile(path, bytes, size_t{1} << 30) != ReadResult::Ok || bytes.size() > size_t{INT_MAX}) {
        std::printf("cannot read %ls\n", path.c_str());
        return 1;
    }
    const int length = MultiByteToWideChar(CP_UTF8, 0, reinterpret_cast<const char*>(bytes.data()),
                                           static_cast<int>(bytes.size()), nullptr, 0);
    std::wstring whole(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, reinterpret_cast<const char*>(bytes.data()), static_cast<int>(bytes.size()),
                        whole.data(), length);
    std::printf("%ls: %zu bytes, %zu characters\n", path.c_str(), bytes.size(), whole.size());

    std::vector<double> document, format;
    JsonView::Document doc;
    JsonView::FormatResult pretty;
    for (int round = 0; round <= rounds; ++round) {
        double start = bench::NowMs();
        if (!JsonView::ReadDocument(path, doc)) {
            std::printf("ReadDocument failed\n");
            return 1;
        }
        double read = bench::NowMs() - start;
        start = bench::NowMs();
        pretty = JsonView::FormatJson(whole, SIZE_MAX);  // all of it, as jq prints it
        double formatted = bench::NowMs() - start;
        if (round > 0) {  // the first pass warms the cache
            document.push_back(read);
            format.push_back(formatted);
        }
    }
    std::printf("ReadDocument (at most 24 MiB read, 4,194,304 characters shown): median %.1f ms, p95 %.1f ms; "
                "%zu characters shown formatted, truncated=%d\n",
                bench::Percentile(document, 50), bench::Percentile(document, 95), doc.formatted.size(),
                doc.truncated ? 1 : 0);
    std::printf("FormatJson over the whole file: median %.1f ms, p95 %.1f ms; %zu characters, %zu lines, json=%d\n",
                bench::Percentile(format, 50), bench::Percentile(format, 95), pretty.text.size(), pretty.lines,
                pretty.looksLikeJson ? 1 : 0);
    return 0;
}
