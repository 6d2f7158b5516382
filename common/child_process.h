#pragma once
// Running a console program to its end and collecting what it writes: standard output and error
// through pipes, standard input from NUL (so a child that reads it ends instead of waiting), no
// console window, and one deadline for the whole run.
#include <windows.h>

#include <cstddef>
#include <string>

struct ChildRunResult {
    bool started = false;   // false: CreateProcess failed, startError says why
    bool timedOut = false;  // the deadline passed; the child and its children were ended
    DWORD startError = 0;
    DWORD exitCode = 0;     // valid when started and not timed out
    std::string output;     // standard output, as bytes
    std::string errors;     // standard error, as bytes
    bool truncated = false; // more than maxOutput bytes came on a pipe; the rest was read and dropped
};

struct ChildRunOptions {
    std::wstring folder;                  // working folder; empty for this process's
    DWORD timeoutMs = 60000;              // the deadline, from the start to the pipes' end and the exit
    size_t maxOutput = size_t{64} << 20;  // per pipe
};

// Runs `program` (a path, or a name looked up as CreateProcess does) with the argument text after
// its quoted name. The run ends when the child has exited and every writer of its pipes has closed
// them (a grandchild that inherited a pipe keeps the run going), or at the deadline, whichever is
// first. At the deadline every process started for the run is ended (the child is put in a job
// object, so its own children end too) and the result says timedOut. Output and errors are read on
// the calling thread.
ChildRunResult RunChildProcess(const std::wstring& program, const std::wstring& arguments,
                               const ChildRunOptions& options = {});
