// The AVATAR stage on the view window of a fresh virtual PC.
#include <gtest/gtest.h>

#include <string>

#include "seqfilter/screen_helpers.h"

using namespace sftest;

namespace {

// Builds a string from numbers, so zero bytes and values above 7Fh can stand anywhere in a
// command; a C string would end at the first zero.
std::string bytes(std::initializer_list<int> list) {
    std::string s;
    for (int b : list) s.push_back(char(b));
    return s;
}

// A clean window with the cursor at its top-left corner and attribute 07h.
void clean_view() {
    open_view();
    WINCLS();
}

// True when no command is half read. Flags rest at 0 and operand slots at FFh, which stands for
// "not yet received"; of the scroll slots the first and the last are checked.
bool idle() {
    return AVT_CMD.LEADIN == 0 && AVT_CMD.ATTRPENDING == 0 && AVT_CMD.GOTOPENDING == 0 &&
           AVT_CMD.SCRLPENDING == 0 && AVT_CMD.CLRPENDING == 0 && AVT_CMD.PATTERNFLAG == 0 &&
           AVT_CMD.REPEATCHAR == 0 && AVT_CMD.COUNTPENDING == 0 && AVT_SLOT[0] == 0xFF &&
           AVT_SLOT[1] == 0xFF && AVT_SLOT[2] == 0xFF && AVT_SCROLL[0] == 0xFF &&
           AVT_SCROLL[4] == 0xFF;
}

TEST(Avatar, FormFeedClearsWithCyan) {
    open_view();
    feed("some text");
    EXPECT_EQ(feed("\x0c"), "");
    EXPECT_EQ(VIDEO.ATTR, 0x03);
    EXPECT_EQ(text(1, 0, 80), std::string(80, ' '));
    // The two opposite corners of the window, which covers screen rows 1 to 24, show that the
    // clear used the new attribute throughout.
    EXPECT_EQ(attr(1, 0), 0x03);
    EXPECT_EQ(attr(24, 79), 0x03);
    EXPECT_EQ(VIDEO.XPOS, 0);
    EXPECT_EQ(VIDEO.YPOS, 0);
}

// Output and drawing are kept apart because repeats and patterns write to the screen themselves:
// their characters appear in `drawn` but not in `out`.
struct DrawCase {
    std::string in;
    std::string out;    // what survives
    std::string drawn;  // window row 0 from column 0
};

// A repeat is ^Y, character, count; a pattern is ^V ^Y, length, bytes, count. Thus length 3,
// "ABC", count 2 draws ABCABC, and the three bytes ^Y = 2 drawn 3 times give six equal signs.
TEST(Avatar, RepeatsAndPatternsDrawWithoutOutput) {
    const DrawCase cases[] = {
        {bytes({0x19, '-', 40}), "", std::string(40, '-')},
        {bytes({0x19, 'x', 0}) + "ok", "ok", "ok"},
        {bytes({0x19, 0x19, '*', 3}), "", "***"},                   // ^Y ^Y re-arms
        {bytes({0x19, 0x1B, 2}) + "[1mZ", "[1mZ", "\x1b\x1b[1mZ"},  // ESC as the character
        {bytes({0x16, 0x19, 3, 'A', 'B', 'C', 2}), "", "ABCABC"},
        {bytes({0x16, 0x19, 3, 'A', 'B', 'C', 0}) + "q", "q", "q"},
        {bytes({0x16, 0x19, 3, 0x19, '=', 2, 3}), "", "======"},  // repeats inside
        {bytes({0x16, 0x19, 2, 0x19, 'z', 1}) + "y", "y", "y"},   // left pending: dropped
        // An empty pattern is complete at once: the next byte is its count.
        {bytes({0x16, 0x19, 0, 5}) + "after", "after", "after"},
        // A pattern command inside a drawn pattern does nothing; its bytes are ordinary.
        {bytes({0x16, 0x19, 3, 0x16, 0x19, 'q', 2}), "", "qq"},
        {bytes({0x16, 0x19, 3, 0x16, 0x19, 0xFF, 1}) + "e", "e",
         "\xff"
         "e"},
        // ^V ^K, ^V ^I and other unknown commands are consumed with the ^V.
        {bytes({0x16, 0x0B}) + "k" + bytes({0x16, 0x09}) + "i" + bytes({0x16, 0x7F}) + "j", "kij",
         "kij"},
        // An operand swallows ESC, ^V and ^Y.
        {bytes({0x16, 0x01, 0x1B}) + "[1mX", "[1mX", "[1mX"},
        {bytes({0x19, 0x16, 0x03}) + "v", "v", "v"},  // ^Y ^V begins a command
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::PrintToString(k.in));
        clean_view();
        EXPECT_EQ(feed(k.in), k.out);
        // One column more than expected is read, and it must be blank, so a repeat that draws once
        // too often fails.
        EXPECT_EQ(text(1, 0, int(k.drawn.size()) + 1), k.drawn + " ");
        EXPECT_TRUE(idle());
        EXPECT_EQ(AVT_PATTERN.PLAYING, 0);
    }
}

