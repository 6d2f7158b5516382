/*
 * Turns the bytes of a .torrent into a TorrentInfo, and that TorrentInfo into display texts.
 * ParseTorrentBytes builds the bencode tree and requires a root dictionary with an "info"
 * dictionary. It then fills fields, trackers and files in that order, because ReadFiles uses the
 * name ReadFields set. Last, it hashes the raw bytes of the info value the parser located. Byte
 * strings become wide text through DecodeTorrentText and sizes through FormatSize; DetailLines
 * builds the labelled lines that the dialog summary and the preview share, and BuildMagnetLink
 * turns the hash, name and trackers into a link.
 */
#include "main-program/special-viewers/torrent/torrent_info.h"

#include <bcrypt.h>

#include <cstdio>
#include <limits>
#include <new>

#include "common/code_page.h"
#include "common/file_read.h"
#include "main-program/special-viewers/torrent/bencode_parser.h"

namespace {

using Kind = BencodeValue::Kind;

std::wstring Convert(UINT codePage, const std::string& bytes) {
    // Empty input, or input longer than int can count, gives empty, and callers read empty as
    // failure.
    if (bytes.empty() || bytes.size() > static_cast<size_t>(std::numeric_limits<int>::max())) return {};
    const int size = static_cast<int>(bytes.size());
    // MB_ERR_INVALID_CHARS makes a bad sequence fail instead of becoming replacement characters,
    // which is what lets DecodeTorrentText fall back to the ANSI page.
    const int length = MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes.data(), size, nullptr, 0);
    if (length <= 0) return {};
    std::wstring text(static_cast<size_t>(length), L'\0');
    // The second call fills the buffer sized by the first; any other count than the expected one
    // gives empty.
    if (MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes.data(), size, text.data(), length) != length) {
        return {};
    }
    return text;
}

std::wstring TextOf(const BencodeValue* value) {
    return value && value->IsBytes() ? DecodeTorrentText(value->bytes) : std::wstring();
}

uint64_t SaturatingAdd(uint64_t a, uint64_t b) {
    // With a = max - 1 and b = 5, a exceeds max - 5, so the sum stays at max.
    return a > std::numeric_limits<uint64_t>::max() - b ? std::numeric_limits<uint64_t>::max() : a + b;
}

bool SameIgnoringCase(const std::wstring& a, const std::wstring& b) {
    if (a.size() != b.size()) return false;
    return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()),
                                TRUE) == CSTR_EQUAL;
}

void AddTracker(TorrentInfo& info, const std::wstring& tracker) {
    // Empty text is dropped, and it also stands for a value that is not a string or cannot be
    // decoded; a tracker equal to a known one, ignoring case, is dropped too.
    if (tracker.empty()) return;
    for (const std::wstring& known : info.trackers) {
        if (SameIgnoringCase(known, tracker)) return;
    }
    info.trackers.push_back(tracker);
}

void ReadTrackers(const BencodeValue& root, TorrentInfo& info) {
    // "announce" is read first, so it leads the list even when the announce-list repeats it.
    AddTracker(info, TextOf(root.Find("announce", Kind::Bytes)));
    const BencodeValue* tiers = root.Find("announce-list", Kind::List);
    if (!tiers) return;
    for (const BencodeValue& tier : tiers->list) {
        // Tiers are normally lists of strings, but a flat string tier is also taken; other kinds
        // are skipped.
        if (tier.IsList()) {
            for (const BencodeValue& member : tier.list) AddTracker(info, TextOf(&member));
        } else if (tier.IsBytes()) {
            AddTracker(info, TextOf(&tier));
        }
    }
}

void ReadFiles(const BencodeValue& infoDict, TorrentInfo& info) {
    const BencodeValue* files = infoDict.Find("files", Kind::List);
    // Without a "files" list the torrent is one file named after the torrent, so ReadFields must
    // have set info.name already; a missing or non-positive length gives 0.
    if (!files) {
        info.singleFile = true;
        const BencodeValue* length = infoDict.Find("length", Kind::Integer);
        info.totalSize = length && length->integer > 0 ? static_cast<uint64_t>(length->integer) : 0;
        info.files.push_back({info.name, info.totalSize});
        return;
    }
    info.singleFile = false;
    for (const BencodeValue& element : files->list) {
        if (!element.IsDictionary()) continue;
        const BencodeValue* length = element.Find("length", Kind::Integer);
        const uint64_t bytes = length && length->integer >= 1 ? static_cast<uint64_t>(length->integer) : 0;
        const BencodeValue* parts = element.Find("path", Kind::List);
        // "path.utf-8" is used only when "path" is absent or is not a list.
        if (!parts) parts = element.Find("path.utf-8", Kind::List);
        if (!parts) continue;
        std::wstring path;
        for (size_t i = 0; i < parts->list.size(); ++i) {
            // The separator is added only after some text, so empty leading parts leave no leading
            // backslash: ["", "a", "b"] gives "a\b".
            if (i > 0 && !path.empty()) path += L'\\';
            path += TextOf(&parts->list[i]);
        }
        // An entry with no usable path is dropped, and its length is not counted in the total.
        if (path.empty()) continue;
        info.totalSize = SaturatingAdd(info.totalSize, bytes);
        info.files.push_back({std::move(path), bytes});
    }
}

