// Exports from the main window with the real ffmpeg.exe: the log, the progress bar, the status
// line and the end-of-run messages for a finished, a cancelled and a failed run.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>
#include <d2d1.h>
#include <dwrite.h>
#include <shlobj.h>
#include <wincodec.h>
#include <wrl/client.h>

#include <string>
#include <algorithm>
#include <vector>

#include "tests/support/test_paths.h"
#include "tests/support/window_driver.h"
#include "video-editor/window/control_ids.h"
#include "video-editor/window/editor_window.h"
#include "tests/support/video-editor/editor_window_fixture.h"

using Microsoft::WRL::ComPtr;

namespace {

// Uses EditorWindowFixture unchanged; the name only groups the export tests.
class EditorExportTest : public EditorWindowFixture {};

}  // namespace

// Checks the window right after Convert, while the run is still going: Convert is disabled, Cancel
// is enabled, and the log opens with the command line after "> ". The probe is made before the
// press so that the box shown at the end of the run is caught.
TEST_F(EditorExportTest, AFinishedExportFillsTheLogAndTheProgressAndSaysWhereTheFileIs) {
    Open(L"kp-solid.mp4");
    const std::wstring output = dir_ / L"kp-solid_edit.mp4";
    MessageBoxProbe probe(IDOK, 120000);
    Press(kIdConvert);
    EXPECT_TRUE(window_->Converting());
    EXPECT_FALSE(IsWindowEnabled(C(kIdConvert)));
    EXPECT_TRUE(IsWindowEnabled(C(kIdCancel)));
    EXPECT_EQ(StatusBarText(window_->StatusBar(), 0), L"Конвертация…");
    const std::wstring log = WindowText(C(kIdLog));
    EXPECT_EQ(log.substr(0, 2), L"> ");
    EXPECT_NE(log.find(L"-filter_complex"), std::wstring::npos);
    // Waits up to two minutes for the run to end and Convert to come back.
    EXPECT_TRUE(PumpUntil([&] { return !window_->Converting() && IsWindowEnabled(C(kIdConvert)); }, 120000));
    const MessageBoxSeen seen = probe.Seen();
    EXPECT_EQ(seen.caption, L"Готово");
    EXPECT_EQ(seen.text, L"Файл сохранён:\n" + output);
    EXPECT_EQ(StatusBarText(window_->StatusBar(), 0), L"Готово: " + output);
    // A finished run leaves the progress bar at 100.
    EXPECT_EQ(SendMessageW(C(kIdProgress), PBM_GETPOS, 0, 0), 100);
    const std::wstring after = WindowText(C(kIdLog));
    EXPECT_NE(after.find(L"=== Готово ==="), std::wstring::npos);
    EXPECT_NE(after.find(L"Stream"), std::wstring::npos) << "ffmpeg's own lines reach the log";
    EXPECT_FALSE(IsWindowEnabled(C(kIdCancel)));
    EXPECT_NE(GetFileAttributesW(output.c_str()), INVALID_FILE_ATTRIBUTES);
    // The ".partial" name beside the output must not remain after a finished run.
    EXPECT_EQ(GetFileAttributesW((dir_ / L"kp-solid_edit.partial.mp4").c_str()), INVALID_FILE_ATTRIBUTES);
}

