// A conversion run over real files: the plan made before the first file (in-place files, targets
// that are other sources or earlier targets), existing targets skipped or overwritten, failures
// that do not stop the run, the stop flag, and sources sent to the Recycle Bin or kept.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "common/file_read.h"
#include "common/image_decoder.h"
#include "common/path_text.h"
#include "main-program/batch-tools/convert/convert_plan.h"
#include "main-program/batch-tools/convert/convert_run.h"
#include "main-program/batch-tools/convert/recycle_volume.h"
#include "tests/support/test_paths.h"
#include "tests/support/wic_fixture.h"

namespace {

std::vector<uint8_t> Bytes(const std::wstring& path) {
    std::vector<uint8_t> bytes;
    ReadWholeFile(path, bytes, size_t{1} << 26);
    return bytes;
}

bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

std::vector<std::wstring> Sorted(std::vector<std::wstring> names) {
    std::sort(names.begin(), names.end());
    return names;
}

class ConvertRun : public WicFixture {
protected:
    void TearDown() override {
        ReleaseWicFactory();
        WicFixture::TearDown();
    }

    // Copies fixtures into the folder under new names; the full paths, in order.
    std::vector<std::wstring> Put(const std::vector<std::pair<const wchar_t*, const wchar_t*>>& files) {
        std::vector<std::wstring> paths;
        for (const auto& [fixture, name] : files) {
            EXPECT_TRUE(CopyFixture(fixture, folder_.path(), name)) << name;
            paths.push_back(folder_ / name);
        }
        return paths;
    }

    ConvertSummary Run(const std::vector<std::wstring>& sources, const ConvertOptions& options) {
        started_.clear();
        return RunConversion(sources, options, stop_, [&](size_t i, const std::wstring& name) {
            started_.push_back(std::to_wstring(i) + L":" + name);
            if (stopAfter_ >= 0 && i == static_cast<size_t>(stopAfter_)) stop_ = true;
        });
    }

