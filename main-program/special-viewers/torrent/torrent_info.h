#pragma once
// What a .torrent file holds, read without any torrent client: the name, sizes, pieces, the
// root's texts, trackers, files and the info hash; the size texts, the magnet link and the texts
// the preview pane and the torrent dialog show. Nothing is contacted; only the file is read.
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct TorrentFile {
    std::wstring path;  // the path parts joined by backslashes
    uint64_t length = 0;
};

struct TorrentInfo {
    std::wstring name;
    uint64_t totalSize = 0;    // saturates at the largest 64-bit count
    uint64_t pieceLength = 0;  // 0 when absent
    uint64_t pieceCount = 0;
    bool singleFile = true;    // true unless the torrent has a "files" list
    bool isPrivate = false;
    std::wstring comment;
    std::wstring createdBy;
    std::wstring publisher;
    FILETIME creationDate{};   // UTC
    bool hasCreationDate = false;
    std::vector<std::wstring> trackers;  // no empties, no duplicates ignoring case
    std::vector<TorrentFile> files;
    std::wstring infoHash;     // 40 lower-case hex digits; empty when it cannot be computed
};

// The largest file ReadTorrentFile reads (64 MiB).
inline constexpr uint64_t kMaxTorrentFileSize = 64ull << 20;
// Creation dates beyond 31.12.9999 23:59:59 UTC are treated as absent.
inline constexpr int64_t kMaxTorrentCreationSeconds = 253402300799;

// Reads and parses the file. False for an unreadable, empty or over-64-MiB file, malformed
// bencode, a root that is no dictionary or has no "info" dictionary, or a torrent with neither a
// name nor files. `info` is reset to its defaults first.
bool ReadTorrentFile(const std::wstring& path, TorrentInfo& info);
// The same over bytes in memory (everything ReadTorrentFile does after reading the file).
bool ParseTorrentBytes(const uint8_t* data, size_t size, TorrentInfo& info);

// Bytes of torrent text as wide text: strict UTF-8, else the system locale's ANSI code page,
// else empty.
std::wstring DecodeTorrentText(const std::string& bytes);
// The SHA-1 of the bytes through CNG as 40 lower-case hex digits; empty on any failure.
std::wstring Sha1Hex(const uint8_t* data, size_t size);

// "1023 Б", "1.00 КБ", "1024.00 ТБ": divisions by 1024 up to terabytes.
std::wstring FormatSize(uint64_t bytes);

// "magnet:?xt=urn:btih:" with the hash, "&dn=" and the escaped name, then "&tr=" and each escaped
// tracker that starts with "http" or "udp". Empty when the torrent has no hash.
std::wstring BuildMagnetLink(const TorrentInfo& info);
// UTF-8 bytes of the text with everything but ASCII letters, digits and "-._~" as %XX.
std::wstring EscapeMagnetText(const std::wstring& text);

// "DD.MM.YYYY HH:MM" of the creation date in local time; empty without one.
std::wstring TorrentDateText(const TorrentInfo& info);
// The line under the name: "<size>, один файл" or "<size>, файлов: N".
std::wstring TorrentSizeLine(const TorrentInfo& info);
// The summary of the dialog's text box: "Label: value" lines joined by "\r\n".
std::wstring TorrentSummaryText(const TorrentInfo& info);
// The preview pane's text for a torrent (its `name` shown as given; the file name stands in for
// an empty one). TorrentPreviewText(path) reads the file and gives "Повреждённый торрент" when it
// cannot be read.
std::wstring TorrentPreviewTextOf(const TorrentInfo& info, const std::wstring& path);
std::wstring TorrentPreviewText(const std::wstring& path);

// The file-name part of a path (after the last backslash or slash).
std::wstring TorrentFileNameOf(const std::wstring& path);
