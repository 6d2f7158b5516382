// The conversion dialog as the user meets it: a real dialog over real pictures, driven through its
// controls from inside its own modal loop; the controls' texts and enabled states, the settings it
// stores, the refusal of a missing output folder, a run that closes the dialog by itself, a run
// with a damaged file that stays open with its summary, the stop button, and the window going
// away in the middle of a run.
#include <windows.h>
#include <commctrl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/settings.h"
#include "main-program/batch-tools/convert/convert_dialog.h"
#include "tests/support/message_box_probe.h"
#include "tests/support/test_paths.h"
#include "tests/support/wic_fixture.h"
#include "tests/support/window_driver.h"

namespace {

// The window class of the dialog. Each DuringDialog below is given it to pick out the dialog once
// it is open.
constexpr wchar_t kDialogClass[] = L"ZAVGlimraConvert";

// BM_CLICK makes the button send its WM_COMMAND to the dialog at once, as a real click would.
void Click(HWND dialog, int id) { SendMessageW(GetDlgItem(dialog, id), BM_CLICK, 0, 0); }
bool Enabled(HWND dialog, int id) { return IsWindowEnabled(GetDlgItem(dialog, id)) != FALSE; }
// CB_GETCURSEL gives CB_ERR (-1) when the combo box has no selection.
int Selected(HWND dialog, int id) { return static_cast<int>(SendMessageW(GetDlgItem(dialog, id), CB_GETCURSEL, 0, 0)); }
std::wstring Text(HWND dialog, int id) { return WindowText(GetDlgItem(dialog, id)); }
// rfind starting at position 0 can only match at the very start, so this is a prefix test.
bool StartsWith(const std::wstring& text, const std::wstring& prefix) { return text.rfind(prefix, 0) == 0; }

// The options the tests start from, put into the settings the dialog reads.
void ResetConvertSettings() {
    Settings& s = GetSettings();
    s.ConvFormat = 0;
    s.ConvQuality = 88;
    s.ConvSubsampling = 2;
    s.ConvKeepMetadata = true;
    s.ConvInterlaced = false;
    s.ConvPngFilter = 0;
    s.ConvSameFolder = true;
    s.ConvOutputFolder.clear();
    s.ConvSuffix.clear();
    s.ConvDeleteOriginals = false;
    s.ConvOverwrite = 0;
}

class ConvertDialogTest : public WicFixture {
protected:
    // The settings are reset before the owner window exists, so every dialog opens from the same
    // options.
    void SetUp() override {
        WicFixture::SetUp();
        ResetConvertSettings();
        owner_ = CreateOwnerWindow();
    }
    void TearDown() override {
        // Guarded because the owner may already be gone when the test ends.
        if (IsWindow(owner_)) DestroyWindow(owner_);
        WicFixture::TearDown();
    }
    // n small PNG pictures named p0.png, p1.png, ... in the temporary folder.
    std::vector<std::wstring> MakePictures(int n, UINT side = 24) {
        std::vector<std::wstring> paths;
        // Four bytes per pixel: a 24-pixel side gives 24*24*4 = 2304 bytes.
        std::vector<BYTE> pixels(static_cast<size_t>(side) * side * 4);
        for (int i = 0; i < n; ++i) {
            for (size_t p = 0; p < pixels.size(); p += 4) {
                // The first byte of every pixel differs from picture to picture. It is cast to
                // BYTE, so from i = 7 on it wraps: 280 becomes 24.
                pixels[p] = static_cast<BYTE>(40 * i);
                pixels[p + 1] = 120;
                pixels[p + 2] = 200;
                pixels[p + 3] = 255;
            }
            const std::wstring path = folder_ / (L"p" + std::to_wstring(i) + L".png");
            EXPECT_TRUE(WritePicture(path, GUID_ContainerFormatPng, side, side, pixels));
            paths.push_back(path);
        }
        return paths;
    }
    TempFolder folder_;
    HWND owner_ = nullptr;
};

}  // namespace