void ReadFields(const BencodeValue& root, const BencodeValue& infoDict, TorrentInfo& info) {
    info.name = TextOf(infoDict.Find("name", Kind::Bytes));
    // An empty name, whether missing or undecodable, falls back to "name.utf-8".
    if (info.name.empty()) info.name = TextOf(infoDict.Find("name.utf-8", Kind::Bytes));
    const BencodeValue* pieceLength = infoDict.Find("piece length", Kind::Integer);
    info.pieceLength = pieceLength && pieceLength->integer > 0 ? static_cast<uint64_t>(pieceLength->integer) : 0;
    const BencodeValue* pieces = infoDict.Find("pieces", Kind::Bytes);
    // "pieces" holds a 20-byte SHA-1 for each piece; a remainder is dropped, so 45 bytes give 2.
    info.pieceCount = pieces ? pieces->bytes.size() / 20 : 0;
    const BencodeValue* isPrivate = infoDict.Find("private", Kind::Integer);
    info.isPrivate = isPrivate && isPrivate->integer > 0;
    info.comment = TextOf(root.Find("comment", Kind::Bytes));
    info.createdBy = TextOf(root.Find("created by", Kind::Bytes));
    info.publisher = TextOf(root.Find("publisher", Kind::Bytes));
    const BencodeValue* date = root.Find("creation date", Kind::Integer);
    // The upper bound keeps the sum below 2^64: 253402300799 × 10^7 plus the offset is about 2.65
    // × 10^18.
    if (date && date->integer >= 1 && date->integer <= kMaxTorrentCreationSeconds) {
        // Converts Unix seconds to FILETIME at 10,000,000 ticks of 100 ns a second, then adds the
        // offset between the two epochs; 1 gives 10,000,000 + 116,444,736,000,000,000.
        const uint64_t ticks = static_cast<uint64_t>(date->integer) * 10'000'000ull + 116'444'736'000'000'000ull;
        info.creationDate.dwLowDateTime = static_cast<DWORD>(ticks);
        info.creationDate.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
        info.hasCreationDate = true;
    }
}

std::wstring DetailLine(const wchar_t* label, const std::wstring& value) {
    return std::wstring(label) + L": " + value;
}

// The "Label: value" lines shared by the dialog and the preview, in the dialog's order or, with
// previewOrder, with "Раздача" before "Комментарий". Further trackers follow `lineBreak` and
// nine spaces.
std::vector<std::wstring> DetailLines(const TorrentInfo& info, bool previewOrder, const wchar_t* lineBreak) {
    std::vector<std::wstring> lines;
    if (info.pieceLength != 0) {
        // For example, 1000 pieces of 262144 bytes give "Куски: 256.00 КБ × 1000".
        lines.push_back(DetailLine(L"Куски", FormatSize(info.pieceLength) + L" × " + std::to_wstring(info.pieceCount)));
    }
    if (!info.createdBy.empty()) lines.push_back(DetailLine(L"Создан", info.createdBy));
    if (info.hasCreationDate) {
        const std::wstring date = TorrentDateText(info);
        // TorrentDateText can still return empty when the conversion fails, and then no line is
        // added.
        if (!date.empty()) lines.push_back(DetailLine(L"Дата", date));
    }
    // Built once, then pushed in one of two places depending on previewOrder.
    const std::wstring privateLine = info.isPrivate ? DetailLine(L"Раздача", L"закрытая (private)") : std::wstring();
    if (previewOrder && !privateLine.empty()) lines.push_back(privateLine);
    if (!info.comment.empty()) lines.push_back(DetailLine(L"Комментарий", info.comment));
    if (!info.publisher.empty()) lines.push_back(DetailLine(L"Издатель", info.publisher));
    if (!previewOrder && !privateLine.empty()) lines.push_back(privateLine);
    if (!info.infoHash.empty()) lines.push_back(DetailLine(L"Хеш", info.infoHash));
    if (!info.trackers.empty()) {
        std::wstring trackers = info.trackers.front();
        for (size_t i = 1; i < info.trackers.size(); ++i) {
            trackers += lineBreak;
            // As many spaces as "Трекеры: " has characters, so further trackers line up under the
            // first.
            trackers += L"         ";
            trackers += info.trackers[i];
        }
        lines.push_back(DetailLine(L"Трекеры", trackers));
    }
    return lines;
}

}  // namespace