TEST(Avatar, LongPatternKeepsItsFirstHundredBytes) {
    clean_view();
    std::string p;
    for (int i = 0; i < 150; i++) p.push_back(char('A' + i % 26));
    // All 150 bytes must be consumed although 100 are kept. Otherwise byte 101, 'W', would be
    // taken as the count 87 and the rest would pass as text.
    EXPECT_EQ(feed(bytes({0x16, 0x19, 150}) + p + bytes({1}) + "!"), "!");
    EXPECT_EQ(text(1, 0, 80), p.substr(0, 80));
    // 80 of the 100 kept bytes fill the first row, so 20 are left for the second, followed by the
    // "!" that came after the command.
    EXPECT_EQ(text(2, 0, 21), p.substr(80, 20) + "!");
    EXPECT_TRUE(idle());
}

TEST(Avatar, PatternChangesTheAttributeEachTimeItIsDrawn) {
    clean_view();
    // The seven bytes are ^V ^A 1Fh, 'a', ^V ^B, 'b'. Blink adds 80h, giving 9Fh, and the second
    // drawing sets 1Fh again, so the attribute commands run on each pass and are not resolved once
    // when the pattern is read.
    feed(bytes({0x16, 0x19, 7, 0x16, 0x01, 0x1F, 'a', 0x16, 0x02, 'b', 2}));
    EXPECT_EQ(text(1, 0, 5), "abab ");
    EXPECT_EQ(attr(1, 0), 0x1F);
    EXPECT_EQ(attr(1, 1), 0x9F);
    EXPECT_EQ(attr(1, 2), 0x1F);
    EXPECT_EQ(attr(1, 3), 0x9F);
}

TEST(Avatar, AttributeAndBlink) {
    clean_view();
    EXPECT_EQ(feed(bytes({0x16, 0x01, 0x1F}) + "a" + bytes({0x16, 0x02}) + "b"), "ab");
    EXPECT_EQ(attr(1, 0), 0x1F);
    EXPECT_EQ(attr(1, 1), 0x9F);
    EXPECT_EQ(VIDEO.ATTR, 0x9F);
}

// Positions are window positions counted from 0, while the operands of ^V ^H are row then column
// counted from 1: 5, 10 leads to x 9, y 4. An operand of 0 acts like 1.
struct GotoCase {
    std::string in;
    u16 x0, y0, x, y;
};

TEST(Avatar, CursorCommands) {
    const GotoCase cases[] = {
        {bytes({0x16, 0x08, 1, 1}), 9, 9, 0, 0},
        {bytes({0x16, 0x08, 0, 0}), 9, 9, 0, 0},
        {bytes({0x16, 0x08, 5, 10}), 0, 0, 9, 4},
        {bytes({0x16, 0x08, 3, 200}), 0, 0, 79, 2},  // the column is limited
        {bytes({0x16, 0x08, 60, 1}), 0, 0, 0, 59},   // the row is not
        {bytes({0x16, 0x08, 0x1B, 0x16}), 0, 0, 0x15, 0x1A},
        {bytes({0x16, 0x03}), 4, 0, 4, 0},
        {bytes({0x16, 0x03}), 4, 7, 4, 6},
        {bytes({0x16, 0x04}), 4, 7, 4, 8},
        {bytes({0x16, 0x04}), 4, 24, 4, 25},  // to the screen's row count
        {bytes({0x16, 0x04}), 4, 25, 4, 25},
        {bytes({0x16, 0x05}), 0, 3, 0, 3},
        {bytes({0x16, 0x05}), 6, 3, 5, 3},
        {bytes({0x16, 0x06}), 6, 3, 7, 3},
        {bytes({0x16, 0x06}), 79, 3, 79, 3},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::PrintToString(k.in) + " from " + std::to_string(k.x0) + "," +
                     std::to_string(k.y0));
        clean_view();
        // The start position is set directly, so a case can begin below the window's last row, as
        // the one from row 25 does.
        WINGOTOXY(k.x0, k.y0);
        EXPECT_EQ(feed(k.in), "");
        EXPECT_EQ(VIDEO.XPOS, k.x);
        EXPECT_EQ(VIDEO.YPOS, k.y);
        EXPECT_TRUE(idle());
    }
}

