#include "common/text_format.h"

#include <string>

namespace {

// A whole-number locale setting, or the given value when the locale cannot say.
UINT LocaleNumber(LCTYPE type, UINT fallback) {
    DWORD value = 0;
    if (GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, type | LOCALE_RETURN_NUMBER, reinterpret_cast<LPWSTR>(&value),
                        sizeof(value) / sizeof(wchar_t)) == 0)
        return fallback;
    return value;
}

}  // namespace

std::wstring FormatSizeKB(uint64_t bytes) {
    // Rounded up without the overflow that bytes + 1023 would have near the top of the range.
    const uint64_t kilobytes = bytes / 1024 + (bytes % 1024 != 0 ? 1 : 0);
    const std::wstring digits = std::to_wstring(kilobytes);

    // The user's separator, but always groups of three: some locales ask for "3;0", which
    // would group only the last three digits.
    wchar_t thousands[9] = {};
    if (GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_STHOUSAND, thousands, 9) == 0) {
        thousands[0] = L' ';
        thousands[1] = L'\0';
    }
    wchar_t decimal[] = L".";
    NUMBERFMTW format = {};
    format.NumDigits = 0;
    format.LeadingZero = LocaleNumber(LOCALE_ILZERO, 1);
    format.Grouping = 3;
    format.lpDecimalSep = decimal;
    format.lpThousandSep = thousands;
    format.NegativeOrder = LocaleNumber(LOCALE_INEGNUMBER, 1);

    // 20 digits with a separator of up to 8 characters between every three fit easily.
    wchar_t text[256] = {};
    std::wstring result;
    if (GetNumberFormatEx(LOCALE_NAME_USER_DEFAULT, 0, digits.c_str(), &format, text, 256) > 0)
        result = text;
    else
        result = digits;
    return result + L" KB";
}

std::wstring FormatFileTime(const FILETIME& utc) {
    SYSTEMTIME universal = {};
    SYSTEMTIME local = {};
    // The zone rules of the file's own date, so that a summer file shows summer time.
    if (!FileTimeToSystemTime(&utc, &universal) || !SystemTimeToTzSpecificLocalTime(nullptr, &universal, &local))
        return {};
    wchar_t date[128] = {};
    wchar_t time[128] = {};
    if (GetDateFormatEx(LOCALE_NAME_USER_DEFAULT, DATE_SHORTDATE, &local, nullptr, date, 128, nullptr) == 0)
        return {};
    if (GetTimeFormatEx(LOCALE_NAME_USER_DEFAULT, TIME_NOSECONDS, &local, nullptr, time, 128) == 0) return {};
    return std::wstring(date) + L" " + time;
}
