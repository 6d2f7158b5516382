#pragma once
// Reading files whole or in exact amounts.
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Reads `count` bytes from the file's current position into `into`, in reads of at most 16 MiB.
// False when a read fails or the file ends first.
bool ReadExactly(HANDLE file, void* into, size_t count);
// Writes `count` bytes at the file's current position, in writes of at most 16 MiB.
bool WriteExactly(HANDLE file, const void* from, size_t count);

enum class ReadResult { Ok, Missing, TooLarge, Failed };
// Reads the whole file into `bytes` (emptied first). A file larger than maxBytes is not read.
ReadResult ReadWholeFile(const std::wstring& path, std::vector<uint8_t>& bytes, size_t maxBytes);
