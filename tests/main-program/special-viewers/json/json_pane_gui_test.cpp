// The JSON panel driven for real inside a host window: the text box read back, the check boxes
// clicked with the mouse messages a click sends, the settings saved and read back from the registry.
#include <gtest/gtest.h>

#include <windows.h>
#include <richedit.h>

#include <cstdio>
#include <memory>
#include <string>

#include "common/settings.h"
#include "main-program/special-viewers/json/json_document.h"
#include "main-program/special-viewers/json/json_pane.h"
#include "tests/support/window_driver.h"

using namespace JsonView;

namespace {

constexpr const wchar_t* kHostClass = L"ZAVJsonPaneTestHost";
constexpr const wchar_t* kTestKey = L"Software\\ZAV\\GlimraTests\\JsonPane";

std::wstring WithoutCr(std::wstring text) {
    std::erase(text, L'\r');
    return text;
}

std::shared_ptr<const Document> Doc(const std::string& bytes) {
    return std::make_shared<Document>(
        BuildDocument(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), false));
}

bool Checked(HWND box) { return SendMessageW(box, BM_GETCHECK, 0, 0) == BST_CHECKED; }

// Run with the rich-edit text box and with the plain edit control it falls back to.
class JsonPaneTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        RegDeleteTreeW(HKEY_CURRENT_USER, kTestKey);
        WNDCLASSW wc{};
        wc.lpfnWndProc = DefWindowProcW;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = kHostClass;
        wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
        RegisterClassW(&wc);
        host_ = CreateWindowExW(0, kHostClass, L"JSON pane test", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_VISIBLE,
                                40, 40, 700, 500, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
        ASSERT_NE(host_, nullptr);
        settings_.JsonFormat = true;
        settings_.JsonWordWrap = true;
        pane_ = std::make_unique<JsonPane>(settings_, kTestKey);
        ASSERT_TRUE(pane_->Create(host_, nullptr, GetParam()));
        ASSERT_EQ(pane_->IsRichEdit(), GetParam()) << "the rich-edit library is missing";
        EXPECT_FALSE(IsWindowVisible(pane_->Handle()));  // created hidden
        PumpFor(50);
    }
    void TearDown() override {
        pane_.reset();
        if (host_) DestroyWindow(host_);
        RegDeleteTreeW(HKEY_CURRENT_USER, kTestKey);
    }

    // Clicks a check box with the mouse messages of a real click.
    void Click(HWND box) {
        RECT r{};
        GetClientRect(box, &r);
        LPARAM at = MAKELPARAM(r.right / 2, r.bottom / 2);
        SendMessageW(box, WM_MOUSEMOVE, 0, at);
        SendMessageW(box, WM_LBUTTONDOWN, MK_LBUTTON, at);
        SendMessageW(box, WM_LBUTTONUP, 0, at);
        PumpFor(30);
    }

    Settings Saved() const {
        Settings s;
        s.JsonFormat = !settings_.JsonFormat;  // so that a value never written shows as a difference
        s.JsonWordWrap = !settings_.JsonWordWrap;
        s.Load(kTestKey);
        return s;
    }

    std::wstring Text() const { return WithoutCr(WindowText(pane_->TextBox())); }

    HWND host_ = nullptr;
    Settings settings_;
    std::unique_ptr<JsonPane> pane_;
};

}  // namespace

