#pragma once
// A browser window on a fresh folder for the tests of the browser's collaborators, and what the
// user sees of it read back through the controls' own messages.
#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "common/handles.h"
#include "main-program/browser/browser_window.h"
#include "tests/support/test_paths.h"

class BrowserFixture : public ::testing::Test {
protected:
    // Settings as on a first start, the window at a known place, the viewer windowed; then the
    // folder is filled (FillFolder).
    void SetUp() override;
    void TearDown() override;
    // The folder's contents: "Отпуск\День 2", "img10.jpg", "img2.jpg" (pictures) and "notes.txt".
    // Tests of other folders replace it.
    virtual void FillFolder();

    BrowserWindow& Open(const std::wstring& folder, const std::wstring& select = L"");

    std::vector<std::wstring> Names() const;
    std::wstring FocusedName() const;
    // The names of the selected rows, top to bottom.
    std::vector<std::wstring> SelectedNames() const;
    // The list's state bits (LVIS_*) of the row of that name, as the list reports them; 0 when
    // no row has the name.
    UINT RowState(const std::wstring& name, UINT mask) const;
    std::wstring Address() const;
    void Command(int id) const;

    ScopedOleInit ole_;  // as the program runs: the clipboard and drag and drop need OLE
    TempFolder dir_;
    std::unique_ptr<BrowserWindow> browser_;
};
