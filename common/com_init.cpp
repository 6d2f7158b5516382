#include "common/com_init.h"

#include "common/hresult_log.h"
#include "common/image_decoder.h"

ComInit::ComInit(DWORD model) : hr_(CoInitializeEx(nullptr, model)) { LogIfFailed(hr_, L"CoInitializeEx"); }

ComInit::~ComInit() {
    // The factory is a COM object of this apartment: it must go before the apartment does.
    ReleaseWicFactory();
    if (SUCCEEDED(hr_)) CoUninitialize();
}
