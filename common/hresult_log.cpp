/*
 * Writes one log line per failed HRESULT; a null name logs as "(call)".
 */
#include "common/hresult_log.h"

#include "common/log.h"

bool LogIfFailed(HRESULT hr, const wchar_t* what) {
    if (SUCCEEDED(hr)) return true;
    Log(L"%s failed: 0x%08X", what ? what : L"(call)", static_cast<unsigned>(hr));
    return false;
}
