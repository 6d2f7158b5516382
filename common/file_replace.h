#pragma once
// Replacing a file so that a failure at any point leaves the old one whole: the new content goes
// to a temporary file beside the target, is flushed to the disk, and then takes the target's place
// in one step.
#include <windows.h>

#include <functional>
#include <string>

// Writes the new content through `write` (given the open temporary file; false stops) and puts it
// in place of `target`, which may not exist yet. On any failure the temporary file is deleted, the
// target is as it was, and GetLastError tells why: ERROR_ACCESS_DENIED for a read-only target,
// ERROR_CANCELLED when `write` gave false without setting an error of its own.
bool ReplaceFileSafely(const std::wstring& target, const std::function<bool(HANDLE file)>& write);
// The same with the whole content at hand.
bool ReplaceFileSafely(const std::wstring& target, const void* data, size_t size);
// A name for the temporary file: the target's own name with a suffix unique to this process and
// call, in the target's folder (so the final step stays on one volume).
std::wstring TemporaryNameBeside(const std::wstring& target);
