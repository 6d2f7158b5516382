#pragma once
// Running the tar program that ships with Windows (system directory + "\tar.exe") over the shared
// child-process runner: standard input from NUL, standard output and standard error read apart
// (errors may otherwise interleave with the names of a listing), no window, one deadline.
#include <windows.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

struct TarRunResult {
    bool ok = false;         // tar ran to its end with exit code 0 within the deadline
    bool found = false;      // tar.exe exists in the system directory
    bool started = false;    // the process was created
    bool timedOut = false;   // the deadline passed and tar was ended
    DWORD exitCode = 0;
    std::string output;      // standard output, as bytes
    std::string errors;      // standard error, as bytes
    bool truncated = false;  // standard output was longer than the limit and was cut
};

// System directory + "\tar.exe".
std::wstring TarProgramPath();

// One argument in double quotes by the rules the C runtime and CommandLineToArgvW split with:
// backslashes are literal unless they come before a '"', where each is doubled and the quote
// escaped; backslashes at the end are doubled before the closing quote.
std::wstring QuoteCommandArgument(std::wstring_view argument);

// tar reads entry arguments as patterns: '[', ']', '*', '?' and '\' are escaped with a backslash so
// that the entry matches only itself.
std::wstring EscapeTarPattern(std::wstring_view entry);

// The argument text after the program's name: every argument quoted, separated by spaces.
std::wstring TarCommandArguments(const std::vector<std::wstring>& arguments);

// Runs tar with the arguments (each quoted here) and waits at most timeLimitMs; standard output is
// kept up to maxOutput bytes.
TarRunResult RunTarProgram(const std::vector<std::wstring>& arguments, DWORD timeLimitMs,
                           size_t maxOutput = size_t{32} << 20);

// Runs tar; true when it ended with exit code 0 within the time limit. With `output`, standard
// output is stored there (standard error never is).
bool RunTar(const std::vector<std::wstring>& arguments, std::string* output, DWORD timeLimitMs);