    TempFolder folder_;
    std::atomic<bool> stop_{false};
    int stopAfter_ = -1;
    std::vector<std::wstring> started_;
};

ConvertOptions ToJpeg() {
    ConvertOptions o;
    o.format = 0;
    o.keepMetadata = false;
    return o;
}

TEST_F(ConvertRun, PlanFindsInPlaceFilesAndClashesBeforeAnythingRuns) {
    const auto sources = Put({{L"conv-dpi.png", L"x.png"}, {L"orient-1.jpg", L"x.jpg"}, {L"conv-dpi.png", L"y.png"},
                              {L"fmt.bmp", L"y.bmp"}, {L"orient-1.jpg", L"Upper.JPG"}});
    const std::vector<PlannedFile> plan = PlanConversion(sources, ToJpeg());
    ASSERT_EQ(plan.size(), 5u);
    const PlannedAction expected[] = {
        PlannedAction::Clash,    // x.png -> x.jpg, which is another source
        PlannedAction::InPlace,  // x.jpg -> x.jpg
        PlannedAction::Convert,  // y.png -> y.jpg
        PlannedAction::Clash,    // y.bmp -> y.jpg, the target of y.png
        PlannedAction::InPlace,  // Upper.JPG -> Upper.jpg: the same file, named in another case
    };
    for (size_t i = 0; i < plan.size(); ++i) {
        EXPECT_EQ(plan[i].action, expected[i]) << plan[i].source;
        EXPECT_EQ(plan[i].source, sources[i]);
    }
    EXPECT_EQ(plan[2].target, folder_ / L"y.jpg");
    EXPECT_EQ(plan[4].target, folder_ / L"Upper.jpg");
}

TEST_F(ConvertRun, PlanAcrossFoldersIntoOneOutputFolder) {
    TempFolder out;
    ASSERT_TRUE(CreateDirectoryW((folder_ / L"one").c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW((folder_ / L"two").c_str(), nullptr));
    ASSERT_TRUE(CopyFixture(L"conv-dpi.png", folder_ / L"one", L"same.png"));
    ASSERT_TRUE(CopyFixture(L"conv-dpi.png", folder_ / L"two", L"same.png"));
    ConvertOptions options = ToJpeg();
    options.sameFolder = false;
    options.outputFolder = out.path();
    const auto plan = PlanConversion({folder_ / L"one\\same.png", folder_ / L"two\\same.png"}, options);
    EXPECT_EQ(plan[0].action, PlannedAction::Convert);
    EXPECT_EQ(plan[1].action, PlannedAction::Clash);
    EXPECT_EQ(plan[1].target, out / L"same.jpg");
    const ConvertSummary summary = Run({folder_ / L"one\\same.png", folder_ / L"two\\same.png"}, options);
    EXPECT_EQ(summary.converted, 1);
    EXPECT_EQ(summary.skipped, 1);
    EXPECT_EQ(NamesIn(out.path()), std::vector<std::wstring>{L"same.jpg"});
}

TEST_F(ConvertRun, InPlaceFileIsReplacedAndNeverDeleted) {
    const auto sources = Put({{L"conv-o6.jpg", L"a.jpg"}});
    const std::vector<uint8_t> before = Bytes(sources[0]);
    ConvertOptions options = ToJpeg();
    options.deleteSources = true;
    const ConvertSummary summary = Run(sources, options);
    EXPECT_EQ(summary.converted, 1);
    EXPECT_EQ(summary.sourcesKept, 0);
    EXPECT_EQ(NamesIn(folder_.path()), std::vector<std::wstring>{L"a.jpg"});
    EXPECT_NE(Bytes(sources[0]), before);  // re-encoded (turned upright, EXIF removed)
    UINT w = 0, h = 0;
    EXPECT_FALSE(ReadPixels(sources[0], GUID_WICPixelFormat32bppBGRA, w, h).empty());
    EXPECT_EQ(w, 48u);
    EXPECT_EQ(h, 64u);
}

TEST_F(ConvertRun, ExistingTargetSkippedOrOverwrittenByPolicy) {
    const auto sources = Put({{L"conv-dpi.png", L"b.png"}, {L"orient-1.jpg", L"b.jpg"}});
    const std::vector<uint8_t> old = Bytes(sources[1]);
    ConvertOptions options = ToJpeg();
    options.existingPolicy = 1;
    ConvertSummary summary = Run({sources[0]}, options);
    EXPECT_EQ(summary.skipped, 1);
    EXPECT_EQ(summary.converted, 0);
    EXPECT_EQ(Bytes(sources[1]), old);  // untouched
    EXPECT_EQ(started_, std::vector<std::wstring>{L"0:b.png"});

    options.existingPolicy = 2;
    summary = Run({sources[0]}, options);
    EXPECT_EQ(summary.converted, 1);
    EXPECT_EQ(summary.skipped, 0);
    UINT w = 0, h = 0;
    ReadPixels(sources[1], GUID_WICPixelFormat32bppBGRA, w, h);
    EXPECT_EQ(w, 40u);  // now the PNG's picture
    EXPECT_EQ(Sorted(NamesIn(folder_.path())), (std::vector<std::wstring>{L"b.jpg", L"b.png"}));
}

TEST_F(ConvertRun, PngAndJpegOfOneNameInOneRun) {
    const auto sources = Put({{L"conv-dpi.png", L"x.png"}, {L"orient-1.jpg", L"x.jpg"}});
    const ConvertSummary summary = Run(sources, ToJpeg());
    EXPECT_EQ(summary.converted, 1);  // x.jpg in place
    EXPECT_EQ(summary.skipped, 1);    // x.png would land on x.jpg
    EXPECT_EQ(summary.failed, 0);
    UINT w = 0, h = 0;
    ReadPixels(sources[1], GUID_WICPixelFormat32bppBGRA, w, h);
    EXPECT_EQ(w, 60u);  // still the JPEG's own picture, not the PNG's
    EXPECT_EQ(Sorted(NamesIn(folder_.path())), (std::vector<std::wstring>{L"x.jpg", L"x.png"}));
}

TEST_F(ConvertRun, FailuresAreCountedAndTheRunGoesOn) {
    const auto sources = Put({{L"conv-corrupt.jpg", L"битый.jpg"}, {L"conv-dpi.png", L"ro.png"},
                              {L"orient-1.jpg", L"ro.jpg"}, {L"conv-dpi.png", L"good.png"}});
    ASSERT_TRUE(SetFileAttributesW(sources[2].c_str(), FILE_ATTRIBUTE_READONLY));
    const std::vector<uint8_t> readOnly = Bytes(sources[2]);
    ConvertOptions options = ToJpeg();
    options.format = 1;  // to PNG: битый.png, ro.png (in place), ro.png clash, good.png in place
    options.suffix = L"_x";
    options.existingPolicy = 2;
    // Targets: битый_x.png, ro_x.png, ro_x.png (clash), good_x.png; make ro_x.png read-only.
    ASSERT_TRUE(CopyFixture(L"conv-dpi.png", folder_.path(), L"ro_x.png"));
    ASSERT_TRUE(SetFileAttributesW((folder_ / L"ro_x.png").c_str(), FILE_ATTRIBUTE_READONLY));
    const std::vector<uint8_t> readOnlyTarget = Bytes(folder_ / L"ro_x.png");
    std::vector<std::wstring> list = {sources[0], folder_ / L"пропал.png", sources[1], sources[2], sources[3]};
    const ConvertSummary summary = Run(list, options);
    EXPECT_EQ(summary.failed, 3);     // corrupt, missing, read-only target
    EXPECT_EQ(summary.skipped, 1);    // ro.jpg: ro_x.png is the earlier file's target
    EXPECT_EQ(summary.converted, 1);  // good.png
    EXPECT_EQ(summary.lastFailedName, L"ro.png");
    EXPECT_EQ(started_.size(), 5u);
    EXPECT_EQ(Bytes(folder_ / L"ro_x.png"), readOnlyTarget);
    EXPECT_EQ(Bytes(sources[2]), readOnly);
    EXPECT_EQ(Sorted(NamesIn(folder_.path())),
              (std::vector<std::wstring>{L"good.png", L"good_x.png", L"ro.jpg", L"ro.png", L"ro_x.png", L"битый.jpg"}));
    SetFileAttributesW(sources[2].c_str(), FILE_ATTRIBUTE_NORMAL);
    SetFileAttributesW((folder_ / L"ro_x.png").c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST_F(ConvertRun, StopFlagSetDuringTheSecondFileEndsTheRunAfterIt) {
    const auto sources = Put({{L"conv-dpi.png", L"1.png"}, {L"conv-dpi.png", L"2.png"}, {L"conv-dpi.png", L"3.png"},
                              {L"conv-dpi.png", L"4.png"}, {L"conv-dpi.png", L"5.png"}});
    stopAfter_ = 1;
    const ConvertSummary summary = Run(sources, ToJpeg());
    EXPECT_EQ(summary.converted, 2);
    EXPECT_TRUE(summary.stopped);
    EXPECT_EQ(started_, (std::vector<std::wstring>{L"0:1.png", L"1:2.png"}));
    EXPECT_TRUE(Exists(folder_ / L"2.jpg"));
    EXPECT_FALSE(Exists(folder_ / L"3.jpg"));
    EXPECT_EQ(ConvertSummaryText(summary), L"Готово: 2, пропущено: 0, с ошибкой: 0");

    // A flag set during the last file stops nothing more: the run was not cut short.
    stop_ = false;
    stopAfter_ = 0;
    const ConvertSummary last = Run({sources[4]}, ToJpeg());
    EXPECT_EQ(last.converted, 1);
    EXPECT_FALSE(last.stopped);
}

// Under this runtime the Recycle Bin is the desktop's trash in XDG_DATA_HOME (pointed into the
// build tree for this test); the shell makes only its Trash folder, so the parent must exist, or
// it deletes for good. The folder of trashed files, or empty when the variable is not set.
std::wstring PrepareTrash() {
    wchar_t data[1024] = {};
    const DWORD n = GetEnvironmentVariableW(L"XDG_DATA_HOME", data, 1024);
    if (n == 0 || n >= 1024 || data[0] != L'/') return {};
    std::wstring folder = L"Z:" + std::wstring(data);
    for (wchar_t& c : folder) c = c == L'/' ? L'\\' : c;
    for (size_t at = 3; at != std::wstring::npos; at = folder.find(L'\\', at + 1)) {
        CreateDirectoryW(folder.substr(0, at).c_str(), nullptr);
    }
    CreateDirectoryW(folder.c_str(), nullptr);
    return JoinPath(folder, L"Trash\\files");
}

TEST_F(ConvertRun, ConvertedSourcesGoToTheRecycleBin) {
    const std::wstring trash = PrepareTrash();
    if (trash.empty()) {
        std::printf("skipped: XDG_DATA_HOME is not set, and the runtime's Recycle Bin would be the user's own "
                    "trash (run through ctest)\n");
        return;
    }
    // A name unique to this run, so that an earlier run's item in the trash does not count.
    const std::wstring name = L"в корзину-" + std::to_wstring(GetCurrentProcessId()) + L".png";
    const auto sources = Put({{L"conv-dpi.png", name.c_str()}, {L"orient-1.jpg", L"остаётся.jpg"}});
    ConvertOptions options = ToJpeg();
    options.deleteSources = true;
    options.existingPolicy = 1;
    ASSERT_TRUE(VolumeHasRecycleBin(sources[0])) << "the temporary folder should be on a fixed drive";
    const ConvertSummary summary = Run(sources, options);
    EXPECT_EQ(summary.converted, 2);
    EXPECT_EQ(summary.sourcesKept, 0);
    // The PNG is gone (its JPEG stays); the JPEG was converted in place and stays.
    const std::wstring jpeg = name.substr(0, name.size() - 4) + L".jpg";
    EXPECT_EQ(Sorted(NamesIn(folder_.path())), Sorted({jpeg, L"остаётся.jpg"}));
    EXPECT_TRUE(Exists(JoinPath(trash, name))) << trash;
}

TEST_F(ConvertRun, VolumesWithoutARecycleBinKeepTheirSources) {
    struct Case {
        std::wstring path;
        bool recycles;
    };
    const Case cases[] = {
        {folder_ / L"a.png", true},          // the temporary folder: a fixed drive
        {L"C:\\windows\\win.ini", true},
        {L"\\\\server\\share\\a.png", false},  // network share
        {L"Q:\\a.png", false},                 // no such drive
    };
    for (const Case& c : cases) EXPECT_EQ(VolumeHasRecycleBin(c.path), c.recycles) << c.path;
    std::printf("not checked here: a run whose sources lie on a removable, network or RAM drive (every "
                "drive of this runtime is fixed, and none can be made from inside it)\n");
}

}  // namespace
