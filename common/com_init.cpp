#include "common/com_init.h"

#include "common/hresult_log.h"
#include "common/image_decoder.h"

ScopedComInit::ScopedComInit(DWORD model) : com_(model) { LogIfFailed(com_.get(), L"CoInitializeEx"); }

ScopedComInit::~ScopedComInit() { reset(); }

void ScopedComInit::reset() {
    // The factory is a COM object of this apartment: it must go before the apartment does.
    ReleaseWicFactory();
    com_.reset();
}
