// Must not compile: the viewer knows nothing of the browser.
#include "main-program/viewer/viewer_window.h"
#include "main-program/browser/browser_window.h"
