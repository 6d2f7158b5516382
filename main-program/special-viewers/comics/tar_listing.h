#pragma once
// What tar prints when it lists an archive, turned into the names of a comic book's pages, and the
// questions asked of an entry name before it goes on tar's command line. Plain C++ without system
// headers, so that the fuzzing build compiles it natively.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// Decodes bytes in the system's ANSI code page (tar.exe prints names in it). The caller binds the
// code page: comic_cache.cpp passes MultiByteToWideChar over SystemAnsiCodePage().
using AnsiDecoder = std::function<std::wstring(std::string_view bytes)>;

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF, no cut sequence.
// False (and `out` unspecified) when the bytes are not such UTF-8.
bool DecodeStrictUtf8(std::string_view bytes, std::wstring& out);

// The lines of tar's standard output: split at LF, CR dropped, empty lines kept out. When
// `truncated`, the output was cut and its last line (after the final LF) is incomplete: dropped.
// All lines are decoded as strict UTF-8 when every one of them is such UTF-8, otherwise every one
// with `ansi` (one program printed them all in one code page).
std::vector<std::wstring> DecodeTarListing(std::string_view output, const AnsiDecoder& ansi,
                                           bool truncated = false);

// Picture extensions of pages, lower case with the dot (".jpg", ".png", ...).
bool HasComicPageExtension(std::wstring_view name);

// An entry name that is safe to hand to tar and to join to a cache folder: not empty, no control
// characters, no '"' (it would end the quoted argument), no ':' (a drive prefix or a stream), not
// starting with '-' (an option) or with '/' or '\' (absolute), and no ".." among its folders.
bool IsSafeComicEntry(std::wstring_view entry);

// A listed entry that is a page: not a folder (ending with '/' or '\'), outside any "__MACOSX"
// folder, its file-name part not empty and not starting with '.', a picture extension, and safe.
bool IsComicPageEntry(std::wstring_view entry);

// The pages of a listing in archive order, at most `maxPages` of them (the rest is dropped).
std::vector<std::wstring> ComicPagesOfListing(std::string_view output, const AnsiDecoder& ansi,
                                              bool truncated = false, size_t maxPages = 250000);
