#pragma once
// Tests whose subject is decided once per process (the log switch) run part of themselves again
// in a child process with their own environment.
#include <windows.h>

#include <string>
#include <vector>

// Runs this test executable again with only the tests matching the filter, its environment
// changed by the "NAME=value" entries (each replaces a variable of that name). The exit code, or
// -1 when the child could not start or did not end in time (it is then ended).
int RunTestInChild(const std::wstring& gtestFilter, const std::vector<std::wstring>& environment, DWORD timeoutMs);
