// Compiles: the browser links the viewer, the file operations and common/.
#include "common/image_view.h"
#include "main-program/browser/browser_window.h"
#include "main-program/file-operations/recycle_bin.h"
#include "main-program/viewer/viewer_window.h"
