/*
 * Runs the tar.exe of the system folder with its arguments quoted for the Windows command line,
 * and collects what it prints. RunTarProgram resolves the program, builds the command line through
 * TarCommandArguments and copies the child-process result into a TarRunResult. RunTar reduces that
 * to success and standard output.
 */
#include "main-program/special-viewers/comics/tar_runner.h"

#include "common/child_process.h"
#include "common/file_checks.h"

std::wstring TarProgramPath() {
    wchar_t buffer[MAX_PATH];
    const UINT length = GetSystemDirectoryW(buffer, MAX_PATH);
    // Zero means failure, and a length of MAX_PATH or more means the buffer was too small, so no
    // path is built.
    if (length == 0 || length >= MAX_PATH) return {};
    return std::wstring(buffer, length) + L"\\tar.exe";
}

// Backslashes are held back: doubled plus one before a quote, doubled before the closing quote,
// and left as they are elsewhere. For example the input a\"b becomes "a\\\"b".
std::wstring QuoteCommandArgument(std::wstring_view argument) {
    std::wstring quoted = L"\"";
    size_t backslashes = 0;
    for (wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        if (c == L'"') {
            quoted.append(backslashes * 2 + 1, L'\\');
        } else {
            quoted.append(backslashes, L'\\');
        }
        backslashes = 0;
        quoted.push_back(c);
    }
    quoted.append(backslashes * 2, L'\\');
    quoted.push_back(L'"');
    return quoted;
}

std::wstring EscapeTarPattern(std::wstring_view entry) {
    std::wstring escaped;
    escaped.reserve(entry.size() + 8);
    for (wchar_t c : entry) {
        // Each of these five characters gets a backslash before it; for example "p[1].jpg" becomes
        // "p\[1\].jpg".
        if (c == L'[' || c == L']' || c == L'*' || c == L'?' || c == L'\\') escaped.push_back(L'\\');
        escaped.push_back(c);
    }
    return escaped;
}

std::wstring TarCommandArguments(const std::vector<std::wstring>& arguments) {
    std::wstring text;
    for (const std::wstring& argument : arguments) {
        if (!text.empty()) text.push_back(L' ');
        text += QuoteCommandArgument(argument);
    }
    return text;
}

TarRunResult RunTarProgram(const std::vector<std::wstring>& arguments, DWORD timeLimitMs, size_t maxOutput) {
    TarRunResult result;
    const std::wstring tar = TarProgramPath();
    // A missing tar leaves `found` false, which tells it apart from a run that failed.
    if (tar.empty() || !IsExistingFile(tar)) return result;
    result.found = true;
    ChildRunOptions options;
    options.timeoutMs = timeLimitMs;
    options.maxOutput = maxOutput;
    ChildRunResult run = RunChildProcess(tar, TarCommandArguments(arguments), options);
    result.started = run.started;
    result.timedOut = run.timedOut;
    result.exitCode = run.exitCode;
    result.output = std::move(run.output);
    result.errors = std::move(run.errors);
    result.truncated = run.truncated;
    // Truncated output alone does not clear `ok`.
    result.ok = run.started && !run.timedOut && run.exitCode == 0;
    return result;
}

bool RunTar(const std::vector<std::wstring>& arguments, std::string* output, DWORD timeLimitMs) {
    TarRunResult run = RunTarProgram(arguments, timeLimitMs);
    // The output is passed on even when the run failed.
    if (output) *output = std::move(run.output);
    return run.ok;
}