// Checks the rule table with no window. Enabled state depends on the control id, the format, the
// "next to the sources" flag and whether a run is going. JPEG-only controls are off for PNG and
// PNG-only ones for JPEG. The folder and browse controls are on only away from the sources. While
// running, everything is greyed except Run and Close.
TEST(ConvertDialogRules, ControlsFollowFormatFolderAndRun) {
    struct Case {
        int id;
        int format;
        bool sameFolder;
        bool running;
        bool enabled;
    };
    const Case cases[] = {
        {kConvertQuality, 0, true, false, true},         {kConvertQuality, 1, true, false, false},
        {kConvertSubsampling, 0, true, true, false},     {kConvertKeepMetadata, 1, false, false, false},
        {kConvertJpegNote, 0, false, false, true},       {kConvertQualityText, 1, true, false, false},
        {kConvertInterlaced, 1, true, false, true},      {kConvertInterlaced, 0, true, false, false},
        {kConvertPngFilter, 1, true, true, false},       {kConvertFolder, 0, true, false, false},
        {kConvertFolder, 0, false, false, true},         {kConvertBrowse, 1, false, true, false},
        {kConvertSuffix, 0, true, false, true},          {kConvertSuffix, 0, true, true, false},
        {kConvertDeleteSources, 1, true, true, false},   {kConvertJpeg, 1, true, true, false},
        {kConvertRun, 0, true, true, true},              {kConvertClose, 1, false, true, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ConvertControlEnabled(c.id, c.format, c.sameFolder, c.running), c.enabled)
            << c.id << " format " << c.format << " same " << c.sameFolder << " running " << c.running;
    }
    EXPECT_EQ(ConvertSelectedText(3), L"Выбрано файлов: 3");
    EXPECT_EQ(ConvertWorkingText(L"кот.png"), L"Обрабатывается: кот.png");
}

// Values stored before the dialog opens must show in its controls. Combo selections equal the
// stored numbers, and quality 75 reads "75 %".
TEST_F(ConvertDialogTest, ShowsTheSettingsAndEnablesWhatTheFormatUses) {
    GetSettings().ConvQuality = 75;
    GetSettings().ConvSubsampling = 1;
    GetSettings().ConvPngFilter = 5;
    GetSettings().ConvOverwrite = 1;
    GetSettings().ConvSuffix = L"_web";
    const std::vector<std::wstring> paths = MakePictures(3);
    bool seen = false;
    // The callback runs while ShowBatchConvertDialog is inside its modal loop. The dialog is owned
    // by owner_, which stays disabled until the loop ends.
    DuringDialog during(kDialogClass, [&](HWND d) {
        seen = true;
        EXPECT_EQ(WindowText(d), L"Конвертация изображений");
        EXPECT_EQ(GetWindow(d, GW_OWNER), owner_);
        EXPECT_FALSE(IsWindowEnabled(owner_));
        EXPECT_EQ(SendMessageW(GetDlgItem(d, kConvertJpeg), BM_GETCHECK, 0, 0), BST_CHECKED);
        EXPECT_EQ(SendMessageW(GetDlgItem(d, kConvertQuality), TBM_GETPOS, 0, 0), 75);
        EXPECT_EQ(Text(d, kConvertQualityText), L"75 %");
        EXPECT_EQ(Selected(d, kConvertSubsampling), 1);
        EXPECT_EQ(Selected(d, kConvertPngFilter), 5);
        EXPECT_EQ(Selected(d, kConvertExisting), 1);
        EXPECT_EQ(Text(d, kConvertSuffix), L"_web");
        EXPECT_EQ(Text(d, kConvertStatus), L"Выбрано файлов: 3");
        EXPECT_EQ(Text(d, kConvertRun), L"Конвертировать");
        EXPECT_EQ(Text(d, kConvertJpegNote),
                  L"Прогрессивный JPEG кодировщик Windows не поддерживает — файлы получаются обычные (baseline).");
        // JPEG chosen, next to the sources: the PNG options and the folder are greyed.
        EXPECT_TRUE(Enabled(d, kConvertQuality));
        EXPECT_TRUE(Enabled(d, kConvertSubsampling));
        EXPECT_FALSE(Enabled(d, kConvertInterlaced));
        EXPECT_FALSE(Enabled(d, kConvertPngFilter));
        EXPECT_FALSE(Enabled(d, kConvertFolder));
        EXPECT_FALSE(Enabled(d, kConvertBrowse));
        // PNG: the other way round; unticking "next to the sources" opens the folder.
        Click(d, kConvertPng);
        EXPECT_FALSE(Enabled(d, kConvertQuality));
        EXPECT_FALSE(Enabled(d, kConvertKeepMetadata));
        EXPECT_FALSE(Enabled(d, kConvertJpegNote));
        EXPECT_TRUE(Enabled(d, kConvertInterlaced));
        EXPECT_TRUE(Enabled(d, kConvertPngFilter));
        // ConvSameFolder starts true, so this click unticks it.
        Click(d, kConvertSameFolder);
        EXPECT_TRUE(Enabled(d, kConvertFolder));
        EXPECT_TRUE(Enabled(d, kConvertBrowse));
        // The track bar moves the percentage with it.
        SendMessageW(GetDlgItem(d, kConvertQuality), TBM_SETPOS, TRUE, 42);
        SendMessageW(d, WM_HSCROLL, MAKEWPARAM(TB_THUMBTRACK, 42), reinterpret_cast<LPARAM>(GetDlgItem(d, kConvertQuality)));
        EXPECT_EQ(Text(d, kConvertQualityText), L"42 %");
        Click(d, kConvertClose);
    });
    // Leaving through Close returns false, and the owner must be enabled again afterwards. An
    // empty path list is expected to return false as well.
    EXPECT_FALSE(ShowBatchConvertDialog(owner_, paths));
    EXPECT_TRUE(seen);
    EXPECT_TRUE(IsWindowEnabled(owner_));
    EXPECT_FALSE(ShowBatchConvertDialog(owner_, {})) << "nothing to convert";
}