TEST_P(JsonPaneTest, ShowsTheFormattedOrRawTextAndTheFormatBoxSwitchesAndSaves) {
    auto doc = Doc("{\"a\":[1,2],\"b\":{}}");
    pane_->ShowDocument(doc);
    PumpFor(50);
    ASSERT_TRUE(IsWindowVisible(pane_->Handle()));
    RECT host{}, pane{};
    GetClientRect(host_, &host);
    GetClientRect(pane_->Handle(), &pane);
    EXPECT_EQ(pane.right, host.right);
    EXPECT_EQ(pane.bottom, host.bottom);
    EXPECT_EQ(pane_->Current(), doc);

    EXPECT_EQ(Text(), L"{\n  \"a\": [\n    1,\n    2\n  ],\n  \"b\": {}\n}");
    EXPECT_EQ(WindowText(pane_->InfoLine()), L"7 строк · 18 Б");
    EXPECT_TRUE(Checked(pane_->FormatBox()));
    EXPECT_TRUE(Checked(pane_->WrapBox()));
    EXPECT_EQ(WindowText(pane_->FormatBox()), L"Форматировать");
    EXPECT_EQ(WindowText(pane_->WrapBox()), L"Перенос по словам");
    EXPECT_EQ(GetDlgCtrlID(pane_->TextBox()), kTextId);

    Click(pane_->FormatBox());
    EXPECT_FALSE(Checked(pane_->FormatBox()));
    EXPECT_FALSE(settings_.JsonFormat);
    EXPECT_FALSE(Saved().JsonFormat);
    EXPECT_EQ(Text(), L"{\"a\":[1,2],\"b\":{}}");
    EXPECT_EQ(WindowText(pane_->InfoLine()), L"1 строка · 18 Б");

    Click(pane_->FormatBox());
    EXPECT_TRUE(settings_.JsonFormat);
    EXPECT_TRUE(Saved().JsonFormat);
    EXPECT_EQ(Text(), WithoutCr(doc->formatted));
    EXPECT_EQ(WindowText(pane_->InfoLine()), doc->status_formatted);
}

TEST_P(JsonPaneTest, TheWrapBoxWrapsLongLinesAndSaves) {
    settings_.JsonFormat = false;
    std::string longLine = "[\"";
    for (int i = 0; i < 300; ++i) longLine += "word ";
    longLine += "\"]";
    pane_->ShowDocument(Doc(longLine));
    PumpFor(50);
    auto lineCount = [&] { return SendMessageW(pane_->TextBox(), EM_GETLINECOUNT, 0, 0); };
    EXPECT_GT(lineCount(), 3) << "wrapped at the window's width";

    Click(pane_->WrapBox());
    EXPECT_FALSE(settings_.JsonWordWrap);
    EXPECT_FALSE(Saved().JsonWordWrap);
    EXPECT_FALSE(Checked(pane_->WrapBox()));
    EXPECT_EQ(lineCount(), 1);
    EXPECT_EQ(Text(), std::wstring(longLine.begin(), longLine.end()));

    Click(pane_->WrapBox());
    EXPECT_TRUE(Saved().JsonWordWrap);
    EXPECT_GT(lineCount(), 3);
}

TEST_P(JsonPaneTest, LoadingFailureAndHiding) {
    pane_->ShowLoading();
    EXPECT_TRUE(IsWindowVisible(pane_->Handle()));
    EXPECT_EQ(Text(), L"Чтение…");
    EXPECT_EQ(pane_->Current(), nullptr);

    pane_->ShowDocument(nullptr);
    EXPECT_EQ(Text(), L"Не удалось прочитать файл");
    pane_->ShowFailure();
    EXPECT_EQ(Text(), L"Не удалось прочитать файл");
    EXPECT_EQ(WindowText(pane_->InfoLine()), L"");

    pane_->ShowDocument(Doc("[1]"));
    EXPECT_EQ(Text(), L"[\n  1\n]");
    pane_->Hide();
    EXPECT_FALSE(IsWindowVisible(pane_->Handle()));
    EXPECT_EQ(Text(), L"");
    EXPECT_EQ(pane_->Current(), nullptr);
}

// The text is shown as text whatever it holds: a file that starts like rich text is not read as it.
TEST_P(JsonPaneTest, TextThatLooksLikeRichTextIsShownAsItIs) {
    settings_.JsonFormat = false;
    const std::string rich = "{\\rtf1\\ansi {\\b bold} \\u1060? plain}";
    pane_->ShowDocument(Doc(rich));
    EXPECT_EQ(Text(), std::wstring(rich.begin(), rich.end()));
}

