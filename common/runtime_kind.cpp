/*
 * Detects the compatibility runtime by an ntdll export, looked up once and kept in a static.
 */
#include "common/runtime_kind.h"

#include <windows.h>

bool RunningUnderCompatibilityRuntime() {
    static const bool answer = [] {
        HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
        return ntdll && GetProcAddress(ntdll, "wine_get_version") != nullptr;
    }();
    return answer;
}
