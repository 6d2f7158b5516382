#include "video-editor/ffmpeg/ffmpeg_process.h"

#include "common/runtime_kind.h"

#include <algorithm>
#include <mutex>
#include <thread>

namespace {

constexpr DWORD kPathBuffer = 520;
constexpr DWORD kPipeBuffer = 65536;

std::mutex g_locationMutex;
std::wstring g_location;  // empty until a search succeeds

// One start at a time: between the creation of a run's inheritable pipe ends and their closing in
// this process no other child may be created, or it would inherit them and keep the pipe open
// after this run's child has ended (its reader would then never see the end of the stream).
std::mutex g_startMutex;

// No console window for ffmpeg. The test runtime gives a console child a helper process of its
// own that can outlive a terminated ffmpeg while holding its ends of our pipes, so that the
// readers of a cancelled run would wait for ever: there ffmpeg gets no console at all (its
// standard handles are the pipes and NUL anyway).
DWORD ChildConsoleFlag() { return RunningUnderCompatibilityRuntime() ? DETACHED_PROCESS : CREATE_NO_WINDOW; }

bool IsExistingFile(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// An absolute folder: "X:\..." or "\\server\...". Relative entries (".", "bin") would depend on
// the current folder, which is never searched.
bool IsAbsoluteFolder(const std::wstring& folder) {
    if (folder.size() >= 3 && folder[1] == L':' && (folder[2] == L'\\' || folder[2] == L'/')) return true;
    return folder.size() >= 2 && (folder[0] == L'\\' || folder[0] == L'/') && folder[0] == folder[1];
}

std::wstring InFolder(std::wstring folder, const wchar_t* name) {
    if (!folder.empty() && folder.back() != L'\\' && folder.back() != L'/') folder += L'\\';
    return folder + name;
}

std::wstring ProgramFolderCandidate() {
    wchar_t module[kPathBuffer];
    const DWORD length = GetModuleFileNameW(nullptr, module, kPathBuffer);
    if (length == 0 || length >= kPathBuffer) return {};
    std::wstring path(module, length);
    const size_t slash = path.find_last_of(L"\\/");
    if (slash == std::wstring::npos) return {};
    return path.substr(0, slash) + L"\\ffmpeg.exe";
}

// The absolute folders of PATH in their order; neither the current folder nor folders that PATH
// does not name (a PATH without the system folder finds no ffmpeg.exe there).
std::wstring SearchSystemPath() {
    std::vector<std::wstring> folders;
    const DWORD needed = GetEnvironmentVariableW(L"PATH", nullptr, 0);
    if (needed > 0) {
        std::wstring path(needed, L'\0');
        const DWORD got = GetEnvironmentVariableW(L"PATH", path.data(), needed);
        path.resize(got < needed ? got : 0);
        size_t start = 0;
        while (start <= path.size()) {
            size_t end = path.find(L';', start);
            if (end == std::wstring::npos) end = path.size();
            std::wstring entry = path.substr(start, end - start);
            entry.erase(std::remove(entry.begin(), entry.end(), L'"'), entry.end());
            while (!entry.empty() && (entry.back() == L' ' || entry.back() == L'\t')) entry.pop_back();
            if (IsAbsoluteFolder(entry)) folders.push_back(entry);
            start = end + 1;
        }
    }
    for (const std::wstring& folder : folders) {
        std::wstring candidate = InFolder(folder, L"ffmpeg.exe");
        if (candidate.size() >= kPathBuffer || !IsExistingFile(candidate)) continue;
        // The full, normalised form of the path ("C:\a\..\b" as "C:\b").
        wchar_t full[kPathBuffer];
        const DWORD fullLength = GetFullPathNameW(candidate.c_str(), kPathBuffer, full, nullptr);
        if (fullLength > 0 && fullLength < kPathBuffer) return std::wstring(full, fullLength);
    }
    return {};
}

// Writes one argument between double quotes with the backslashes before a quote (and before the
// closing quote) doubled.
void AppendQuoted(std::wstring& line, const std::wstring& argument) {
    line += L'"';
    size_t backslashes = 0;
    for (wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        if (c == L'"') {
            line.append(2 * backslashes + 1, L'\\');
        } else {
            line.append(backslashes, L'\\');
        }
        backslashes = 0;
        line += c;
    }
    line.append(2 * backslashes, L'\\');
    line += L'"';
}

// Reads a pipe to its end, keeping at most maxBytes of it in target (null: dropped).
void DrainPipe(HANDLE pipe, std::string* target, std::size_t maxBytes) {
    std::vector<char> chunk(65536);
    DWORD got = 0;
    while (ReadFile(pipe, chunk.data(), static_cast<DWORD>(chunk.size()), &got, nullptr) && got > 0) {
        if (!target || target->size() >= maxBytes) continue;
        const std::size_t room = maxBytes - target->size();
        target->append(chunk.data(), got < room ? got : room);
    }
}

}  // namespace

std::wstring FindFfmpeg() {
    std::lock_guard<std::mutex> lock(g_locationMutex);
    if (!g_location.empty()) return g_location;
    std::wstring found = ProgramFolderCandidate();
    if (found.empty() || !IsExistingFile(found)) found = SearchSystemPath();
    g_location = found;
    return found;
}

void ResetFfmpegLocation() {
    std::lock_guard<std::mutex> lock(g_locationMutex);
    g_location.clear();
}

std::wstring JoinCommandLine(const std::vector<std::wstring>& arguments) {
    std::wstring line;
    for (size_t i = 0; i < arguments.size(); ++i) {
        if (i > 0) line += L' ';
        const std::wstring& argument = arguments[i];
        if (!argument.empty() && argument.find_first_of(L" \t\"") == std::wstring::npos) {
            line += argument;
        } else {
            AppendQuoted(line, argument);
        }
    }
    return line;
}

bool StartFfmpegProcess(const std::vector<std::wstring>& arguments, FfmpegProcess& started) {
    if (arguments.empty()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    std::wstring commandLine = JoinCommandLine(arguments);

    std::lock_guard<std::mutex> lock(g_startMutex);
    SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
    ScopedHandle outRead, outWrite, errRead, errWrite, nul;
    if (!CreatePipe(outRead.put(), outWrite.put(), &inherit, kPipeBuffer)) return false;
    if (!CreatePipe(errRead.put(), errWrite.put(), &inherit, kPipeBuffer)) {
        const DWORD error = GetLastError();
        outRead.reset();
        outWrite.reset();
        SetLastError(error);
        return false;
    }
    SetHandleInformation(outRead.get(), HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(errRead.get(), HANDLE_FLAG_INHERIT, 0);
    nul.reset(CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING,
                          FILE_ATTRIBUTE_NORMAL, nullptr));

    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof(startup);
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = nul ? nul.get() : nullptr;
    startup.StartupInfo.hStdOutput = outWrite.get();
    startup.StartupInfo.hStdError = errWrite.get();

    // Only these handles are inherited, not every inheritable handle of this process (its own
    // standard handles, handles other code made inheritable), so that nothing else is held open
    // by a long run. Without an attribute list the lock above still keeps runs apart.
    HANDLE inherited[3] = {outWrite.get(), errWrite.get(), nul.get()};
    const SIZE_T inheritedCount = nul ? 3 : 2;
    SIZE_T listBytes = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &listBytes);
    std::vector<char> listBuffer(listBytes ? listBytes : 1);
    auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(listBuffer.data());
    bool haveList = listBytes && InitializeProcThreadAttributeList(list, 1, 0, &listBytes);
    const bool listMade = haveList;
    haveList = haveList && UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited,
                                                     inheritedCount * sizeof(HANDLE), nullptr, nullptr);
    if (haveList) startup.lpAttributeList = list;