// The information line is grey on the panel's window colour.
TEST_P(JsonPaneTest, TheInformationLineIsGreyOnTheWindowColour) {
    pane_->ShowDocument(Doc("{\"a\":[1,2],\"b\":{}}"));
    PumpFor(100);
    RECT r{};
    GetWindowRect(pane_->InfoLine(), &r);
    POINT origin{r.left, r.top};
    ScreenToClient(pane_->Handle(), &origin);
    // Somewhere in the first characters lies a pixel of text colour; the margin is window colour.
    bool grey = false;
    for (int x = 0; x < 40 && !grey; ++x) {
        for (int y = 4; y < 18 && !grey; ++y) {
            grey = ColourNear(ScreenPixel(pane_->Handle(), origin.x + x, origin.y + y), RGB(110, 110, 110), 30);
        }
    }
    EXPECT_TRUE(grey);
    EXPECT_TRUE(ColourNear(ScreenPixel(pane_->Handle(), 2, 2), GetSysColor(COLOR_WINDOW), 4));
}

// A UTF-16 file with its byte-order mark, read as the preview worker reads it, shown in the panel.
TEST_P(JsonPaneTest, ShowsAUtf16FileReadFromDisk) {
    const std::wstring text = L"{\"имя\":[\"Фото\",\"\U0001F600\"]}";
    std::string bytes = "\xFF\xFE";
    for (wchar_t c : text) {
        bytes.push_back(static_cast<char>(c & 0xFF));
        bytes.push_back(static_cast<char>(c >> 8));
    }
    wchar_t folder[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, folder);
    const std::wstring path = std::wstring(folder) + L"zav-json-pane-utf16.json";
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);

    std::shared_ptr<const Document> doc = LoadDocument(path);
    DeleteFileW(path.c_str());
    ASSERT_TRUE(doc);
    pane_->ShowDocument(doc);
    EXPECT_EQ(Text(), L"{\n  \"имя\": [\n    \"Фото\",\n    \"\U0001F600\"\n  ]\n}");
    EXPECT_EQ(WindowText(pane_->InfoLine()), L"6 строк · 44 Б");
}

// The controls where the layout puts them, scaled from 96 dpi: margin 8, the boxes side by side,
// the information line under them, the text box from 60 down to the bottom over the full width.
TEST_P(JsonPaneTest, ControlsAreLaidOutOverThePanel) {
    pane_->ShowLoading();
    PumpFor(30);
    const int dpi = static_cast<int>(pane_->Dpi());
    auto s = [&](int v) { return MulDiv(v, dpi, 96); };
    RECT panel{};
    GetClientRect(pane_->Handle(), &panel);
    auto rectIn = [&](HWND control) {
        RECT r{};
        GetWindowRect(control, &r);
        MapWindowPoints(nullptr, pane_->Handle(), reinterpret_cast<POINT*>(&r), 2);
        return r;
    };
    const RECT format = rectIn(pane_->FormatBox());
    const RECT wrap = rectIn(pane_->WrapBox());
    const RECT info = rectIn(pane_->InfoLine());
    const RECT text = rectIn(pane_->TextBox());
    EXPECT_EQ(format.left, s(8));
    EXPECT_EQ(format.top, s(8));
    EXPECT_EQ(format.right - format.left, s(130));
    EXPECT_EQ(wrap.left, s(8) + s(130) + 2 * s(8));
    EXPECT_EQ(wrap.right - wrap.left, s(160));
    EXPECT_EQ(info.left, s(8));
    EXPECT_EQ(info.top, s(32));
    EXPECT_EQ(info.right, panel.right - s(8));
    EXPECT_EQ(text.left, 0);
    EXPECT_EQ(text.top, s(60));
    EXPECT_EQ(text.right, panel.right);
    EXPECT_EQ(text.bottom, panel.bottom);

    // A resized preview window: the panel follows when shown over it again.
    SetWindowPos(host_, nullptr, 0, 0, 500, 400, SWP_NOMOVE | SWP_NOZORDER);
    pane_->ShowOverParent();
    RECT host{};
    GetClientRect(host_, &host);
    GetClientRect(pane_->Handle(), &panel);
    EXPECT_EQ(panel.right, host.right);
    EXPECT_EQ(rectIn(pane_->TextBox()).bottom, host.bottom);
}

INSTANTIATE_TEST_SUITE_P(TextBoxes, JsonPaneTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "RichEdit" : "PlainEdit"; });
