#include "main-program/system-integration/shell_registration.h"

// Registration is not built yet: every switch reports failure, so the process exits with 1.
bool RegisterApplication() { return false; }
bool UnregisterApplication() { return false; }
bool SetEditVerbs(bool) { return false; }
