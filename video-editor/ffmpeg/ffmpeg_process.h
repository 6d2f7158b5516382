#pragma once
// Finding ffmpeg.exe and running it: the quoted command line, a start with redirected pipes, and
// the synchronous probing run with a time limit.
#include <windows.h>

#include <string>
#include <vector>

#include "common/handles.h"

// ffmpeg.exe beside the program, else on the system search path (never the current folder);
// empty when there is none. A found path is kept for the rest of the process.
std::wstring FindFfmpeg();
// Forgets the found location, so that the next FindFfmpeg searches again (for tests that move
// ffmpeg.exe around).
void ResetFfmpegLocation();

// The argument list as one command line that the standard parsing splits back into the same
// arguments.
std::wstring JoinCommandLine(const std::vector<std::wstring>& arguments);

// A started ffmpeg: the process and the read ends of its standard output and error.
struct FfmpegProcess {
    ScopedHandle process;
    ScopedHandle stdoutRead;
    ScopedHandle stderrRead;
};

// Starts arguments[0] (a full path) with the whole list as its command line, standard input from
// NUL and no window. No other run's pipe ends are inherited by this child. False with the system
// error in GetLastError.
bool StartFfmpegProcess(const std::vector<std::wstring>& arguments, FfmpegProcess& started);

// Runs to the end (terminated after timeoutMs), collecting standard output and error into the
// given strings (null: read and dropped). True when the process could be started; the exit code
// is not part of the result. Each collected stream is cut at maxBytes.
bool RunFfmpegToCompletion(const std::vector<std::wstring>& arguments, std::string* stdoutBytes,
                           std::string* stderrBytes, DWORD timeoutMs = 30000,
                           std::size_t maxBytes = std::size_t(1) << 30);
