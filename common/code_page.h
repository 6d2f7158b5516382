#pragma once
// The ANSI code page of the system locale: the one in which programs without Unicode write file
// names, and in which archives and text files from them are read.
#include <windows.h>

// The system default locale's ANSI code page (1251 on a Russian system); GetACP when the locale
// does not say. Only GetSystemDefaultLocaleName is asked for the locale's name:
// GetLocaleInfoEx(LOCALE_NAME_SYSTEM_DEFAULT) fails on some systems.
UINT SystemAnsiCodePage();
// The code page named by a locale ("ru-RU" gives 1251), or 0 when the locale is unknown or has none
// (Unicode-only locales).
UINT AnsiCodePageOfLocale(const wchar_t* localeName);