TEST_F(ConvertDialogTest, MissingOutputFolderIsRefusedAndTheChoicesAreKept) {
    const std::vector<std::wstring> paths = MakePictures(2);
    const std::wstring missing = folder_ / L"нет такой папки";
    MessageBoxSeen box;
    bool stillOpen = false;
    DuringDialog during(kDialogClass, [&](HWND d) {
        Click(d, kConvertPng);
        Click(d, kConvertSameFolder);
        SetWindowTextW(GetDlgItem(d, kConvertFolder), missing.c_str());
        SetWindowTextW(GetDlgItem(d, kConvertSuffix), L"_x");
        // Made just before Run, so the message box that this click raises is recorded and answered
        // with IDOK.
        MessageBoxProbe probe(IDOK);
        Click(d, kConvertRun);
        box = probe.Seen();
        // The dialog still exists and Run still reads "Конвертировать", so no run began.
        stillOpen = IsWindow(d) && Text(d, kConvertRun) == L"Конвертировать";
        Click(d, kConvertClose);
    });
    EXPECT_FALSE(ShowBatchConvertDialog(owner_, paths));
    EXPECT_TRUE(box.appeared);
    EXPECT_EQ(box.text, L"Укажите существующую папку для результата.");
    EXPECT_EQ(box.caption, L"ZAV Glimra");
    EXPECT_TRUE(stillOpen);
    // Only the two sources are in the folder.
    EXPECT_EQ(NamesIn(folder_.path()), (std::vector<std::wstring>{L"p0.png", L"p1.png"})) << "nothing converted";
    // What the user chose is stored even though nothing started.
    EXPECT_EQ(GetSettings().ConvFormat, 1);
    EXPECT_FALSE(GetSettings().ConvSameFolder);
    EXPECT_EQ(GetSettings().ConvOutputFolder, missing);
    EXPECT_EQ(GetSettings().ConvSuffix, L"_x");
}

// With the default options, a run with no failures closes the dialog and returns true. PumpUntil
// waits up to 30000 ms for the window to vanish.
TEST_F(ConvertDialogTest, FullSuccessClosesTheDialogByItself) {
    const std::vector<std::wstring> paths = MakePictures(3);
    bool closedByItself = false;
    DuringDialog during(kDialogClass, [&](HWND d) {
        Click(d, kConvertRun);
        closedByItself = PumpUntil([&] { return !IsWindow(d); }, 30000);
    });
    EXPECT_TRUE(ShowBatchConvertDialog(owner_, paths));
    EXPECT_TRUE(closedByItself);
    // Each source gets a .jpg beside it, and the .png originals stay because ConvDeleteOriginals
    // is false.
    EXPECT_EQ(NamesIn(folder_.path()),
              (std::vector<std::wstring>{L"p0.jpg", L"p0.png", L"p1.jpg", L"p1.png", L"p2.jpg", L"p2.png"}));
    UINT w = 0, h = 0;
    // The result decodes and keeps the source's width of 24 pixels.
    EXPECT_FALSE(ReadPixels(folder_ / L"p2.jpg", GUID_WICPixelFormat32bppBGRA, w, h).empty());
    EXPECT_EQ(w, 24u);
}

