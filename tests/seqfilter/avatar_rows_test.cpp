// The rows the filter's AVATAR commands hand to the row sink (the session's transcript):
// rows scrolled off the window's top by an area scroll leave the screen, however far down
// the area reaches; a clear of an area that is the whole window, from its first cell, ends
// a page as a clear of the window does.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "seqfilter/screen_helpers.h"
#include "support/row_recorder.h"

namespace {

using namespace std::string_literals;

struct Case {
    const char* name;
    std::string input;  // after a clear of the window and "A" and "B" on its first two rows
    std::vector<std::string> rows;
    int top = 1, bottom = 24;  // the place of the last
};

// The window's 24 rows, the first ones given, the end of the page, then `scrolled` blank
// rows that scroll off after it.
std::vector<std::string> page_of(std::vector<std::string> first, int scrolled = 0) {
    first.resize(24);
    first.push_back("|");
    first.resize(first.size() + size_t(scrolled));
    return first;
}

TEST(AvatarRows, AreaScrollsAndClearsHandOverWhatLeavesTheScreen) {
    const Case cases[] = {
        // ^V^J lines, upper row, left column, lower row, right column (screen rows).
        {"area to row 10 from the window's top", "\026\012\001\001\000\012\117"s, {"A"}},
        {"full-height area", "\026\012\001\001\000\030\117"s, {"A"}},
        {"two rows of an area to row 2", "\026\012\002\001\000\002\117"s, {"A", "B"}},
        {"area narrower than the screen", "\026\012\001\001\005\012\040"s, {"A"}},
        // An area that starts below the window's top: its rows stay on the screen's rows
        // above and below it, and are told as the area's.
        {"area from row 2", "\026\012\001\002\000\012\117"s, {"B"}, 2, 10},
        // ^V^L attribute, lines, columns, from the cursor.
        {"clear of the whole window from its first cell", "\033[H\026\014\007\030\117"s,
         page_of({"A", "B"})},
        // Lines below the window scroll it to bring each onto its last row, as ever.
        {"clear of more lines than the window has", "\033[H\026\014\007\100\117"s,
         page_of({"A", "B"}, 3)},
        {"clear of one line too few", "\033[H\026\014\007\027\117"s, {}},
        {"clear short of the last column", "\033[H\026\014\007\030\116"s, {}},
        {"clear from the second column", "\033[1;2H\026\014\007\030\117"s, {}},
        {"clear from the second row", "\033[2;1H\026\014\007\027\117"s, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sftest::open_view();
        sftest::feed("\033[2JA\r\nB\r\n");
        testutil::RowRecorder rec;
        pc::bios::set_row_sink(&rec);
        sftest::feed(c.input);
        pc::bios::set_row_sink(nullptr);
        EXPECT_EQ(rec.events, c.rows);
        if (!c.rows.empty()) {
            EXPECT_EQ(rec.last.top, c.top);
            EXPECT_EQ(rec.last.bottom, c.bottom);
        }
    }
}

// The screen is as it is without a sink: the area scroll moves only its rows.
TEST(AvatarRows, TheSinkChangesNothingOnTheScreen) {
    for (bool listen : {false, true}) {
        SCOPED_TRACE(listen);
        sftest::open_view();
        testutil::RowRecorder rec;
        if (listen) pc::bios::set_row_sink(&rec);
        sftest::feed("\033[2JA\r\nB\r\n\026\012\001\001\000\012\117"s);
        pc::bios::set_row_sink(nullptr);
        EXPECT_EQ(sftest::text(1, 0, 2), "B ");
        EXPECT_EQ(sftest::text(2, 0, 2), "  ");
    }
}

}  // namespace
