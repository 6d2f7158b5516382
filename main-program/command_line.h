#pragma once
// The main program's single argument and what it asks for.
#include <string>
#include <string_view>

// The one argument of a raw command line (program name included): a quoted argument ends at its
// closing quote, an unquoted one is the whole rest of the line without trailing blanks.
std::wstring ExtractArgument(std::wstring_view commandLine);

enum class StartAction {
    None,              // no argument
    Register,          // --register, /register
    Unregister,        // --unregister, /unregister
    AddEditVerbs,      // --edit-verb, /edit-verb
    RemoveEditVerbs,   // --no-edit-verb, /no-edit-verb
    UnknownSwitch,     // any other argument starting with "-": exit 0 at once
    Path,              // anything else
};

StartAction ClassifyArgument(std::wstring_view argument);
