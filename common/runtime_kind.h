#pragma once
// Which Windows the program runs on, for the few places where the compatibility runtime it is
// tested under lacks a feature and a small fallback stands in (see the README's runtime notes).
// Header only, so that the video editor can ask too.
#include <windows.h>

// True under the compatibility runtime (its ntdll exports "wine_get_version"); asked once.
inline bool RunningUnderCompatibilityRuntime() {
    static const bool answer = [] {
        HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
        return ntdll && GetProcAddress(ntdll, "wine_get_version") != nullptr;
    }();
    return answer;
}
