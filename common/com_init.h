#pragma once
#include <objbase.h>

// COM for the lifetime of a scope. Releases the thread's imaging factory before COM goes away.
class ComInit {
public:
    explicit ComInit(DWORD model);
    ~ComInit();
    ComInit(const ComInit&) = delete;
    ComInit& operator=(const ComInit&) = delete;
    bool ok() const { return SUCCEEDED(hr_); }

private:
    HRESULT hr_;
};
