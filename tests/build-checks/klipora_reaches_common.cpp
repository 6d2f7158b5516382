// Must not compile: the video editor sees only the header-only parts of common/.
#include "common/handles.h"
#include "common/settings.h"
