/*
 * Moves text and file lists between the program and the system clipboard. Each operation holds the
 * clipboard through a ClipboardSession that retries briefly and closes it when the function
 * returns. Setters empty the clipboard first, then hand over copies of their bytes through
 * PutBlock. File lists travel as a CF_HDROP block, built by BuildDropFiles and read back by
 * ParseDropFiles, with the preferred drop effect stored beside it as a second, registered format.
 */
#include "common/clipboard.h"

#include <shlobj.h>

#include <cstring>

namespace {

UINT DropEffectFormat() {
    // Registered once per process on the first call. Registering the same name gives the same
    // format id in every process, so writers and readers agree on it.
    static const UINT format = RegisterClipboardFormatW(CFSTR_PREFERREDDROPEFFECT);
    return format;
}

// Opens the clipboard, trying a few times: another program may hold it for a moment.
bool OpenClipboardPatiently(HWND owner) {
    // At most 10 tries with 10 ms sleeps between them, so a busy clipboard costs about 100 ms
    // before the call gives up.
    for (int attempt = 0; attempt < 10; ++attempt) {
        if (OpenClipboard(owner)) return true;
        Sleep(10);
    }
    return false;
}

// Holds the clipboard open for one scope. Copying is deleted so that CloseClipboard runs once, and
// only when the open succeeded.
class ClipboardSession {
public:
    explicit ClipboardSession(HWND owner) : open_(OpenClipboardPatiently(owner)) {}
    ~ClipboardSession() {
        if (open_) CloseClipboard();
    }
    ClipboardSession(const ClipboardSession&) = delete;
    ClipboardSession& operator=(const ClipboardSession&) = delete;
    explicit operator bool() const { return open_; }

private:
    bool open_;
};

// Hands a copy of the bytes to the clipboard under the format; the clipboard owns it afterwards.
bool PutBlock(UINT format, const void* data, size_t size) {
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, size);
    if (!memory) return false;
    void* p = GlobalLock(memory);
    if (!p) {
        GlobalFree(memory);
        return false;
    }
    memcpy(p, data, size);
    GlobalUnlock(memory);
    // On success the system owns the block and it must not be freed here; only on failure is it
    // still ours to free.
    if (!SetClipboardData(format, memory)) {
        GlobalFree(memory);
        return false;
    }
    return true;
}

}  // namespace

bool SetClipboardText(HWND owner, const std::wstring& text) {
    ClipboardSession session(owner);
    if (!session) return false;
    // Drops every format already on the clipboard, so the new text replaces them rather than
    // joining them.
    EmptyClipboard();
    // The size counts the terminating NUL: "ab" gives (2 + 1) * 2 = 6 bytes.
    return PutBlock(CF_UNICODETEXT, text.c_str(), (text.size() + 1) * sizeof(wchar_t));
}

bool GetClipboardText(HWND owner, std::wstring& text) {
    text.clear();
    if (!IsClipboardFormatAvailable(CF_UNICODETEXT)) return false;
    ClipboardSession session(owner);
    if (!session) return false;
    HGLOBAL memory = GetClipboardData(CF_UNICODETEXT);
    if (!memory) return false;
    const auto* p = static_cast<const wchar_t*>(GlobalLock(memory));
    if (!p) return false;
    // The scan stops at the block's end even when no NUL is found, so a text without a terminator
    // is cut there instead of being read past it.
    const size_t capacity = GlobalSize(memory) / sizeof(wchar_t);
    size_t length = 0;
    while (length < capacity && p[length]) ++length;
    text.assign(p, length);
    GlobalUnlock(memory);
    return true;
}

