/*
 * Checks two command-line helpers through parameterized tables. ExtractArgument takes a whole
 * command line and returns the one argument after the program name; ClassifyArgument maps that
 * argument to a StartAction. The cases show that the program name is skipped whether it is quoted
 * or not, and that blanks and tabs around the argument are dropped. An unquoted remainder is kept
 * whole with its inner spaces, while a quoted argument ends at its closing quote or at the end of
 * the line. Switches match case-sensitively and as whole strings, in both "--" and "/" forms;
 * other dash-led text is UnknownSwitch, and slash-led text that matches no switch counts as a
 * Path.
 */
#include <gtest/gtest.h>

#include "main-program/command_line.h"

// One row: a full command line and the argument expected from it, with "" where none should be
// found.
struct ArgumentCase {
    const wchar_t* line;
    const wchar_t* argument;
};

class ExtractArgumentTest : public ::testing::TestWithParam<ArgumentCase> {};

TEST_P(ExtractArgumentTest, TakesTheOneArgument) {
    EXPECT_EQ(ExtractArgument(GetParam().line), GetParam().argument);
}

// The unclosed program name case expects "": everything after its opening quote is taken as the
// program name, so nothing is left for an argument.
INSTANTIATE_TEST_SUITE_P(
    Lines, ExtractArgumentTest,
    ::testing::Values(
        ArgumentCase{L"ZAV-Glimra.exe", L""},
        ArgumentCase{L"\"C:\\Program Files\\ZAV\\ZAV-Glimra.exe\"", L""},
        ArgumentCase{L"\"C:\\Program Files\\ZAV\\ZAV-Glimra.exe\"   ", L""},
        // Unquoted paths with spaces arrive whole, without trailing blanks.
        ArgumentCase{L"ZAV-Glimra.exe C:\\My Pictures\\a b.jpg", L"C:\\My Pictures\\a b.jpg"},
        ArgumentCase{L"ZAV-Glimra.exe \t C:\\My Pictures\\a b.jpg \t ", L"C:\\My Pictures\\a b.jpg"},
        ArgumentCase{L"\"C:\\Program Files\\ZAV\\ZAV-Glimra.exe\" \"C:\\My Pictures\\a b.jpg\"",
                     L"C:\\My Pictures\\a b.jpg"},
        // Text after the closing quote is ignored.
        ArgumentCase{L"ZAV-Glimra.exe \"C:\\a.jpg\" --register extra", L"C:\\a.jpg"},
        ArgumentCase{L"ZAV-Glimra.exe \"C:\\unclosed path.jpg", L"C:\\unclosed path.jpg"},
        ArgumentCase{L"\"C:\\unclosed program name", L""},
        ArgumentCase{L"ZAV-Glimra.exe --register", L"--register"},
        ArgumentCase{L"ZAV-Glimra.exe \"\"", L""}));

// One row: an argument and the action it must be classified as; the empty argument gives None.
struct SwitchCase {
    const wchar_t* argument;
    StartAction action;
};

class ClassifyArgumentTest : public ::testing::TestWithParam<SwitchCase> {};

TEST_P(ClassifyArgumentTest, TellsSwitchesFromPaths) {
    // The argument is streamed into the failure message so a failing row names itself.
    EXPECT_EQ(ClassifyArgument(GetParam().argument), GetParam().action) << GetParam().argument;
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, ClassifyArgumentTest,
    ::testing::Values(SwitchCase{L"", StartAction::None},
                      SwitchCase{L"--register", StartAction::Register},
                      SwitchCase{L"/register", StartAction::Register},
                      SwitchCase{L"--unregister", StartAction::Unregister},
                      SwitchCase{L"/unregister", StartAction::Unregister},
                      SwitchCase{L"--edit-verb", StartAction::AddEditVerbs},
                      SwitchCase{L"/edit-verb", StartAction::AddEditVerbs},
                      SwitchCase{L"--no-edit-verb", StartAction::RemoveEditVerbs},
                      SwitchCase{L"/no-edit-verb", StartAction::RemoveEditVerbs},
                      // Case-sensitive, whole string.
                      SwitchCase{L"--REGISTER", StartAction::UnknownSwitch},
                      SwitchCase{L"--register ", StartAction::UnknownSwitch},
                      SwitchCase{L"-x", StartAction::UnknownSwitch},
                      SwitchCase{L"-", StartAction::UnknownSwitch},
                      SwitchCase{L"/Register", StartAction::Path},
                      SwitchCase{L"/home/pictures", StartAction::Path},
                      SwitchCase{L"C:\\Photos\\a.jpg", StartAction::Path}));
