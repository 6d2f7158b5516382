// Going to folders in the browser: the address bar's relative input, and back and forward at the
// ends of the history, read back from the address bar and the list.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "main-program/browser/browser_commands.h"
#include "main-program/browser/browser_window.h"
#include "main-program/browser/browser_window_testing.h"
#include "main-program/browser/folder_reader.h"
#include "tests/support/main-program/browser_fixture.h"
#include "tests/support/window_driver.h"

namespace {

class BrowserNavigationTest : public BrowserFixture {
protected:
    void Type(const std::wstring& text) {
        SetWindowTextW(browser_->Address(), text.c_str());
        SendMessageW(browser_->Address(), WM_KEYDOWN, VK_RETURN, 0);
    }
};

}  // namespace

TEST_F(BrowserNavigationTest, TypedNamesAreReadFromTheFolderShown) {
    Open(dir_.path());
    struct Step {
        const wchar_t* typed;
        std::wstring address;
        std::vector<std::wstring> names;
    } steps[] = {
        {L"Отпуск", dir_ / L"Отпуск", {L"..", L"День 2"}},
        {L"День 2", dir_ / L"Отпуск\\День 2", {L".."}},
        {L"..", dir_ / L"Отпуск", {L"..", L"День 2"}},
        {L"..\\..", ParentFolder(dir_.path()), {}},
    };
    for (const Step& step : steps) {
        Type(step.typed);
        EXPECT_EQ(Address(), step.address) << step.typed;
        if (!step.names.empty()) {
            EXPECT_EQ(Names(), step.names) << step.typed;
        }
        EXPECT_EQ(GetFocus(), browser_->List()) << step.typed;
    }
    EXPECT_EQ(BrowserWindowTesting(*browser_).History().size(), 5u);
}

TEST_F(BrowserNavigationTest, BackAndForwardStopAtTheEndsOfTheHistory) {
    Open(dir_.path());
    Command(IDM_BACK);  // nothing before the first folder
    EXPECT_EQ(Address(), dir_.path());
    Type(L"Отпуск");
    Command(IDM_FORWARD);  // nothing after the last one
    EXPECT_EQ(Address(), dir_ / L"Отпуск");
    Command(IDM_BACK);
    EXPECT_EQ(Address(), dir_.path());
    EXPECT_EQ(BrowserWindowTesting(*browser_).HistoryIndex(), 0u);
    Command(IDM_BACK);
    EXPECT_EQ(Address(), dir_.path());
    Command(IDM_FORWARD);
    EXPECT_EQ(Address(), dir_ / L"Отпуск");
    EXPECT_EQ(WindowText(browser_->Window()), dir_ / L"Отпуск" + L" \u2014 ZAV Glimra");
}