std::wstring DecodeTorrentText(const std::string& bytes) {
    if (bytes.empty()) return {};
    std::wstring text = Convert(CP_UTF8, bytes);
    // Text that is not valid UTF-8 is read in the ANSI code page; if that fails too, the result is
    // empty.
    if (text.empty()) text = Convert(SystemAnsiCodePage(), bytes);
    return text;
}

std::wstring Sha1Hex(const uint8_t* data, size_t size) {
    // BCryptHashData takes a ULONG length, so larger input gives empty rather than a hash of part
    // of it.
    if (size > std::numeric_limits<ULONG>::max()) return {};
    BCRYPT_ALG_HANDLE algorithm = nullptr;
    if (!BCRYPT_SUCCESS(BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_SHA1_ALGORITHM, nullptr, 0))) return {};
    std::wstring hex;
    DWORD objectSize = 0;
    ULONG got = 0;
    if (BCRYPT_SUCCESS(BCryptGetProperty(algorithm, BCRYPT_OBJECT_LENGTH, reinterpret_cast<PUCHAR>(&objectSize),
                                         sizeof(objectSize), &got, 0))) {
        // The hash object lives in a buffer of the size the provider reports.
        std::vector<UCHAR> object(objectSize);
        BCRYPT_HASH_HANDLE hash = nullptr;
        if (BCRYPT_SUCCESS(BCryptCreateHash(algorithm, &hash, object.data(), objectSize, nullptr, 0, 0))) {
            UCHAR digest[20]{};
            if (BCRYPT_SUCCESS(BCryptHashData(hash, const_cast<PUCHAR>(data), static_cast<ULONG>(size), 0)) &&
                BCRYPT_SUCCESS(BCryptFinishHash(hash, digest, sizeof(digest), 0))) {
                static constexpr wchar_t kDigits[] = L"0123456789abcdef";
                for (UCHAR byte : digest) {
                    hex += kDigits[byte >> 4];
                    hex += kDigits[byte & 15];
                }
            }
            // The hash is destroyed before its provider is closed.
            BCryptDestroyHash(hash);
        }
    }
    BCryptCloseAlgorithmProvider(algorithm, 0);
    return hex;
}

bool ParseTorrentBytes(const uint8_t* data, size_t size, TorrentInfo& info) {
    info = TorrentInfo();
    // Zero bytes or more than 64 MiB fail before any parsing.
    if (size == 0 || size > kMaxTorrentFileSize) return false;
    // An allocation failure while building the tree or the texts resets info and fails.
    try {
        BencodeParser parser(data, size);
        BencodeValue root;
        if (!parser.Parse(root) || !root.IsDictionary()) return false;
        const BencodeValue* infoDict = root.Find("info", Kind::Dictionary);
        if (!infoDict) return false;
        ReadFields(root, *infoDict, info);
        ReadTrackers(root, info);
        ReadFiles(*infoDict, info);
        if (parser.HasInfo()) {
            // The range is the raw encoding of the root's first "info" value, the bytes that
            // identify the torrent.
            info.infoHash = Sha1Hex(data + parser.infoBegin(), parser.infoEnd() - parser.infoBegin());
        }
    } catch (const std::bad_alloc&) {
        info = TorrentInfo();
        return false;
    }
    // A single-file torrent always has its one entry and so succeeds; a multi-file one needs a
    // name or at least one usable path.
    return !info.name.empty() || !info.files.empty();
}

bool ReadTorrentFile(const std::wstring& path, TorrentInfo& info) {
    info = TorrentInfo();
    std::vector<uint8_t> bytes;
    // Any result but Ok, a file over the cap included, fails.
    if (ReadWholeFile(path, bytes, static_cast<size_t>(kMaxTorrentFileSize)) != ReadResult::Ok) return false;
    return ParseTorrentBytes(bytes.data(), bytes.size(), info);
}

std::wstring FormatSize(uint64_t bytes) {
    static constexpr const wchar_t* kUnits[] = {L"Б", L"КБ", L"МБ", L"ГБ", L"ТБ"};
    double value = static_cast<double>(bytes);
    int divisions = 0;
    // There are at most four divisions, so terabytes is the largest unit; 1536 gives 1.5, shown as
    // "1.50 КБ".
    while (value >= 1024.0 && divisions < 4) {
        value *= 1.0 / 1024.0;
        ++divisions;
    }
    char number[64];
    // Whole bytes get no decimals, so 1023 gives "1023 Б".
    std::snprintf(number, sizeof(number), divisions == 0 ? "%.0f" : "%.2f", value);
    std::wstring text;
    for (const char* p = number; *p; ++p) text += static_cast<wchar_t>(*p);
    return text + L" " + kUnits[divisions];
}

