#pragma once
// Failed COM and Windows calls named in the opt-in log, so that a report from the field says
// which call failed and with what.
#include <windows.h>

// When hr is a failure, logs "<what> failed: 0x%08X". Returns true when hr is a success, so that
// it can stand in an if: `if (LogIfFailed(factory->CreateDecoder(...), L"CreateDecoder")) ...`.
bool LogIfFailed(HRESULT hr, const wchar_t* what);
