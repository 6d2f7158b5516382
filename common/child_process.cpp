/*
 * Runs a child with its standard output and error on two named pipes read on the calling thread,
 * its input from NUL, and one deadline for everything. RunChildProcess makes both pipes, starts
 * the child suspended, puts it in a kill-on-close job and resumes it, then drops its own copies of
 * the child's ends so each pipe ends when its last writer closes. Each PipeReader keeps one
 * overlapped read outstanding; the loop waits on the pending reads' events with the time left, and
 * Finish then Start takes the data and posts the next read. At the deadline the job and child are
 * ended and pending reads cancelled.
 */
#include "common/child_process.h"

#include <atomic>
#include <cwchar>
#include <vector>

#include "common/handles.h"

namespace {

// The pipe name joins the process id, this counter and the tick count, so pipes made in this
// process get distinct names; the counter is atomic because runs may happen on several threads at
// once.
std::atomic<unsigned> g_pipeCounter{0};
constexpr DWORD kPipeBuffer = 64 * 1024;

// One pipe from the child: our end reads with overlapped I/O so that one thread can wait on both
// pipes and the deadline at once.
struct PipeReader {
    ScopedHandle ours;
    ScopedHandle event;
    OVERLAPPED overlapped{};
    std::vector<char> buffer = std::vector<char>(kPipeBuffer);
    bool pending = false;
    bool done = false;
    std::string* into = nullptr;
    size_t limit = 0;
    bool* truncated = nullptr;

    void Take(DWORD count) {
        // Bytes past the limit are still read, so the child is not blocked on a full pipe, but
        // they are dropped and flagged. Example: limit 100 with 90 already held, a read of 30
        // keeps 10 and sets truncated.
        const size_t room = into->size() < limit ? limit - into->size() : 0;
        if (count > room) *truncated = true;
        into->append(buffer.data(), count < room ? count : room);
    }

    // Starts reads until one is pending or the pipe has ended.
    void Start() {
        while (!done && !pending) {
            // The event is manual-reset, so it is cleared before each read; a set left over from
            // the last read would otherwise wake the wait at once.
            ResetEvent(event.get());
            overlapped = OVERLAPPED{};
            overlapped.hEvent = event.get();
            DWORD got = 0;
            if (ReadFile(ours.get(), buffer.data(), kPipeBuffer, &got, &overlapped)) {
                // Finished at once; the count comes through the overlapped result as well.
                if (GetOverlappedResult(ours.get(), &overlapped, &got, FALSE)) Take(got);
                continue;
            }
            const DWORD error = GetLastError();
            if (error == ERROR_IO_PENDING) {
                pending = true;
            } else if (error == ERROR_MORE_DATA) {
                GetOverlappedResult(ours.get(), &overlapped, &got, FALSE);
                Take(got);
            } else {
                done = true;  // ERROR_BROKEN_PIPE: every writer has closed its end
            }
        }
    }

    // The pending read has finished (its event is set).
    void Finish() {
        pending = false;
        DWORD got = 0;
        if (GetOverlappedResult(ours.get(), &overlapped, &got, FALSE) || GetLastError() == ERROR_MORE_DATA) {
            Take(got);
        } else {
            done = true;
        }
    }

    void Cancel() {
        // After CancelIoEx the read may still have completed with data; waiting with TRUE holds
        // until the system is finished with the overlapped and buffer, which must not be reused or
        // freed before then.
        if (!pending) return;
        CancelIoEx(ours.get(), &overlapped);
        DWORD got = 0;
        if (GetOverlappedResult(ours.get(), &overlapped, &got, TRUE)) Take(got);
        pending = false;
        done = true;
    }
};

// Makes a pipe whose reading end is ours (overlapped) and whose writing end the child inherits.
bool MakePipe(PipeReader& reader, ScopedHandle& childEnd) {
    wchar_t name[128];
    swprintf(name, 128, L"\\\\.\\pipe\\zav-child-%lu-%u-%lu", GetCurrentProcessId(), ++g_pipeCounter,
             GetTickCount());
    // FILE_FLAG_FIRST_PIPE_INSTANCE makes creation fail if the name already exists, and with one
    // instance only the CreateFileW below can connect to it.
    reader.ours.reset(CreateNamedPipeW(name, PIPE_ACCESS_INBOUND | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
                                       PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT, 1, 0, kPipeBuffer, 0, nullptr));
    if (!reader.ours) return false;
    SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
    // Only this client end is opened inheritable, so the child can receive it as a standard handle
    // while our overlapped server end stays private.
    childEnd.reset(CreateFileW(name, GENERIC_WRITE, 0, &inherit, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!childEnd) return false;
    reader.event.reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    return static_cast<bool>(reader.event);
}

// Milliseconds left until the deadline, 0 once it has passed, so a wait given this value returns
// at once instead of blocking.
DWORD Remaining(ULONGLONG deadline) {
    const ULONGLONG now = GetTickCount64();
    return now >= deadline ? 0 : static_cast<DWORD>(deadline - now);
}

}  // namespace

ChildRunResult RunChildProcess(const std::wstring& program, const std::wstring& arguments,
                               const ChildRunOptions& options) {
    ChildRunResult result;
    // The deadline counts from here, so making the pipes and starting the child also spend it.
    const ULONGLONG deadline = GetTickCount64() + options.timeoutMs;

    PipeReader out;
    PipeReader err;
    ScopedHandle outChild;
    ScopedHandle errChild;
    out.into = &result.output;
    err.into = &result.errors;
    out.limit = err.limit = options.maxOutput;
    // Both pipes share one truncated flag, so it says only that at least one of them overflowed.
    out.truncated = err.truncated = &result.truncated;
    SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
    ScopedHandle nul(CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
    // startError takes the last error of the first step that failed, and started stays false.
    if (!MakePipe(out, outChild) || !MakePipe(err, errChild) || !nul) {
        result.startError = GetLastError();
        return result;
    }

    // Only the three standard handles are inherited, so that a run on another thread at the same
    // time does not keep these pipes open through its own child.
    HANDLE inherited[3] = {nul.get(), outChild.get(), errChild.get()};
    SIZE_T attributeBytes = 0;
    // This first call only asks the size of a one-attribute list; if no size comes back, the child
    // starts with the plain STARTUPINFO and inherits every inheritable handle.
    InitializeProcThreadAttributeList(nullptr, 1, 0, &attributeBytes);
    std::vector<BYTE> attributeBuffer(attributeBytes ? attributeBytes : 1);
    auto* attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attributeBuffer.data());
    bool haveList = attributeBytes && InitializeProcThreadAttributeList(attributes, 1, 0, &attributeBytes) &&
                    UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited,
                                              sizeof(inherited), nullptr, nullptr);