TEST(Avatar, CursorDownPastTheWindowScrollsAtTheNextCharacter) {
    clean_view();
    feed(bytes({0x16, 0x08, 24, 1}) + "bottom");
    // From window row 23 two moves down reach 25, two past the last row. Nothing scrolls yet; the
    // row is only corrected when a character is written.
    feed(bytes({0x16, 0x04, 0x16, 0x04}));
    EXPECT_EQ(VIDEO.YPOS, 25);
    feed("n");
    // Row 25 of the window is brought to its last row: two scrolls.
    EXPECT_EQ(text(22, 0, 6), "bottom");
    // The column survives the scroll: "bottom" left the cursor at column 6.
    EXPECT_EQ(ch(24, 6), 'n');
}

// Relies on wrapping: 80 characters fill a row and the next string starts on the following one, so
// no line ends are needed. Window row r holds 'a' + r.
void fill_rows(int rows) {
    clean_view();
    for (int r = 0; r < rows; r++) feed(std::string(80, char('a' + r)));
}

TEST(Avatar, ClearToEndOfLine) {
    fill_rows(2);
    // Row 0 keeps columns 0 to 9 and loses the 70 from column 10 on; the cursor must not move.
    WINGOTOXY(10, 0);
    EXPECT_EQ(feed(bytes({0x16, 0x07})), "");
    EXPECT_EQ(text(1, 0, 10), std::string(10, 'a'));
    EXPECT_EQ(text(1, 10, 70), std::string(70, ' '));
    EXPECT_EQ(text(2, 0, 80), std::string(80, 'b'));
    EXPECT_EQ(VIDEO.XPOS, 10);
}

// The operands are attribute, number of rows and last column offset from the cursor: 3 and 20
// clear three rows of 21 columns, 0 to 20. In the second form each FFh is skipped, since it is
// also the mark of an empty slot.
TEST(Avatar, ClearArea) {
    for (const std::string& in :
         {bytes({0x16, 0x0C, 0x1E, 3, 20}), bytes({0x16, 0x0C, 0xFF, 0x1E, 0xFF, 3, 0xFF, 20})}) {
        SCOPED_TRACE(testing::PrintToString(in));
        fill_rows(5);
        WINGOTOXY(0, 0);
        EXPECT_EQ(feed(in), "");
        for (int r = 1; r <= 3; r++) {
            EXPECT_EQ(text(r, 0, 21), std::string(21, ' ')) << r;
            EXPECT_EQ(attr(r, 20), 0x1E) << r;
            EXPECT_EQ(text(r, 21, 59), std::string(59, char('a' + r - 1))) << r;
        }
        EXPECT_EQ(text(4, 0, 80), std::string(80, 'd'));
        EXPECT_EQ(VIDEO.XPOS, 0);
        EXPECT_EQ(VIDEO.YPOS, 0);
        EXPECT_EQ(VIDEO.ATTR, 0x1E);
        // The window's right edge must be as before, or later text would wrap at the cleared
        // area's edge.
        EXPECT_EQ(WINDOW.RIGHT, 79);
        EXPECT_TRUE(idle());
    }
}

TEST(Avatar, ClearAreaStaysOnTheScreen) {
    // A column operand past the screen's edge clears to the edge and no further.
    fill_rows(3);
    // From column 70 the operand 250 would reach far past column 79, so only the last 10 columns
    // of two rows may change. The 70 columns to the left show that nothing ran over into the next
    // row.
    WINGOTOXY(70, 0);
    feed(bytes({0x16, 0x0C, 0x2F, 2, 250}));
    EXPECT_EQ(text(1, 70, 10), std::string(10, ' '));
    EXPECT_EQ(text(2, 0, 70), std::string(70, 'b'));
    EXPECT_EQ(text(2, 70, 10), std::string(10, ' '));
    EXPECT_EQ(text(3, 0, 80), std::string(80, 'c'));
    EXPECT_EQ(WINDOW.RIGHT, 79);
}

TEST(Avatar, ClearAreaStopsBelowTheWindow) {
    clean_view();
    // Only two window rows remain from row 22 on, yet 200 are asked for. The cursor and the
    // window's bounds must come out unchanged.
    WINGOTOXY(0, 22);
    feed(bytes({0x16, 0x0C, 0x07, 200, 79}));
    EXPECT_EQ(VIDEO.YPOS, 22);
    EXPECT_EQ(WINDOW.TOP, 1);
    EXPECT_EQ(WINDOW.BOTTOM, 24);
    EXPECT_TRUE(idle());
}