    PROCESS_INFORMATION info{};
    const DWORD flags = ChildConsoleFlag() | (haveList ? EXTENDED_STARTUPINFO_PRESENT : 0);
    const BOOL ok = CreateProcessW(arguments[0].c_str(), commandLine.data(), nullptr, nullptr, TRUE, flags, nullptr,
                                   nullptr, &startup.StartupInfo, &info);
    const DWORD error = GetLastError();
    if (listMade) DeleteProcThreadAttributeList(list);
    // The child's ends and NUL are closed in any case, still under the lock.
    outWrite.reset();
    errWrite.reset();
    nul.reset();
    if (!ok) {
        outRead.reset();
        errRead.reset();
        SetLastError(error);
        return false;
    }
    CloseHandle(info.hThread);
    started.process.reset(info.hProcess);
    started.stdoutRead = std::move(outRead);
    started.stderrRead = std::move(errRead);
    return true;
}

bool RunFfmpegToCompletion(const std::vector<std::wstring>& arguments, std::string* stdoutBytes,
                           std::string* stderrBytes, DWORD timeoutMs, std::size_t maxBytes) {
    FfmpegProcess run;
    if (!StartFfmpegProcess(arguments, run)) return false;
    std::thread outReader(DrainPipe, run.stdoutRead.get(), stdoutBytes, maxBytes);
    std::thread errReader(DrainPipe, run.stderrRead.get(), stderrBytes, maxBytes);
    if (WaitForSingleObject(run.process.get(), timeoutMs) != WAIT_OBJECT_0) {
        TerminateProcess(run.process.get(), 1);
        WaitForSingleObject(run.process.get(), INFINITE);
    }
    outReader.join();
    errReader.join();
    DWORD exitCode = 0;
    GetExitCodeProcess(run.process.get(), &exitCode);
    return true;
}
