#include "common/com_init.h"

#include "common/image_decoder.h"

ScopedComInit::~ScopedComInit() { reset(); }

void ScopedComInit::reset() {
    // The factory is a COM object of this apartment: it must go before the apartment does.
    ReleaseWicFactory();
    com_.reset();
}
