#pragma once
// COM for the lifetime of a scope on a thread that may decode pictures: the thread's imaging
// factory is released before COM goes away. Same vocabulary as the owners of common/handles.h.
#include "common/handles.h"

class ScopedComInit {
public:
    explicit ScopedComInit(DWORD model);
    ~ScopedComInit();
    ScopedComInit(const ScopedComInit&) = delete;
    ScopedComInit& operator=(const ScopedComInit&) = delete;

    // The answer of CoInitializeEx.
    HRESULT get() const { return com_.get(); }
    // Releases the imaging factory and uninitialises COM now (once).
    void reset();
    explicit operator bool() const { return static_cast<bool>(com_); }

private:
    ScopedCoInitialize com_;
};
