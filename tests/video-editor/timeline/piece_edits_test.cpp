// Keep, cut and reset over the kept pieces, and the selection read-out.
#include "video-editor/timeline/piece_edits.h"

#include <gtest/gtest.h>

namespace {

// The refusal texts are compared whole with the message a refused edit returns; keep and cut
// refusals differ but share one title.
const wchar_t kKeepRefusal[] = L"После такой обрезки не останется ни одного кадра.";
const wchar_t kCutRefusal[] = L"Так вырежется весь ролик. Выделите часть поменьше.";

struct EditCase {
    const char* name;
    bool cut;  // false: keep
    PieceList before;
    double a, b;
    PieceList after;        // the list afterwards (unchanged when refused)
    const wchar_t* refusal;  // nullptr: applied
};

// Compares bounds within 1e-9 s, because values such as 10.06 come from arithmetic on doubles. A
// size mismatch ends the comparison before any piece is indexed.
void ExpectPieces(const PieceList& expected, const PieceList& actual) {
    ASSERT_EQ(expected.size(), actual.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(expected[i].start, actual[i].start, 1e-9) << "piece " << i;
        EXPECT_NEAR(expected[i].end, actual[i].end, 1e-9) << "piece " << i;
    }
}

TEST(PieceEdits, KeepAndCutTable) {
    const double duration = 60;
    const EditCase cases[] = {
        {"keep middle", false, {{0, 60}}, 10, 20, {{10, 20}}, nullptr},
        {"keep across a gap", false, {{0, 10}, {20, 60}}, 5, 30, {{5, 10}, {20, 30}}, nullptr},
        {"keep 0.04 s refused", false, {{0, 60}}, 10, 10.04, {{0, 60}}, kKeepRefusal},
        {"keep 0.06 s kept", false, {{0, 60}}, 10, 10.06, {{10, 10.06}}, nullptr},
        {"keep drops a 0.04 s sliver", false, {{0, 10}, {20, 60}}, 9.96, 30, {{20, 30}}, nullptr},
        {"keep inside a removed range refused", false, {{0, 10}, {20, 60}}, 11, 19, {{0, 10}, {20, 60}}, kKeepRefusal},
        {"cut middle", true, {{0, 60}}, 10, 20, {{0, 10}, {20, 60}}, nullptr},
        {"two cuts make three", true, {{0, 10}, {20, 60}}, 30, 40, {{0, 10}, {20, 30}, {40, 60}}, nullptr},
        {"cut 0.03 s after a start leaves no sliver", true, {{0, 10}, {20, 60}}, 20.03, 30, {{0, 10}, {30, 60}}, nullptr},
        {"cut 0.06 s after a start keeps it", true, {{0, 60}}, 0.06, 30, {{0, 0.06}, {30, 60}}, nullptr},
        {"cut in a removed range is unchanged", true, {{0, 10}, {20, 60}}, 12, 18, {{0, 10}, {20, 60}}, nullptr},
        {"cut touching a piece end by under 1 ms", true, {{0, 10}, {20, 60}}, 9.9995, 15, {{0, 10}, {20, 60}}, nullptr},
        {"cut everything refused", true, {{0, 60}}, 0, 60, {{0, 60}}, kCutRefusal},
        {"cut all but 0.04 s refused", true, {{0, 60}}, 0.04, 60, {{0, 60}}, kCutRefusal},
        {"cut the last piece away", true, {{0, 10}, {20, 60}}, 19, 61, {{0, 10}}, nullptr},
    };
    for (const EditCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Edits a copy of the row's list; a refused row expects its after list to equal its before
        // list.
        PieceList pieces = c.before;
        const PieceEditResult result =
            c.cut ? CutSelection(pieces, duration, c.a, c.b) : KeepSelection(pieces, duration, c.a, c.b);
        ExpectPieces(c.after, pieces);
        if (c.refusal) {
            EXPECT_FALSE(result.applied);
            EXPECT_EQ(c.refusal, result.message);
            // Both refusals carry this same title.
            EXPECT_EQ(L"Нечего оставлять", result.title);
        } else {
            EXPECT_TRUE(result.applied);
            // An applied edit carries no message.
            EXPECT_TRUE(result.message.empty());
        }
    }
}

// With duration 0 and the single empty piece, neither edit applies, and the list stays {0, 0}.
TEST(PieceEdits, NothingHappensWithoutAVideo) {
    PieceList pieces{{0, 0}};
    EXPECT_FALSE(KeepSelection(pieces, 0, 0, 0).applied);
    EXPECT_FALSE(CutSelection(pieces, 0, 0, 0).applied);
    EXPECT_EQ((PieceList{{0, 0}}), pieces);
}

// The piece always runs from 0 to the duration, and a negative duration gives {0, 0}.
TEST(PieceEdits, ResetGivesOnePieceEvenForAnUnknownDuration) {
    EXPECT_EQ((PieceList{{0, 42.5}}), ResetPieces(42.5));
    EXPECT_EQ((PieceList{{0, 0}}), ResetPieces(0));
    EXPECT_EQ((PieceList{{0, 0}}), ResetPieces(-1));
}

// The rows follow the Russian plural rule. Numbers ending in 1, except those ending in 11, take
// the first form. Numbers ending in 2 to 4, except 12 to 14, take the second. All the rest (0, 5,
// 11, 112) take the third.
TEST(PieceEdits, CountWords) {
    const struct {
        size_t n;
        const wchar_t* word;
    } cases[] = {{1, L"кусок"},   {2, L"куска"},   {3, L"куска"},  {4, L"куска"},  {5, L"кусков"},
                 {11, L"кусков"}, {12, L"кусков"}, {14, L"кусков"}, {21, L"кусок"}, {22, L"куска"},
                 {111, L"кусков"}, {112, L"кусков"}, {101, L"кусок"}, {0, L"кусков"}};
    for (const auto& c : cases) EXPECT_STREQ(c.word, PieceCountWord(c.n)) << c.n;
}

// The readout gives the selection's start, end and length, then what goes into the file. That is
// the whole video when the pieces fall short of it by no more than 0.05 s at each end; otherwise
// it is the piece count with its word and the summed length out of the duration. Five 5 s pieces
// give 25.00 s, and twenty-one 1 s pieces give 21.00 s with the singular form. No video gives a
// dash alone.
TEST(PieceEdits, SelectionReadoutTable) {
    PieceList five, twentyOne;
    // The pieces are 5 s long and start every 10 s: 0 to 5, 10 to 15, up to 40 to 45.
    for (int i = 0; i < 5; ++i) five.push_back({i * 10.0, i * 10.0 + 5});
    for (int i = 0; i < 21; ++i) twentyOne.push_back({i * 2.0, i * 2.0 + 1});
    const struct {
        const char* name;
        double duration, a, b;
        PieceList pieces;
        const wchar_t* text;
    } cases[] = {
        {"no video", 0, 0, 0, {{0, 0}}, L"\u2014"},
        {"whole video", 75.5, 0, 75.5, {{0, 75.5}},
         L"Выделено: от 00:00.00 до 01:15.50 (75.50 с)   \u00b7   в файл пойдёт весь ролик, 75.50 с"},
        {"whole within 0.05 s", 60, 1, 2, {{0.05, 59.95}},
         L"Выделено: от 00:01.00 до 00:02.00 (1.00 с)   \u00b7   в файл пойдёт весь ролик, 60.00 с"},
        {"one piece", 60, 12.5, 30, {{12.5, 30}},
         L"Выделено: от 00:12.50 до 00:30.00 (17.50 с)   \u00b7   в файл пойдёт 1 кусок, 17.50 с из 60.00 с"},
        {"three pieces", 60, 30, 40, {{0, 10}, {20, 30}, {40, 60}},
         L"Выделено: от 00:30.00 до 00:40.00 (10.00 с)   \u00b7   в файл пойдёт 3 куска, 40.00 с из 60.00 с"},
        {"five pieces", 60, 0, 60, five,
         L"Выделено: от 00:00.00 до 01:00.00 (60.00 с)   \u00b7   в файл пойдёт 5 кусков, 25.00 с из 60.00 с"},
        {"twenty-one pieces", 60, 0, 60, twentyOne,
         L"Выделено: от 00:00.00 до 01:00.00 (60.00 с)   \u00b7   в файл пойдёт 21 кусок, 21.00 с из 60.00 с"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(std::wstring(c.text), SelectionReadout(c.duration, c.a, c.b, c.pieces));
    }
}

}  // namespace