// Cancels right after starting. The run must end without an error box, the status and the log must
// mark the cancel, and neither the output, its partial file nor any of the job's temporary files
// may remain.
TEST_F(EditorExportTest, CancelStopsTheRunWithoutAnErrorAndLeavesNoFile) {
    Open(L"kp-halves.mp4");
    Press(kIdConvert);
    ASSERT_TRUE(window_->Converting());
    Press(kIdCancel);
    EXPECT_TRUE(PumpUntil([&] { return !window_->Converting() && IsWindowEnabled(C(kIdConvert)); }, 60000));
    PumpFor(200);  // an error box would show now
    EXPECT_EQ(StatusBarText(window_->StatusBar(), 0), L"Отменено");
    EXPECT_NE(WindowText(C(kIdLog)).find(L"=== Отменено пользователем ==="), std::wstring::npos);
    EXPECT_EQ(GetFileAttributesW((dir_ / L"kp-halves_edit.mp4").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetFileAttributesW((dir_ / L"kp-halves_edit.partial.mp4").c_str()), INVALID_FILE_ATTRIBUTES);
    for (const std::wstring& temp : window_->Job().tempFiles)
        EXPECT_EQ(GetFileAttributesW(temp.c_str()), INVALID_FILE_ATTRIBUTES) << "temporary file left";
}

// The input is deleted after it is opened, so ffmpeg fails; the 3-byte file already at the output
// path must keep its content.
TEST_F(EditorExportTest, AFailedRunSaysSoAndKeepsTheOldOutput) {
    const std::wstring input = Open(L"kp-halves.mp4");
    const std::wstring output = dir_ / L"kept.mp4";
    {
        HANDLE old = CreateFileW(output.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        DWORD written = 0;
        WriteFile(old, "old", 3, &written, nullptr);
        CloseHandle(old);
    }
    SetWindowTextW(C(kIdOutputPath), output.c_str());
    ASSERT_TRUE(DeleteFileW(input.c_str()));  // ffmpeg cannot read it now
    MessageBoxProbe probe({IDYES, IDOK}, 120000);  // replace the existing file; then the error
    Press(kIdConvert);
    EXPECT_TRUE(PumpUntil([&] { return !window_->Converting() && IsWindowEnabled(C(kIdConvert)); }, 120000));
    const std::vector<MessageBoxSeen> seen = probe.AllSeen();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_NE(seen[0].text.find(output), std::wstring::npos);
    EXPECT_EQ(seen[1].caption, L"Ошибка");
    EXPECT_EQ(seen[1].text, L"ffmpeg завершился с ошибкой. Подробности в логе.");
    // Only the first 11 characters are compared, because the exit code follows them.
    EXPECT_EQ(StatusBarText(window_->StatusBar(), 0).substr(0, 11), L"Ошибка (код");
    EXPECT_NE(WindowText(C(kIdLog)).find(L"=== ffmpeg завершился с кодом"), std::wstring::npos);
    // The earlier file is untouched.
    HANDLE old = CreateFileW(output.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(old, INVALID_HANDLE_VALUE);
    char text[8] = {};
    DWORD got = 0;
    ReadFile(old, text, sizeof(text), &got, nullptr);
    CloseHandle(old);
    EXPECT_EQ(std::string(text, got), "old");
}

// An output path typed into the field, rather than picked in the save dialog, brings up the
// replace question. No must stop before any job is built and leave the empty file at size 0.
TEST_F(EditorExportTest, AnExistingFileNotPickedInTheSaveDialogIsReplacedOnlyAfterAYes) {
    Open(L"kp-halves.mp4");
    const std::wstring output = dir_ / L"kept.mp4";
    CloseHandle(CreateFileW(output.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    SetWindowTextW(C(kIdOutputPath), output.c_str());
    MessageBoxProbe probe(IDNO);
    Press(kIdConvert);
    const MessageBoxSeen seen = probe.Seen();
    ASSERT_TRUE(seen.appeared);
    EXPECT_EQ(seen.caption, L"Замена файла");
    EXPECT_EQ(seen.text, L"Файл уже существует:\n" + output + L"\nЗаменить его?");
    EXPECT_FALSE(window_->Converting());
    EXPECT_TRUE(window_->Job().arguments.empty()) << "a job was built after No";
    WIN32_FILE_ATTRIBUTE_DATA data{};
    ASSERT_TRUE(GetFileAttributesExW(output.c_str(), GetFileExInfoStandard, &data));
    EXPECT_EQ(data.nFileSizeLow, 0u);
}

TEST_F(EditorExportTest, ClosingDuringARunStopsFfmpegAndRemovesItsFiles) {
    Open(L"kp-long.mp4");  // ten minutes: the run is still going when the window closes
    // Blur adds a mask picture to the temporary files, so the list checked below is not empty.
    Press(kIdBlurEnabled);  // a mask picture among the temporary files
    Press(kIdConvert);
    ASSERT_TRUE(window_->Converting());
    // The job is copied by value, because its paths are still needed after the window is
    // destroyed.
    const FfmpegJob job = window_->Job();
    ASSERT_FALSE(job.tempFiles.empty());
    // ffmpeg has begun writing its partial output.
    ASSERT_TRUE(PumpUntil([&] { return GetFileAttributesW(job.partialPath.c_str()) != INVALID_FILE_ATTRIBUTES; }, 60000));
    ASSERT_TRUE(window_->Converting()) << "the run ended before the window could be closed during it";
    // The window must be gone once WM_CLOSE is handled, with ffmpeg's temporary and partial files
    // removed and the final output never written.
    SendMessageW(window_->hwnd(), WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(window_->hwnd()));
    for (const std::wstring& temp : job.tempFiles)
        EXPECT_EQ(GetFileAttributesW(temp.c_str()), INVALID_FILE_ATTRIBUTES) << "temporary file left";
    EXPECT_EQ(GetFileAttributesW(job.partialPath.c_str()), INVALID_FILE_ATTRIBUTES) << "partial output left";
    EXPECT_EQ(GetFileAttributesW(job.outputPath.c_str()), INVALID_FILE_ATTRIBUTES);
    // The settings were saved on the way out.
    EXPECT_NE(GetFileAttributesW((appData_ / L"ZAV Klipora\\settings.json").c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST_F(EditorExportTest, AVideoOfUnknownDurationStillExportsWhole) {
    // A raw H.264 stream gives no duration, so the single piece is {0, 0}. The export must still
    // write the whole video, checked by a file of over 1000 bytes.
    Open(L"kp-raw.h264");
    ASSERT_EQ(window_->Pieces().size(), 1u);
    EXPECT_EQ(window_->Pieces()[0], (Piece{0, 0}));
    MessageBoxProbe probe(IDOK, 120000);
    Press(kIdConvert);
    EXPECT_TRUE(PumpUntil([&] { return !window_->Converting() && IsWindowEnabled(C(kIdConvert)); }, 120000));
    const MessageBoxSeen seen = probe.Seen();
    EXPECT_EQ(seen.caption, L"Готово");
    const std::wstring output = dir_ / L"kp-raw_edit.mp4";
    EXPECT_EQ(StatusBarText(window_->StatusBar(), 0), L"Готово: " + output);
    WIN32_FILE_ATTRIBUTE_DATA data{};
    ASSERT_TRUE(GetFileAttributesExW(output.c_str(), GetFileExInfoStandard, &data));
    EXPECT_GT(data.nFileSizeLow, 1000u);
}

// Each overlay check is switched on, and Convert is refused with its message and no temporary
// files. The check is then pressed again, so the next case sees only its own overlay.
TEST_F(EditorExportTest, OverlaysThatCannotBeDrawnYetStopTheExportWithTheirMessage) {
    Open(L"kp-solid.mp4");
    struct Case {
        int check;
        const wchar_t* message;
    } cases[] = {{kIdCaptionEnabled, L"Не удалось отрисовать подпись."},
                 {kIdWatermarkEnabled, L"Не удалось отрисовать водяной знак."}};
    for (const Case& c : cases) {
        Press(c.check);
        MessageBoxProbe probe(IDOK);
        Press(kIdConvert);
        const MessageBoxSeen seen = probe.Seen();
        EXPECT_EQ(seen.caption, L"Ошибка");
        EXPECT_EQ(seen.text, c.message);
        EXPECT_FALSE(window_->Converting());
        EXPECT_TRUE(window_->Job().tempFiles.empty());
        Press(c.check);
    }
    // A logo switched on without a picture is refused before anything is built.
    Press(kIdLogoEnabled);
    MessageBoxProbe probe(IDOK);
    Press(kIdConvert);
    const MessageBoxSeen seen = probe.Seen();
    EXPECT_EQ(seen.caption, L"Нет логотипа");
    EXPECT_EQ(seen.text, L"Выберите файл логотипа или отключите его.");
}

TEST_F(EditorExportTest, AFullDiskEndsTheRunWithTheErrorAndLeavesThePreviousFileAlone) {
    wchar_t disk[MAX_PATH] = L"";
    // Runs only where ZAV_SMALL_DISK names a folder on a small volume; a file named "unavailable"
    // in that folder marks a machine where no such volume could be mounted.
    if (!GetEnvironmentVariableW(L"ZAV_SMALL_DISK", disk, MAX_PATH)) GTEST_SKIP() << "no small disk (ZAV_SMALL_DISK unset)";
    const std::wstring folder = disk;
    if (GetFileAttributesW((folder + L"\\unavailable").c_str()) != INVALID_FILE_ATTRIBUTES)
        GTEST_SKIP() << "no small disk can be mounted on this machine (see " << testing::PrintToString(folder) << ")";
    Open(L"kp-halves.mp4");
    const std::wstring output = folder + L"\\full.mp4";
    // Writes up to the requested bytes in 4096-byte chunks and stops at the first failed or empty
    // write. It returns how far it got, which is 0 when the file cannot be created.
    auto write = [](const std::wstring& path, size_t bytes) {
        HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        if (file == INVALID_HANDLE_VALUE) return size_t(0);
        std::vector<char> chunk(4096, 'x');
        size_t done = 0;
        DWORD written = 0;
        while (done < bytes && WriteFile(file, chunk.data(), static_cast<DWORD>(std::min(chunk.size(), bytes - done)),
                                         &written, nullptr) && written > 0)
            done += written;
        CloseHandle(file);
        return done;
    };
    ASSERT_EQ(write(output, 3), 3u);
    // The returned count is not needed; the write stops short once the volume has no room left.
    write(folder + L"\\filler", size_t(1) << 30);  // up to the last free byte
    SetWindowTextW(C(kIdOutputPath), output.c_str());
    MessageBoxProbe probe({IDYES, IDOK}, 120000);  // replace the existing file; then the error
    Press(kIdConvert);
    EXPECT_TRUE(PumpUntil([&] { return !window_->Converting() && IsWindowEnabled(C(kIdConvert)); }, 120000));
    const std::vector<MessageBoxSeen> seen = probe.AllSeen();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].text, L"ffmpeg завершился с ошибкой. Подробности в логе.");
    EXPECT_EQ(StatusBarText(window_->StatusBar(), 0).substr(0, 11), L"Ошибка (код");
    WIN32_FILE_ATTRIBUTE_DATA data{};
    ASSERT_TRUE(GetFileAttributesExW(output.c_str(), GetFileExInfoStandard, &data));
    // The 3-byte file written before the run must survive the failed run unchanged.
    EXPECT_EQ(data.nFileSizeLow, 3u) << "the earlier file was touched";
    EXPECT_EQ(GetFileAttributesW((folder + L"\\full.partial.mp4").c_str()), INVALID_FILE_ATTRIBUTES)
        << "the partial output is left on the full disk";
    // Frees the volume for the next run.
    DeleteFileW((folder + L"\\filler").c_str());
    DeleteFileW(output.c_str());
}