    STARTUPINFOEXW startup{};
    // cb tells CreateProcessW which structure it got, so it must agree with
    // EXTENDED_STARTUPINFO_PRESENT in the flags below.
    startup.StartupInfo.cb = haveList ? sizeof(startup) : sizeof(startup.StartupInfo);
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = nul.get();
    startup.StartupInfo.hStdOutput = outChild.get();
    startup.StartupInfo.hStdError = errChild.get();
    startup.lpAttributeList = haveList ? attributes : nullptr;

    std::wstring commandLine = L"\"" + program + L"\"";
    if (!arguments.empty()) commandLine += L" " + arguments;
    // CreateProcessW may write into its command line, so it gets a writable, null-terminated copy.
    std::vector<wchar_t> writable(commandLine.begin(), commandLine.end());
    writable.push_back(L'\0');

    // The job ends the child's own children with it at the deadline.
    ScopedHandle job(CreateJobObjectW(nullptr, nullptr));
    if (job) {
        JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
        limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
        SetInformationJobObject(job.get(), JobObjectExtendedLimitInformation, &limits, sizeof(limits));
    }

    PROCESS_INFORMATION process{};
    // Starting suspended lets the child go into the job before it can start children of its own
    // that would otherwise be outside the job.
    const DWORD flags = CREATE_NO_WINDOW | CREATE_SUSPENDED | CREATE_UNICODE_ENVIRONMENT |
                        (haveList ? EXTENDED_STARTUPINFO_PRESENT : 0);
    const BOOL created = CreateProcessW(nullptr, writable.data(), nullptr, nullptr, TRUE, flags, nullptr,
                                        options.folder.empty() ? nullptr : options.folder.c_str(),
                                        &startup.StartupInfo, &process);
    if (haveList) DeleteProcThreadAttributeList(attributes);
    if (!created) {
        result.startError = GetLastError();
        return result;
    }
    result.started = true;
    ScopedHandle processHandle(process.hProcess);
    ScopedHandle thread(process.hThread);
    // If the job could not be made or assigned, only the child itself is ended at the deadline.
    const bool inJob = job && AssignProcessToJobObject(job.get(), process.hProcess);
    ResumeThread(process.hThread);
    // Our copies of the child's ends close now: the pipes end when the child's copies close.
    outChild.reset();
    errChild.reset();
    nul.reset();

    out.Start();
    err.Start();
    bool expired = false;
    // Each turn waits only on readers with a read pending; a finished reader drops out, and when
    // both are finished the loop ends.
    while (!(out.done && err.done)) {
        HANDLE waits[2];
        PipeReader* readers[2];
        DWORD count = 0;
        for (PipeReader* r : {&out, &err}) {
            if (r->pending) {
                waits[count] = r->event.get();
                readers[count++] = r;
            }
        }
        const DWORD signalled = WaitForMultipleObjects(count, waits, FALSE, Remaining(deadline));
        // A timeout or a failed wait both end the run as expired.
        if (signalled >= WAIT_OBJECT_0 && signalled < WAIT_OBJECT_0 + count) {
            PipeReader* r = readers[signalled - WAIT_OBJECT_0];
            r->Finish();
            r->Start();
        } else {
            expired = true;
            break;
        }
    }
    // Both pipes can end before the process exits, so the exit is waited for with what remains of
    // the deadline.
    if (!expired && WaitForSingleObject(process.hProcess, Remaining(deadline)) != WAIT_OBJECT_0) expired = true;

    if (expired) {
        result.timedOut = true;
        // Ending the job also ends grandchildren that still hold a pipe; TerminateProcess covers a
        // child that never got into the job.
        if (inJob) TerminateJobObject(job.get(), ERROR_TIMEOUT);
        TerminateProcess(process.hProcess, ERROR_TIMEOUT);
        WaitForSingleObject(process.hProcess, 5000);
        // The reads are cancelled only after the processes are ended, and Cancel waits for each,
        // so no I/O still uses a reader's buffer or event when the readers are destroyed on
        // return.
        out.Cancel();
        err.Cancel();
        return result;
    }
    // exitCode is filled only on this path; after a timeout it stays 0.
    GetExitCodeProcess(process.hProcess, &result.exitCode);
    return result;
}