// Screen rows 1 to 24 each filled with one letter, row r with 'A' + r.
void letter_rows() {
    clean_view();
    for (int r = 1; r < 25; r++) {
        // The cursor is placed for each row, and window row r - 1 is screen row r. Filling the
        // last row must not scroll by itself, or every expected letter would be one row off.
        WINGOTOXY(0, u16(r - 1));
        feed(std::string(80, char('A' + r)));
    }
}

TEST(Avatar, ScrollAreaUsesOnlyItsRows) {
    letter_rows();
    const u8 a0 = VIDEO.ATTR;
    // The operands are lines, top, left, bottom, right. Rows 3 to 10 move up by 2, so row 3 shows
    // the letter of row 5 and rows 9 and 10 become blank. Columns 5 and 20 do not narrow the
    // scroll: full rows move.
    EXPECT_EQ(feed(bytes({0x16, 0x0A, 2, 3, 5, 10, 20})), "");
    EXPECT_EQ(text(2, 0, 80), std::string(80, 'A' + 2));
    for (int r = 3; r <= 8; r++) EXPECT_EQ(text(r, 0, 80), std::string(80, char('A' + r + 2)));
    for (int r = 9; r <= 10; r++) {
        EXPECT_EQ(text(r, 0, 80), std::string(80, ' '));
        EXPECT_EQ(attr(r, 0), a0);
    }
    EXPECT_EQ(text(11, 0, 80), std::string(80, 'A' + 11));
    // The window must be back at its full size after the scroll, since later text and cursor moves
    // depend on it.
    EXPECT_EQ(WINDOW.TOP, 1);
    EXPECT_EQ(WINDOW.LEFT, 0);
    EXPECT_EQ(WINDOW.BOTTOM, 24);
    EXPECT_EQ(WINDOW.RIGHT, 79);
    EXPECT_TRUE(idle());
}

TEST(Avatar, ScrollAreaThatScrollsNothing) {
    const std::string cases[] = {
        bytes({0x16, 0x0A, 0, 3, 5, 10, 20}),       // no lines
        bytes({0x16, 0x0A, 2, 10, 0, 3, 79}),       // rows cross over
        bytes({0x16, 0x0A, 2, 0, 0, 0, 79}),        // above the window
        bytes({0x16, 0x0A, 9, 200, 0, 250, 0xFF}),  // below the screen
    };
    for (const auto& in : cases) {
        SCOPED_TRACE(testing::PrintToString(in));
        letter_rows();
        // The page is compared as a whole, and the operands must still be consumed, or they would
        // come out as text.
        const std::string before = page();
        EXPECT_EQ(feed(in), "");
        EXPECT_EQ(page(), before);
        EXPECT_TRUE(idle());
    }
}

TEST(Avatar, ScrollAreaOperandFFWaits) {
    letter_rows();
    // FFh leaves each of the first four awaited; the fifth takes any value.
    feed(bytes({0x16, 0x0A, 0xFF, 1, 0xFF, 23, 0xFF, 0, 0xFF, 24, 0xFF}));
    EXPECT_EQ(text(23, 0, 80), std::string(80, 'A' + 24));
    EXPECT_EQ(text(24, 0, 80), std::string(80, ' '));
    EXPECT_EQ(text(22, 0, 80), std::string(80, 'A' + 22));
    EXPECT_TRUE(idle());
}

TEST(Avatar, ScrollAreaManyLinesClearsIt) {
    letter_rows();
    // 250 lines is more than the 24 rows of the area, so nothing is left to move and all of it is
    // blanked.
    feed(bytes({0x16, 0x0A, 250, 1, 0, 24, 79}));
    for (int r = 1; r < 25; r++) EXPECT_EQ(text(r, 0, 80), std::string(80, ' ')) << r;
}

TEST(Avatar, CommandCutOffByTheEndHasNoEffect) {
    for (const std::string& in :
         {bytes({0x16}), bytes({0x16, 0x08, 5}), bytes({0x16, 0x0C, 0x1F, 3}),
          bytes({0x16, 0x0A, 1, 2, 3}), bytes({0x16, 0x19, 5, 'a', 'b'}), bytes({0x19, 'r'})}) {
        // Each input stops before its last operand. The area clear has already received attribute
        // 1Fh, yet VIDEO.ATTR must not change until the command is complete.
        SCOPED_TRACE(testing::PrintToString(in));
        letter_rows();
        const std::string before = page();
        const u8 a0 = VIDEO.ATTR;
        EXPECT_EQ(feed(in), "");
        EXPECT_EQ(page(), before);
        EXPECT_EQ(VIDEO.ATTR, a0);
    }
}

}  // namespace
