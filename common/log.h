#pragma once
// Opt-in diagnostics: with ZAV_LOG starting with "1", lines go to zav-glimra.log in the temporary
// folder as "%8u [%04u] %s\r\n" (tick count, thread id modulo 10000, message), UTF-16LE.
#include <string>

bool LogEnabled();
std::wstring LogFilePath();
void Log(const wchar_t* format, ...);
