#pragma once
// The export's log box and the texts that end a run. The window thread appends each standard
// error line of ffmpeg; the box keeps at most about 200000 characters by dropping its older half.
#include <windows.h>

#include <string>
#include <string_view>

// The rule for the log's text: when it already holds more than kLogLimit characters its first
// half (characters 0 to length/2) is deleted first; then a CR LF (only when the text is not
// empty) and the line are added at the end.
inline constexpr std::size_t kLogLimit = 200000;
void AppendLogText(std::wstring& log, std::wstring_view line);

// True when the line holds nothing but spaces, tabs, carriage returns and line feeds.
bool IsBlankLogLine(std::wstring_view line);

// The same rule applied to a multi-line EDIT control (the caret ends at the end of the text).
void AppendLogLine(HWND edit, std::wstring_view line);

// A line of ffmpeg's standard error as it arrives (UTF-8 bytes): converted, and appended unless
// it is blank. True when it was appended.
bool AppendLogBytes(HWND edit, std::string_view utf8);

// UTF-8 bytes as UTF-16 (invalid sequences become U+FFFD).
std::wstring WideFromUtf8(std::string_view utf8);

// The texts that the start and the end of a run show.
namespace export_text {
inline constexpr wchar_t kCommandPrefix[] = L"> ";
inline constexpr wchar_t kRunning[] = L"Конвертация…";
inline constexpr wchar_t kCancelledStatus[] = L"Отменено";
inline constexpr wchar_t kCancelledLog[] = L"=== Отменено пользователем ===";
inline constexpr wchar_t kFailedMessage[] = L"ffmpeg завершился с ошибкой. Подробности в логе.";
inline constexpr wchar_t kDoneLog[] = L"=== Готово ===";
inline constexpr wchar_t kStartFailedMessage[] = L"Не удалось запустить ffmpeg.";
inline constexpr wchar_t kErrorTitle[] = L"Ошибка";
inline constexpr wchar_t kDoneTitle[] = L"Готово";
}  // namespace export_text

// "Ошибка (код N)" for the status bar.
std::wstring FailedStatus(unsigned long exitCode);
// "=== ffmpeg завершился с кодом N ===" for the log.
std::wstring FailedLog(unsigned long exitCode);
// "Готово: " and the output path, for the status bar.
std::wstring DoneStatus(const std::wstring& outputPath);
// "Файл сохранён:\n" and the output path, for the message box.
std::wstring DoneMessage(const std::wstring& outputPath);
// "[ошибка процесса] не удалось запустить ffmpeg (код N)" for the log.
std::wstring StartFailedLog(unsigned long errorCode);
