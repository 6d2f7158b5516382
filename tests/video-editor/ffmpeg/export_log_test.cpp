// The export log: the append rule on text and on a real edit control, blank lines, and the
// texts of a run's end.
#include "video-editor/ffmpeg/export_log.h"

#include <gtest/gtest.h>

namespace {

// One extra character leaves room for the terminator. The string is then cut to the count
// GetWindowTextW returns.
std::wstring EditText(HWND edit) {
    std::wstring text(GetWindowTextLengthW(edit) + 1, L'\0');
    text.resize(GetWindowTextW(edit, text.data(), static_cast<int>(text.size())));
    return text;
}

}  // namespace

TEST(ExportLog, AppendRule) {
    struct Case {
        std::wstring before;
        std::wstring line;
        std::wstring after;
    };
    // full is exactly 200000 characters long. over is 200001 long, with M at index 100000, so the
    // cut point can be seen in the result.
    const std::wstring full(200000, L'a');
    const std::wstring over = std::wstring(100000, L'b') + L"M" + std::wstring(100000, L'c');
    const Case cases[] = {
        {L"", L"first", L"first"},
        {L"first", L"second", L"first\r\nsecond"},
        {L"x", L"", L"x\r\n"},
        {full, L"z", full + L"\r\nz"},                                          // exactly the limit: kept
        {over, L"z", L"M" + std::wstring(100000, L'c') + L"\r\nz"},  // 200001: the first 100000 go
    };
    for (const Case& c : cases) {
        std::wstring log = c.before;
        AppendLogText(log, c.line);
        EXPECT_EQ(log.size(), c.after.size());
        EXPECT_TRUE(log == c.after) << "before " << c.before.size() << " characters";
    }
}

TEST(ExportLog, BlankLines) {
    struct Case {
        const wchar_t* line;
        bool blank;
    };
    // Space, tab, CR and LF count as blank; a non-breaking space and a vertical tab do not.
    const Case cases[] = {{L"", true}, {L" \t\r\n ", true}, {L" x ", false}, {L"\u00a0", false}, {L"\x0b", false}};
    // On failure, the first character's code is printed.
    for (const Case& c : cases) EXPECT_EQ(IsBlankLogLine(c.line), c.blank) << static_cast<int>(c.line[0]);
}

TEST(ExportLog, EditControlKeepsGrowingAtTheEnd) {
    // Created without WS_VISIBLE, so the multiline edit is never shown.
    HWND edit = CreateWindowExW(0, L"EDIT", L"", WS_POPUP | ES_MULTILINE | ES_AUTOVSCROLL | WS_VSCROLL, 0, 0, 300, 200,
                                nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(edit, nullptr);
    // UTF-8 bytes of ffmpeg's standard error, blank ones skipped.
    EXPECT_TRUE(AppendLogBytes(edit, "> ffmpeg -i \xD0\xB2\xD0\xB8\xD0\xB4\xD0\xB5\xD0\xBE.mp4"));
    // Whitespace-only and empty input return false and add nothing, which the text check below
    // confirms.
    EXPECT_FALSE(AppendLogBytes(edit, "  \t "));
    EXPECT_FALSE(AppendLogBytes(edit, ""));
    EXPECT_TRUE(AppendLogBytes(edit, "Stream #0:0: Video: h264"));
    // The bytes are decoded as UTF-8, and the two kept lines are joined by CRLF.
    EXPECT_EQ(EditText(edit), L"> ffmpeg -i \u0432\u0438\u0434\u0435\u043e.mp4\r\nStream #0:0: Video: h264");

    // Past 200000 characters the older half goes and the text keeps growing at the end.
    std::wstring model = EditText(edit);
    const std::wstring line(999, L'q');
    // Each line is 1000 to 1002 characters (number plus 999 q), plus CRLF. 260 of them come to
    // over 260000 characters, forcing at least one trim.
    for (int i = 0; i < 260; ++i) {
        const std::wstring numbered = std::to_wstring(i) + line;
        AppendLogLine(edit, numbered);
        AppendLogText(model, numbered);
    }
    const std::wstring text = EditText(edit);
    EXPECT_EQ(text.size(), model.size());
    EXPECT_TRUE(text == model);
    EXPECT_LT(text.size(), 200000u + 1002u);
    EXPECT_GT(text.size(), 100000u);
    // The last 1002 characters are the final line, "259" followed by 999 q.
    EXPECT_EQ(text.substr(text.size() - 1002), L"259" + line);
    // The first line went with the trimmed older half.
    EXPECT_EQ(text.find(L"> ffmpeg"), std::wstring::npos);
    DestroyWindow(edit);
}

TEST(ExportLog, EndOfRunTexts) {
    using namespace export_text;
    EXPECT_STREQ(kCancelledStatus, L"\u041e\u0442\u043c\u0435\u043d\u0435\u043d\u043e");
    EXPECT_EQ(FailedStatus(1), L"\u041e\u0448\u0438\u0431\u043a\u0430 (\u043a\u043e\u0434 1)");
    // The largest DWORD must come out in full as an unsigned number.
    EXPECT_EQ(FailedStatus(4294967295ul), L"\u041e\u0448\u0438\u0431\u043a\u0430 (\u043a\u043e\u0434 4294967295)");
    EXPECT_EQ(FailedLog(183), L"=== ffmpeg \u0437\u0430\u0432\u0435\u0440\u0448\u0438\u043b\u0441\u044f "
                              L"\u0441 \u043a\u043e\u0434\u043e\u043c 183 ===");
    EXPECT_EQ(StartFailedLog(2), L"[\u043e\u0448\u0438\u0431\u043a\u0430 \u043f\u0440\u043e\u0446\u0435\u0441\u0441\u0430] "
                                 L"\u043d\u0435 \u0443\u0434\u0430\u043b\u043e\u0441\u044c "
                                 L"\u0437\u0430\u043f\u0443\u0441\u0442\u0438\u0442\u044c ffmpeg (\u043a\u043e\u0434 2)");
    EXPECT_EQ(DoneStatus(L"C:\\out\\a.mp4"), L"\u0413\u043e\u0442\u043e\u0432\u043e: C:\\out\\a.mp4");
    EXPECT_EQ(DoneMessage(L"C:\\a.mp4"), L"\u0424\u0430\u0439\u043b \u0441\u043e\u0445\u0440\u0430\u043d\u0451\u043d:\nC:\\a.mp4");
    EXPECT_STREQ(kStartFailedMessage, L"\u041d\u0435 \u0443\u0434\u0430\u043b\u043e\u0441\u044c "
                                      L"\u0437\u0430\u043f\u0443\u0441\u0442\u0438\u0442\u044c ffmpeg.");
}
