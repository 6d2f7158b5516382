/*
 * Adds ffmpeg's lines to the export log, either to a string or to an EDIT control, and formats the
 * texts that end a run. Both append paths follow the same rule: past kLogLimit characters, the
 * older half is deleted before the new line is added.
 */
#include "video-editor/ffmpeg/export_log.h"

#include <cwchar>

namespace {

// A 32-bit code adds at most 10 digits to the format, which keeps each formatted text within 160
// characters.
std::wstring WithCode(const wchar_t* format, unsigned long code) {
    wchar_t buffer[160];
    std::swprintf(buffer, 160, format, code);
    return buffer;
}

}  // namespace

void AppendLogText(std::wstring& log, std::wstring_view line) {
    // The trim happens before the append, so the log may go past kLogLimit by one line. At 200001
    // characters, the first 100000 are erased.
    if (log.size() > kLogLimit) log.erase(0, log.size() / 2);
    if (!log.empty()) log += L"\r\n";
    log += line;
}

bool IsBlankLogLine(std::wstring_view line) {
    return line.find_first_not_of(L" \t\r\n") == std::wstring_view::npos;
}

void AppendLogLine(HWND edit, std::wstring_view line) {
    // An edit control holds about 32000 characters unless told otherwise; the log needs more.
    if (SendMessageW(edit, EM_GETLIMITTEXT, 0, 0) < static_cast<LRESULT>(2 * kLogLimit)) {
        // A limit of 0 raises the control's text limit to its maximum.
        SendMessageW(edit, EM_SETLIMITTEXT, 0, 0);
    }
    LRESULT length = GetWindowTextLengthW(edit);
    if (static_cast<std::size_t>(length) > kLogLimit) {
        // Selecting the first half and replacing it with an empty string deletes it. The length is
        // then read again so the new line lands at the real end.
        SendMessageW(edit, EM_SETSEL, 0, length / 2);
        SendMessageW(edit, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(L""));
        length = GetWindowTextLengthW(edit);
    }
    std::wstring text;
    if (length > 0) text = L"\r\n";
    text += line;
    // The caret is moved to the end first, so the line is appended wherever the user last clicked
    // or selected.
    SendMessageW(edit, EM_SETSEL, length, length);
    SendMessageW(edit, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(text.c_str()));
}

std::wstring WideFromUtf8(std::string_view utf8) {
    if (utf8.empty()) return {};
    // The first call only measures the length and the second converts. A result of 0 or less gives
    // an empty string.
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring out(n > 0 ? n : 0, L'\0');
    if (n > 0) MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
    return out;
}

bool AppendLogBytes(HWND edit, std::string_view utf8) {
    const std::wstring line = WideFromUtf8(utf8);
    // A line that holds only blanks, such as a lone carriage return, is dropped and reported as
    // false.
    if (IsBlankLogLine(line)) return false;
    AppendLogLine(edit, line);
    return true;
}

std::wstring FailedStatus(unsigned long exitCode) { return WithCode(L"Ошибка (код %lu)", exitCode); }

std::wstring FailedLog(unsigned long exitCode) { return WithCode(L"=== ffmpeg завершился с кодом %lu ===", exitCode); }

std::wstring DoneStatus(const std::wstring& outputPath) { return L"Готово: " + outputPath; }

std::wstring DoneMessage(const std::wstring& outputPath) { return L"Файл сохранён:\n" + outputPath; }

std::wstring StartFailedLog(unsigned long errorCode) {
    return WithCode(L"[ошибка процесса] не удалось запустить ffmpeg (код %lu)", errorCode);
}
