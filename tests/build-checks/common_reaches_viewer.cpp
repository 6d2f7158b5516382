// Must not compile: common/ sits below the programs and cannot see the viewer's headers.
#include "common/log.h"
#include "main-program/viewer/viewer_window.h"
