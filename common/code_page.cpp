/*
 * Finds the ANSI code page of a named locale, and of the system locale, with GetACP as the
 * fallback.
 */
#include "common/code_page.h"

UINT AnsiCodePageOfLocale(const wchar_t* localeName) {
    if (!localeName || !*localeName) return 0;
    DWORD codePage = 0;
    // LOCALE_RETURN_NUMBER writes a DWORD, so the buffer is sized as two wchar_t.
    if (GetLocaleInfoEx(localeName, LOCALE_IDEFAULTANSICODEPAGE | LOCALE_RETURN_NUMBER,
                        reinterpret_cast<LPWSTR>(&codePage), sizeof(codePage) / sizeof(wchar_t)) == 0) {
        return 0;
    }
    return static_cast<UINT>(codePage);
}

UINT SystemAnsiCodePage() {
    wchar_t name[LOCALE_NAME_MAX_LENGTH] = {};
    if (GetSystemDefaultLocaleName(name, LOCALE_NAME_MAX_LENGTH) > 0) {
        if (UINT codePage = AnsiCodePageOfLocale(name)) return codePage;
    }
    return GetACP();
}
