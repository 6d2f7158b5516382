#pragma once
// Registration of the program with the Windows shell. Each returns true on success.
bool RegisterApplication();
bool UnregisterApplication();
bool SetEditVerbs(bool add);