TEST_F(ConvertDialogTest, DamagedFileKeepsTheDialogOpenWithTheSummary) {
    std::vector<std::wstring> paths = MakePictures(2);
    const std::wstring broken = folder_ / L"broken.png";
    {
        HANDLE file = CreateFileW(broken.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        DWORD written = 0;
        // A file that begins with the PNG signature but holds no image, so decoding it fails. The
        // count of 17 includes the literal's terminating null.
        WriteFile(file, "\x89PNG\r\n\x1a\n garbage", 17, &written, nullptr);
        CloseHandle(file);
    }
    // Putting the broken file second places the failure between two good files, so the run has to
    // carry on past an error.
    paths.insert(paths.begin() + 1, broken);
    std::wstring summary;
    std::wstring runText;
    int progress = -1;
    bool settingsEnabledAgain = false;
    DuringDialog during(kDialogClass, [&](HWND d) {
        Click(d, kConvertRun);
        // The dialog stays open after this run, so the test waits for the status line to show the
        // summary.
        PumpUntil([&] { return StartsWith(Text(d, kConvertStatus), L"Готово"); }, 30000);
        summary = Text(d, kConvertStatus);
        runText = Text(d, kConvertRun);
        progress = static_cast<int>(SendMessageW(GetDlgItem(d, kConvertProgress), PBM_GETPOS, 0, 0));
        settingsEnabledAgain = Enabled(d, kConvertQuality) && Enabled(d, kConvertSuffix);
        Click(d, kConvertClose);
    });
    // Returns true because some files were converted, even though the dialog was left through
    // Close.
    EXPECT_TRUE(ShowBatchConvertDialog(owner_, paths)) << "two files were converted";
    EXPECT_TRUE(StartsWith(summary, L"Готово: 2, пропущено: 0, с ошибкой: 1")) << summary;
    EXPECT_NE(summary.find(L"broken.png"), std::wstring::npos) << summary;
    EXPECT_EQ(runText, L"Конвертировать");
    // The bar stands at 3: the failed file counts as processed too.
    EXPECT_EQ(progress, 3);
    EXPECT_TRUE(settingsEnabledAgain);
    // No .jpg appears for the broken file.
    EXPECT_EQ(NamesIn(folder_.path()),
              (std::vector<std::wstring>{L"broken.png", L"p0.jpg", L"p0.png", L"p1.jpg", L"p1.png"}))
        << "no half-written file for the damaged one";
}

TEST_F(ConvertDialogTest, StopEndsTheRunAfterTheCurrentFileAndKeepsTheDialogOpen) {
    // Twelve 400-pixel pictures make each file slow enough that the second click lands while the
    // first file is still in work.
    const std::vector<std::wstring> paths = MakePictures(12, 400);
    std::wstring whileRunning;
    bool greyedWhileRunning = false;
    std::wstring summary;
    DuringDialog during(kDialogClass, [&](HWND d) {
        Click(d, kConvertRun);
        whileRunning = Text(d, kConvertRun);
        greyedWhileRunning = !Enabled(d, kConvertQuality) && !Enabled(d, kConvertSuffix) && Enabled(d, kConvertRun);
        // The same button that started the run now stops it.
        Click(d, kConvertRun);  // "Остановить", before the worker is past its first file
        PumpUntil([&] { return StartsWith(Text(d, kConvertStatus), L"Готово"); }, 30000);
        summary = Text(d, kConvertStatus);
        Click(d, kConvertClose);
    });
    ShowBatchConvertDialog(owner_, paths);
    EXPECT_EQ(whileRunning, L"Остановить");
    EXPECT_TRUE(greyedWhileRunning);
    ASSERT_TRUE(StartsWith(summary, L"Готово: ")) << summary;
    // "Готово: " is 8 characters long, so _wtoi reads the converted count that follows it.
    const int converted = _wtoi(summary.c_str() + 8);
    // At most the file already being worked on may finish.
    EXPECT_LE(converted, 1) << summary;
    size_t jpegs = 0;
    // The size check keeps substr from starting before the beginning of a short name.
    for (const std::wstring& name : NamesIn(folder_.path())) jpegs += name.size() > 4 && name.substr(name.size() - 4) == L".jpg";
    EXPECT_EQ(jpegs, static_cast<size_t>(converted)) << "the summary counts what is on disk";
}

// Destroying the dialog mid-run must still let ShowBatchConvertDialog return with the owner
// enabled again.
TEST_F(ConvertDialogTest, ClosingTheWindowDuringARunWaitsForTheWorkerAndLeavesNoTemporaryFile) {
    const std::vector<std::wstring> paths = MakePictures(12, 400);
    DuringDialog during(kDialogClass, [&](HWND d) {
        Click(d, kConvertRun);
        DestroyWindow(d);  // the program going away under a running conversion
    });
    ShowBatchConvertDialog(owner_, paths);
    EXPECT_TRUE(IsWindowEnabled(owner_));
    for (const std::wstring& name : NamesIn(folder_.path())) {
        // Any name other than a .png or .jpg is a leftover, such as a temporary file from the
        // interrupted write.
        const bool expected = name.size() > 4 && (name.substr(name.size() - 4) == L".png" || name.substr(name.size() - 4) == L".jpg");
        EXPECT_TRUE(expected) << "left behind: " << std::string(name.begin(), name.end());
    }
}

// A full disk under the output folder: the file counts as failed, the earlier result there is kept
// whole and nothing half-written is left.
TEST_F(ConvertDialogTest, FullDiskCountsTheFileAsFailedAndLeavesNothingHalfWritten) {
    wchar_t disk[MAX_PATH] = {};
    // Needs a small volume named by ZAV_SMALL_DISK; without it the test is skipped.
    if (!GetEnvironmentVariableW(L"ZAV_SMALL_DISK", disk, MAX_PATH)) GTEST_SKIP() << "no small disk (ZAV_SMALL_DISK unset)";
    const std::wstring folder = disk;
    // A file named "unavailable" in that folder also skips the test.
    if (GetFileAttributesW((folder + L"\\unavailable").c_str()) != INVALID_FILE_ATTRIBUTES)
        GTEST_SKIP() << "no small disk can be mounted on this machine";
    const std::vector<std::wstring> paths = MakePictures(1, 600);
    // Writes in 4096-byte chunks and stops at the first failed or empty write. Returns the bytes
    // that landed, or 0 if the file could not be created.
    auto write = [](const std::wstring& path, size_t bytes) {
        HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        if (file == INVALID_HANDLE_VALUE) return size_t(0);
        std::vector<char> chunk(4096, 'x');
        size_t done = 0;
        DWORD written = 0;
        // min keeps the last chunk within what is left: a request for 3 bytes makes a single
        // 3-byte write.
        while (done < bytes && WriteFile(file, chunk.data(), static_cast<DWORD>(std::min(chunk.size(), bytes - done)),
                                         &written, nullptr) && written > 0)
            done += written;
        CloseHandle(file);
        return done;
    };
    const std::wstring earlier = folder + L"\\p0.jpg";
    // The 3-byte earlier result is checked afterwards to prove it was left whole.
    ASSERT_EQ(write(earlier, 3), 3u);
    // Asks for 1 GiB (1073741824 bytes), far more than the small disk holds, so writing stops only
    // when the disk is full. The returned count is not needed.
    write(folder + L"\\filler", size_t(1) << 30);  // up to the last free byte
    GetSettings().ConvSameFolder = false;
    GetSettings().ConvOutputFolder = folder;
    // In overwrite mode the converter has to replace p0.jpg, and the full disk makes that
    // replacement fail.
    GetSettings().ConvOverwrite = 1;  // overwrite: the earlier p0.jpg would be replaced
    std::wstring summary;
    DuringDialog during(kDialogClass, [&](HWND d) {
        Click(d, kConvertRun);
        // Waits until either the dialog has closed or the summary has appeared.
        PumpUntil([&] { return !IsWindow(d) || StartsWith(Text(d, kConvertStatus), L"Готово"); }, 30000);
        if (IsWindow(d)) summary = Text(d, kConvertStatus);
        Click(d, kConvertClose);
    });
    // Returns false because no file was converted.
    EXPECT_FALSE(ShowBatchConvertDialog(owner_, paths));
    EXPECT_TRUE(StartsWith(summary, L"Готово: 0, пропущено: 0, с ошибкой: 1")) << summary;
    WIN32_FILE_ATTRIBUTE_DATA data{};
    ASSERT_TRUE(GetFileAttributesExW(earlier.c_str(), GetFileExInfoStandard, &data));
    // The earlier result still holds its 3 bytes.
    EXPECT_EQ(data.nFileSizeLow, 3u) << "the earlier result was touched";
    DeleteFileW((folder + L"\\filler").c_str());
    DeleteFileW(earlier.c_str());
    // Once the filler and the earlier result are deleted, the folder must be empty, so no partial
    // output was left behind.
    EXPECT_TRUE(NamesIn(folder).empty()) << "something was left on the full disk";
}
