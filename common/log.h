#pragma once
// Opt-in diagnostics: with ZAV_LOG starting with "1", lines go to zav-glimra.log in the temporary
// folder as "%8u [%04u] %s\r\n" (tick count, thread id modulo 10000, message), UTF-16LE.
#include <string>

// Decided once per process, on first use: ZAV_LOG exists and its first character is '1'.
bool LogEnabled();
// zav-glimra.log in the folder GetTempPath reports.
std::wstring LogFilePath();
// printf-style with the Windows CRT's wide conventions (%s takes a wide string). Messages longer
// than 1,023 characters are cut. Costs one test when the log is off.
void Log(const wchar_t* format, ...);
// One complete line as Log appends it, CR LF included: the tick right-aligned in 8 columns, the
// thread id modulo 10000 as four digits in brackets, and at most 1,023 characters of message.
std::wstring FormatLogLine(unsigned tick, unsigned threadId, const wchar_t* message);