std::wstring EscapeMagnetText(const std::wstring& text) {
    std::string utf8;
    if (!text.empty()) {
        // The size is queried first; a failed conversion leaves utf8 empty, and so the result is
        // empty too.
        const int length = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                               nullptr, nullptr);
        if (length > 0) {
            utf8.resize(static_cast<size_t>(length));
            WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), utf8.data(), length, nullptr,
                                nullptr);
        }
    }
    static constexpr wchar_t kDigits[] = L"0123456789ABCDEF";
    std::wstring escaped;
    for (char ch : utf8) {
        const unsigned char c = static_cast<unsigned char>(ch);
        // The unreserved characters pass and every other byte becomes %XX in upper-case hex: a
        // space gives "%20", and "я", which is D1 8F in UTF-8, gives "%D1%8F".
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                           c == '.' || c == '_' || c == '~';
        if (plain) {
            escaped += static_cast<wchar_t>(c);
        } else {
            escaped += L'%';
            escaped += kDigits[c >> 4];
            escaped += kDigits[c & 15];
        }
    }
    return escaped;
}

std::wstring BuildMagnetLink(const TorrentInfo& info) {
    // Without the hash there is no link, and CopyMagnetLink beeps on the empty result.
    if (info.infoHash.empty()) return {};
    std::wstring link = L"magnet:?xt=urn:btih:" + info.infoHash;
    if (!info.name.empty()) link += L"&dn=" + EscapeMagnetText(info.name);
    for (const std::wstring& tracker : info.trackers) {
        // The prefixes are case-sensitive, so "https" trackers pass and others such as "wss" are
        // left out.
        const bool http = tracker.size() > 3 && tracker.compare(0, 4, L"http") == 0;
        const bool udp = tracker.size() > 2 && tracker.compare(0, 3, L"udp") == 0;
        if (http || udp) link += L"&tr=" + EscapeMagnetText(tracker);
    }
    return link;
}

std::wstring TorrentDateText(const TorrentInfo& info) {
    if (!info.hasCreationDate) return {};
    SYSTEMTIME utc{};
    SYSTEMTIME local{};
    if (!FileTimeToSystemTime(&info.creationDate, &utc)) return {};
    // nullptr means the current time zone; if that conversion fails, UTC is shown.
    if (!SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local)) local = utc;
    wchar_t text[64];
    // Day, month and four-digit year, then hours and minutes, each zero-padded.
    swprintf(text, 64, L"%02u.%02u.%04u %02u:%02u", local.wDay, local.wMonth, local.wYear, local.wHour,
             local.wMinute);
    return text;
}

std::wstring TorrentSizeLine(const TorrentInfo& info) {
    std::wstring line = FormatSize(info.totalSize);
    // The count is of the files ReadFiles kept, not of the entries in the torrent.
    if (info.singleFile) return line + L", один файл";
    return line + L", файлов: " + std::to_wstring(info.files.size());
}

std::wstring TorrentSummaryText(const TorrentInfo& info) {
    std::wstring text;
    // "\r\n" because the text goes into a multi-line edit control.
    for (const std::wstring& line : DetailLines(info, false, L"\r\n")) {
        if (!text.empty()) text += L"\r\n";
        text += line;
    }
    return text;
}

std::wstring TorrentFileNameOf(const std::wstring& path) {
    const size_t slash = path.find_last_of(L"\\/");
    // With no separator the whole path is returned; a trailing separator gives empty.
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

std::wstring TorrentPreviewTextOf(const TorrentInfo& info, const std::wstring& path) {
    std::wstring text = info.name.empty() ? TorrentFileNameOf(path) : info.name;
    text += L"\n\n";
    text += TorrentSizeLine(info);
    text += L"\n";
    for (const std::wstring& line : DetailLines(info, true, L"\n")) text += L"\n" + line;
    if (!info.singleFile) {
        text += L"\n\nФайлы:";
        // At most 12 files are listed, so 15 files show 12 followed by "… и ещё 3".
        const size_t shown = info.files.size() < 12 ? info.files.size() : 12;
        for (size_t i = 0; i < shown; ++i) {
            text += L"\n  " + info.files[i].path + L"  —  " + FormatSize(info.files[i].length);
        }
        if (info.files.size() > 12) text += L"\n  … и ещё " + std::to_wstring(info.files.size() - 12);
    }
    text += L"\n\nEnter — открыть окном, там же magnet-ссылка";
    return text;
}

std::wstring TorrentPreviewText(const std::wstring& path) {
    TorrentInfo info;
    // A file that cannot be read gives one fixed line instead of the preview.
    if (!ReadTorrentFile(path, info)) return L"Повреждённый торрент";
    return TorrentPreviewTextOf(info, path);
}