std::vector<uint8_t> BuildDropFiles(const std::vector<std::wstring>& paths) {
    size_t chars = 1;  // the final NUL
    // Each path adds its characters plus its NUL: {"a", "bc"} gives 1 + 2 + 3 = 6 characters.
    for (const std::wstring& path : paths) chars += path.size() + 1;
    // The block is zero-filled, so the header's other fields stay zero and the NUL after every
    // name is already in place.
    std::vector<uint8_t> block(sizeof(DROPFILES) + chars * sizeof(wchar_t), 0);
    auto* header = reinterpret_cast<DROPFILES*>(block.data());
    header->pFiles = sizeof(DROPFILES);
    header->fWide = TRUE;
    auto* names = reinterpret_cast<wchar_t*>(block.data() + sizeof(DROPFILES));
    for (const std::wstring& path : paths) {
        memcpy(names, path.c_str(), path.size() * sizeof(wchar_t));
        names += path.size() + 1;
    }
    return block;
}

std::vector<std::wstring> ParseDropFiles(const void* block, size_t size) {
    std::vector<std::wstring> paths;
    if (!block || size < sizeof(DROPFILES)) return paths;
    DROPFILES header;
    memcpy(&header, block, sizeof(header));
    // The names must begin after the header and inside the block.
    if (header.pFiles < sizeof(DROPFILES) || header.pFiles >= size) return paths;
    const auto* bytes = static_cast<const uint8_t*>(block);
    if (header.fWide) {
        const size_t count = (size - header.pFiles) / sizeof(wchar_t);
        std::wstring names(count, L'\0');
        memcpy(names.data(), bytes + header.pFiles, count * sizeof(wchar_t));
        size_t at = 0;
        // An empty name, which is the extra NUL at the end, stops the list.
        while (at < count && names[at]) {
            const size_t end = names.find(L'\0', at);
            if (end == std::wstring::npos) return {};  // the list does not end inside the block
            paths.push_back(names.substr(at, end - at));
            at = end + 1;
        }
    } else {
        const char* names = reinterpret_cast<const char*>(bytes + header.pFiles);
        const size_t count = size - header.pFiles;
        size_t at = 0;
        while (at < count && names[at]) {
            const void* nul = memchr(names + at, 0, count - at);
            if (!nul) return {};
            const size_t end = static_cast<size_t>(static_cast<const char*>(nul) - names);
            const int length = static_cast<int>(end - at);
            // The first call measures the wide length; the second converts into a string of
            // exactly that size.
            const int wide = MultiByteToWideChar(CP_ACP, 0, names + at, length, nullptr, 0);
            std::wstring path(static_cast<size_t>(wide), L'\0');
            MultiByteToWideChar(CP_ACP, 0, names + at, length, path.data(), wide);
            paths.push_back(path);
            at = end + 1;
        }
    }
    return paths;
}

bool SetClipboardFiles(HWND owner, const std::vector<std::wstring>& paths, DWORD dropEffect) {
    if (paths.empty()) return false;
    const std::vector<uint8_t> block = BuildDropFiles(paths);
    ClipboardSession session(owner);
    if (!session) return false;
    EmptyClipboard();
    if (!PutBlock(CF_HDROP, block.data(), block.size())) return false;
    return PutBlock(DropEffectFormat(), &dropEffect, sizeof(dropEffect));
}

bool GetClipboardFiles(HWND owner, std::vector<std::wstring>& paths, DWORD& dropEffect) {
    paths.clear();
    // Copy is what the caller sees whenever no effect is stored, including on every early false
    // return.
    dropEffect = DROPEFFECT_COPY;
    if (!IsClipboardFormatAvailable(CF_HDROP)) return false;
    ClipboardSession session(owner);
    if (!session) return false;
    if (HGLOBAL memory = GetClipboardData(CF_HDROP)) {
        if (const void* p = GlobalLock(memory)) {
            paths = ParseDropFiles(p, GlobalSize(memory));
            GlobalUnlock(memory);
        }
    }
    if (HGLOBAL memory = GetClipboardData(DropEffectFormat())) {
        if (GlobalSize(memory) >= sizeof(DWORD)) {
            if (const void* p = GlobalLock(memory)) {
                memcpy(&dropEffect, p, sizeof(DWORD));
                GlobalUnlock(memory);
            }
        }
    }
    return !paths.empty();
}
