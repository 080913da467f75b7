/*
 * Checks the text writers, from WRTSTR and its far and positioned forms down to the cell writer
 * W2VRAM and the clearing calls. A test boots a screen, places the cursor, writes, and compares
 * screen rows, the record's cursor and often the hardware cursor. Text is collected into batches
 * of cells that control characters and the screen edge break up, so many cases aim at where a
 * batch ends. Wrapping and scrolling depend on the window, VIDEO.OPTIONS and NOSCROLL, all global
 * state that vt::boot puts back between cases.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

#include "pc/cpu.h"
#include "pc/dos.h"
#include "video/vidtest.h"

namespace {

using Rows = std::vector<std::pair<int, std::string>>;

// One write and its result. Rows that are not listed are not compared, and positions equal screen
// positions because the window covers the whole screen.
struct WriteCase {
    const char* what;
    std::string text;
    u16 x, y;    // cursor before
    Rows rows;   // screen rows afterwards
    u16 ex, ey;  // cursor afterwards
};

TEST(Wrtstr, ControlCharactersAndBatches) {
    // 200 characters are two full rows of 80 and 40 more, so the text ends on row 2 with the
    // cursor at column 40.
    const std::string two_hundred = [] {
        std::string s;
        for (int i = 0; i < 200; ++i) s += char('A' + i % 26);
        return s;
    }();
    // A tab adds eight spaces wherever it stands and does not go to a tab stop: x at column 0,
    // spaces in 1 to 8, y at 9. CR and LF are separate moves, so a lone CR returns to column 0 of
    // the same row and a lone LF goes down in the same column.
    const WriteCase cases[] = {
        {"CR LF", "AB\r\nC", 0, 0, {{0, "AB"}, {1, "C"}}, 1, 1},
        {"BS overwrites", "AB\bC", 0, 0, {{0, "AC"}}, 2, 0},
        {"lone BS at column 0", "\b", 0, 0, {{0, ""}}, 0, 0},
        {"TAB is eight spaces", "x\ty", 0, 0, {{0, "x        y"}}, 10, 0},
        {"ESC shows as a glyph", "\x1b[", 3, 2, {{2, "   \x1b["}}, 5, 2},
        {"CR goes to column 0", "abc\rX", 4, 1, {{1, "X   abc"}}, 1, 1},
        {"LF keeps the column", "ab\ncd", 0, 1, {{1, "ab"}, {2, "  cd"}}, 4, 2},
        {"200 characters",
         two_hundred,
         0,
         0,
         {{0, two_hundred.substr(0, 80)},
          {1, two_hundred.substr(80, 80)},
          {2, two_hundred.substr(160)}},
         40,
         2},
        {"a batch wraps at the screen edge",
         "ABCDEF",
         77,
         4,
         {{4, std::string(77, ' ') + "ABC"}, {5, "DEF"}},
         3,
         5},
    };
    for (const WriteCase& c : cases) {
        vt::boot();
        WINGOTOXY(c.x, c.y);
        WRTSTR(c.text.c_str());
        for (const auto& [r, text] : c.rows) EXPECT_EQ(vt::row(r), text) << c.what << " row " << r;
        EXPECT_EQ(VIDEO.XPOS, c.ex) << c.what;
        EXPECT_EQ(VIDEO.YPOS, c.ey) << c.what;
        pc::bios::Cursor hw = vt::hw_cursor();
        EXPECT_EQ(hw.row, c.ey) << c.what;
        EXPECT_EQ(hw.col, c.ex) << c.what;
        // With SAVELASTYPOS at its load value of 1, LASTYPOS follows the row where the write
        // ended.
        EXPECT_EQ(LASTYPOS, c.ey) << c.what;
    }
}

TEST(Wrtstr, TextTakesTheAttributeAndMonochromeMapping) {
    struct Case {
        u8 mode, attr, shown;
    } cases[] = {
        {3, 0x1F, 0x1F}, {7, 0x1F, 0x70}, {7, 0x0F, 0x0F}, {7, 0x10, 0x70}, {3, 0x8C, 0x8C}};
    // In mode 7 the attributes 1Fh and 10h are shown as 70h, while 0Fh passes unchanged; mode 3
    // does no mapping. The mapping applies to the cells alone, so VIDEO.ATTR must still hold what
    // the caller set.
    for (const Case& c : cases) {
        vt::boot(25, 80, c.mode);
        VIDEO.ATTR = c.attr;
        WRTSTR("Hi\t");
        EXPECT_EQ(VIDEO.VSEG, c.mode == 7 ? 0xB000 : 0xB800);
        EXPECT_EQ(vt::cell(0, 0), u16('H' | c.shown << 8)) << int(c.mode) << " " << int(c.attr);
        // "Hi" fills columns 0 and 1 and the tab columns 2 to 9, so this is the tab's last space;
        // it takes the mapped attribute like the letters.
        EXPECT_EQ(vt::cell(0, 9), u16(' ' | c.shown << 8));
        EXPECT_EQ(VIDEO.ATTR, c.attr);
    }
}

TEST(Wrtstr, MonochromeScreenWithAColumnWordOf0100h) {
    pc::init();
    vt::set_screen(25, 80, 7);
    // Comes after set_screen, which would otherwise put 80 back. The low byte 0 has to be read as
    // 80 columns, both for the window's right edge and for the row offsets below.
    pc::ww(pc::BDA_SEG, vt::bda::COLS, 0x0100);
    WININIT();
    EXPECT_EQ(WINDOW.RIGHT, 79);
    // A marker at the same offset in colour memory, to show that a mode 7 write does not touch it.
    // Offset 160 is the start of row 1: 80 columns of two bytes.
    pc::wb(0xB800, 160, 0x55);
    WINGOTOXY(0, 1);
    WRTSTR("mono");
    EXPECT_EQ(pc::rb(0xB000, 160), 'm');
    // Fourth letter of "mono": 160 + 3 * 2.
    EXPECT_EQ(pc::rb(0xB000, 166), 'o');
    EXPECT_EQ(pc::rb(0xB800, 160), 0x55);
}

// Between two one-character writes on one row something else changes the data area, the
// library's screen fields or the window; the second character must land where the new
// screen puts it, and the hardware cursor with it.
TEST(Wrtstr, EachCharacterFollowsAChangeOfTheScreenAtOnce) {
    // The two functions change the screen around the first write; the other fields describe where
    // the second character and the hardware cursor must end up.
    struct Case {
        const char* what;
        u8 boot_cols;
        void (*before)();  // before the first write
        void (*change)();  // between the two writes
        u16 seg, pageofs;
        u8 cols, attr;
        int row, col;        // screen position of the second character
        int hw_row, hw_col;  // the hardware cursor afterwards
    };
    auto none = [] {};
    // Examples: TOP 3 plus YPOS 1 is screen row 4, and LEFT 2 plus column 5 is column 7. A RIGHT
    // of 3 does not move the character from column 5 but holds the hardware cursor at 3. With the
    // cursor option off, the hardware cursor stays at column 1, where the first write left it.
    const Case cases[] = {
        {"mode 7", 80, none, [] { pc::wb(pc::BDA_SEG, vt::bda::MODE, 7); }, 0xB000, 0, 80, 0x70, 1,
         5, 1, 6},
        {"column word 0100h", 40, none, [] { pc::ww(pc::BDA_SEG, vt::bda::COLS, 0x0100); }, 0xB800,
         0, 80, 0x1F, 1, 5, 1, 6},
        {"page start", 80, none, [] { pc::ww(pc::BDA_SEG, vt::bda::PAGE_START, 0x1000); }, 0xB800,
         0x1000, 80, 0x1F, 1, 5, 1, 6},
        {"virtual screen", 80, none,
         [] {
             VIDEO.VIRTUAL = 1;
             VIDEO.VIRTSEG = 0x5000;
         },
         0x5000, 0, 80, 0x1F, 1, 5, 1, 6},
        {"DESQview buffer", 80, none,
         [] {
             DVFLAG = 'Y';
             DVSEG = 0x6000;
             DVOFS = 0x0020;
         },
         0x6000, 0x0020, 80, 0x1F, 1, 5, 1, 6},
        {"back from a virtual screen", 80,
         [] {
             VIDEO.VIRTUAL = 1;
             VIDEO.VIRTSEG = 0x5000;
         },
         [] { VIDEO.VIRTUAL = 0; }, 0xB800, 0, 80, 0x1F, 1, 5, 1, 6},
        {"back from DESQview", 80,
         [] {
             DVFLAG = 'Y';
             DVSEG = 0x6000;
         },
         [] { DVFLAG = 0; }, 0xB800, 0, 80, 0x1F, 1, 5, 1, 6},
        {"window moved down", 80, none, [] { WINDOW.TOP = 3; }, 0xB800, 0, 80, 0x1F, 4, 5, 4, 6},
        {"window moved right", 80, none, [] { WINDOW.LEFT = 2; }, 0xB800, 0, 80, 0x1F, 1, 7, 1, 8},
        {"right edge before the cursor", 80, none, [] { WINDOW.RIGHT = 3; }, 0xB800, 0, 80, 0x1F, 1,
         5, 1, 3},
        {"window off", 80, none, [] { WINDOW.ACTIVE = 0; }, 0xB800, 0, 80, 0x1F, 1, 5, 1, 6},
        {"hardware cursor left alone", 80, none, [] { VIDEO.OPTIONS = 0x0007; }, 0xB800, 0, 80,
         0x1F, 1, 5, 1, 1},
    };
    for (const Case& c : cases) {
        vt::boot(25, c.boot_cols);
        VIDEO.ATTR = 0x1F;
        // Must follow boot, which clears VIRTUAL and DVFLAG.
        c.before();
        // The position is stored straight in the record. WINGOTOXY would be a library call of its
        // own and could refresh the screen fields before the write under test does.
        VIDEO.XPOS = 0;
        VIDEO.YPOS = 1;
        WRTSTR("a");
        c.change();
        // No library call stands between the change and the second write, so WRTSTR itself must
        // notice the new screen.
        VIDEO.XPOS = 5;
        WRTSTR("b");
        EXPECT_EQ(VIDEO.VSEG, c.seg) << c.what;
        EXPECT_EQ(VIDEO.PAGEOFS, c.pageofs) << c.what;
        EXPECT_EQ(VIDEO.COLS, c.cols) << c.what;
        // The address is built from the expected values, not from the record, so a stale column
        // count shows. In the column-word case the cell is (80 + 5) * 2 = 170, where 40 columns
        // would give 90.
        EXPECT_EQ(pc::rw(c.seg, u16(c.pageofs + (c.row * c.cols + c.col) * 2)),
                  u16('b' | c.attr << 8))
            << c.what;
        EXPECT_EQ(VIDEO.XPOS, 6) << c.what;
        EXPECT_EQ(VIDEO.YPOS, 1) << c.what;
        pc::bios::Cursor hw = pc::bios::get_cursor(0);
        EXPECT_EQ(hw.row, c.hw_row) << c.what;
        EXPECT_EQ(hw.col, c.hw_col) << c.what;
        // Leaves no redirected screen behind for a later test that calls pc::init without
        // vt::boot.
        VIDEO.VIRTUAL = 0;
        DVFLAG = 0;
    }
}

// WRTSTR of one character at a time takes short cuts; FWRTSTR of the same character goes
// the general way. From each starting state a sequence of characters and line controls
// must leave the same screen, cursor, window row and LASTYPOS either way.
TEST(Wrtstr, OneCharacterAtATimeMatchesTheGeneralWriter) {
    struct Start {
        const char* what;
        void (*set)();
    };
    // Starting points around the edges where a short cut could go wrong. With left edge 10, XPOS
    // 69 is screen column 79, so the second character already falls into the next screen row.
    const Start starts[] = {
        {"top left", [] {}},
        {"middle", [] { VIDEO.XPOS = 30, VIDEO.YPOS = 10; }},
        {"right edge", [] { VIDEO.XPOS = 78, VIDEO.YPOS = 3; }},
        {"past the right edge", [] { VIDEO.XPOS = 200, VIDEO.YPOS = 2; }},
        {"last row", [] { VIDEO.XPOS = 77, VIDEO.YPOS = 23; }},
        {"below the window", [] { VIDEO.XPOS = 5, VIDEO.YPOS = 30; }},
        {"window inside the screen",
         [] {
             WINDOW_(1, 3, 5, 10, 60);
             VIDEO.XPOS = 54, VIDEO.YPOS = 7;
         }},
        {"window past the screen's rows", [] { WINDOW_(1, 20, 0, 40, 79); }},
        {"left edge 10, into the next screen row",
         [] {
             WINDOW_(1, 3, 10, 10, 79);
             VIDEO.XPOS = 69, VIDEO.YPOS = 2;
         }},
        {"left edge 10, next screen row below the window",
         [] {
             WINDOW_(1, 3, 10, 10, 60);
             VIDEO.XPOS = 69, VIDEO.YPOS = 7;
         }},
        {"left edge past the screen's width",
         [] {
             WINDOW_(1, 3, 100, 10, 120);
             VIDEO.XPOS = 58, VIDEO.YPOS = 2;
         }},
        {"no window",
         [] {
             WINDOW.ACTIVE = 0;
             VIDEO.XPOS = 76, VIDEO.YPOS = 24;
         }},
        {"options off", [] { VIDEO.OPTIONS = 0; }},
        {"cursor switch off", [] { VIDEO.OPTIONS = 0x0007; }},
        {"no LASTYPOS",
         [] {
             SAVELASTYPOS = 0;
             VIDEO.XPOS = 10, VIDEO.YPOS = 6;
         }},
        {"mode 7", [] { pc::wb(pc::BDA_SEG, vt::bda::MODE, 7); }},
        {"page at the segment's end", [] { pc::ww(pc::BDA_SEG, vt::bda::PAGE_START, 0xF000); }},
    };
    // The four line feeds take a start near the bottom, such as row 23, past the last row, so
    // scrolling is compared as well.
    const char* steps[] = {"a", "b", "\r", "c", "\n", "d", "\n", "\n", "e", "\r", "\n"};
    // All that the two ways of writing must agree on, compared member by member.
    struct State {
        std::vector<u8> page;
        u16 x, y, hw;
        u8 winrow, lastypos;
        bool operator==(const State&) const = default;
    };
    auto state = [] {
        State st;
        st.page.resize(0x10000);
        // The whole 64 KB segment is copied, not just the visible page, so a stray write elsewhere
        // in it is also found.
        pc::mem_read(VIDEO.VSEG, 0, st.page.data(), 0x10000);
        st.x = VIDEO.XPOS;
        st.y = VIDEO.YPOS;
        // The raw cursor word of the data area, which holds row and column together.
        st.hw = pc::rw(pc::BDA_SEG, pc::bios::bda::CURSOR_POS);
        st.winrow = WINDOW.WINROW;
        st.lastypos = LASTYPOS;
        return st;
    };
    for (const Start& start : starts) {
        std::vector<State> seen[2];
        // Round 0 writes with WRTSTR and round 1 with FWRTSTR, each from the same fresh start, so
        // seen[0] and seen[1] can be compared step by step.
        for (int general = 0; general < 2; ++general) {
            vt::boot();
            // boot does not assign this flag, and one of the starts turns it off, so it is set
            // again for each round.
            SAVELASTYPOS = 1;
            VIDEO.ATTR = 0x1F;
            start.set();
            for (const char* step : steps) {
                if (general) {
                    // FWRTSTR takes a segment, an offset and a count, so the character is first
                    // put into the machine's memory.
                    pc::wb(0x7000, 0, u8(step[0]));
                    FWRTSTR(0x7000, 0, 1);
                } else {
                    WRTSTR(step);
                }
                // Recorded after each step, so a failure names the first step at which the two
                // ways part, even if later steps would hide it.
                seen[general].push_back(state());
            }
        }
        for (size_t i = 0; i < std::size(steps); ++i)
            EXPECT_TRUE(seen[0][i] == seen[1][i]) << start.what << ", step " << i;
    }
    // The start without LASTYPOS may have left the flag at 0, and later tests expect the load
    // value.
    SAVELASTYPOS = 1;
}

TEST(Wrtstr, AttributeZeroEndsTheCellStringAfterOneCell) {
    vt::boot();
    // Cells are stored as character and attribute, and a zero attribute byte ends the string of
    // cells. "ABC" therefore becomes A, 0 and stops: one cell is written and the cursor moves by
    // one.
    VIDEO.ATTR = 0;
    WRTSTR("ABC");
    EXPECT_EQ(vt::cell(0, 0), 'A');
    EXPECT_EQ(vt::ch(0, 1), ' ');
    EXPECT_EQ(VIDEO.XPOS, 1);
}

TEST(Wrtstr, LineFeedOnTheLastRowScrollsAtTheFinalFlush) {
    vt::boot();
    WINDOW_(1, 1, 0, 24, 79);
    vt::put_text(0, 0, "top line");
    vt::put_text(24, 0, "last");
    WINGOTOXY(5, 23);
    // Window row 23 is screen row 24, the last. The line feed leads one row below, so the window
    // scrolls by one, YPOS returns to 23 and "last" moves up to screen row 23. Screen row 0 is
    // outside the window and stays.
    WRTSTR("\n");
    EXPECT_EQ(VIDEO.XPOS, 5);
    EXPECT_EQ(VIDEO.YPOS, 23);
    EXPECT_EQ(vt::row(23), "last");
    EXPECT_EQ(vt::row(24), "");
    EXPECT_EQ(vt::row(0), "top line");
    EXPECT_EQ(vt::hw_cursor().row, 24);
}

TEST(Wrtstr, EndingAtTheRightEdgeScrollsOnlyAtTheNextWrite) {
    vt::boot();
    vt::put_text(0, 0, "first");
    WINGOTOXY(78, 24);
    // A and B fill columns 78 and 79. The cursor wraps to column 0 of row 25, which is below the
    // screen, but nothing scrolls yet and the hardware cursor rests in the corner at 24,79.
    WRTSTR("AB");
    EXPECT_EQ(VIDEO.XPOS, 0);
    EXPECT_EQ(VIDEO.YPOS, 25);
    EXPECT_EQ(vt::hw_cursor().row, 24);
    EXPECT_EQ(vt::hw_cursor().col, 79);
    EXPECT_EQ(vt::row(0), "first");
    // This write finds the cursor on row 25, so the screen scrolls by one first and the letter
    // lands at the start of row 24.
    WRTSTR("C");
    EXPECT_EQ(vt::row(0), "");
    EXPECT_EQ(vt::row(23), std::string(78, ' ') + "AB");
    EXPECT_EQ(vt::row(24), "C");
    EXPECT_EQ(VIDEO.YPOS, 24);
}

TEST(Wrtstr, RowFarBelowTheWindowScrollsItUntilTheRowIsLast) {
    vt::boot();
    WINDOW_(1, 1, 0, 24, 79);
    vt::put_text(0, 0, "marker");
    vt::put_text(1, 0, "old");
    vt::put_text(24, 0, "bottom");
    WINGOTOXY(3, 25);  // two rows below the window's last
    // The window's last row is 23, so row 25 needs two scrolls: "bottom" goes from screen row 24
    // to 22, and "old" leaves the window.
    WRTSTR("Z");
    EXPECT_EQ(vt::row(22), "bottom");
    EXPECT_EQ(vt::row(24), "   Z");
    EXPECT_EQ(VIDEO.YPOS, 23);
    // Distances larger than the window empty it completely, including the letter of the round
    // before. For 255 the screen row is 255 + 1 = 256, which no longer fits in a byte.
    for (u16 y : {98, 200, 255}) {
        WINGOTOXY(0, y);
        WRTSTR("Y");
        EXPECT_EQ(vt::row(24), "Y") << y;
        EXPECT_EQ(vt::row(23), "") << y;
        EXPECT_EQ(VIDEO.YPOS, 23) << y;
    }
    EXPECT_EQ(vt::row(0), "marker");
}

TEST(Wrtstr, ColumnsPastTheScreenWrapToTheNextRows) {
    vt::boot();
    WINDOW_(1, 2, 0, 20, 79);
    VIDEO.XPOS = 170;  // two rows and ten columns on
    VIDEO.YPOS = 0;
    // 170 is 2 * 80 + 10, so the letter lands two rows down at column 10: screen row TOP 2 + 0 + 2
    // = 4. The record's cursor is brought back into range, to column 11 of window row 2.
    WRTSTR("W");
    EXPECT_EQ(vt::row(4), "          W");
    EXPECT_EQ(VIDEO.XPOS, 11);
    EXPECT_EQ(VIDEO.YPOS, 2);
}

TEST(Wrtstr, WithoutAWindowABelowScreenRowScrollsFirst) {
    struct Case {
        u8 noscroll;
        std::string row0, row24;
    } cases[] = {{0, "", "A"}, {1, "keep", "Aottom"}};
    // From row 30 the cursor comes back to row 24 either way. Normally the screen scrolls first,
    // which loses "keep" and leaves A alone on the last row; with NOSCROLL set nothing moves and A
    // replaces the first letter of "bottom".
    for (const Case& c : cases) {
        vt::boot();
        WINDOWOFF();
        VIDEO.NOSCROLL = c.noscroll;
        vt::put_text(0, 0, "keep");
        vt::put_text(24, 0, "bottom");
        VIDEO.XPOS = 0;
        VIDEO.YPOS = 30;
        WRTSTR("A");
        EXPECT_EQ(vt::row(0), c.row0) << int(c.noscroll);
        EXPECT_EQ(vt::row(24), c.row24) << int(c.noscroll);
        EXPECT_EQ(VIDEO.YPOS, 24);
        EXPECT_EQ(VIDEO.XPOS, 1);
    }
}

TEST(Wrtstr, WithoutAWindowTheLastRowsEndScrollsTheScreen) {
    vt::boot();
    WINDOWOFF();
    vt::put_text(0, 0, "gone");
    VIDEO.XPOS = 78;
    VIDEO.YPOS = 24;
    // Unlike a write that ends exactly at the edge, this one still has C and D to place after
    // column 79 of the last row, so the scroll happens within the same call.
    WRTSTR("ABCD");
    EXPECT_EQ(vt::row(0), "");
    EXPECT_EQ(vt::row(23), std::string(78, ' ') + "AB");
    EXPECT_EQ(vt::row(24), "CD");
    EXPECT_EQ(VIDEO.XPOS, 2);
    EXPECT_EQ(VIDEO.YPOS, 24);
}

TEST(Fwrtstr, CountAndZeroByteEndTheText) {
    // The size is stored separately because the second text has a zero byte in the middle. CR and
    // LF use up the count: in the third case they are characters two and three, so B is not
    // written.
    struct Case {
        const char* text;
        size_t size;
        u16 count;
        std::string shown;
    } cases[] = {{"ABCDE", 5, 3, "ABC"}, {"AB\0XY", 5, 10, "AB"}, {"A\r\nB", 4, 3, "A"}};
    for (const Case& c : cases) {
        vt::boot();
        pc::mem_write(0x3000, 0x0010, c.text, u32(c.size));
        // A zero after the text gives it an end of its own; where the count is smaller, the count
        // must stop the writer first.
        pc::wb(0x3000, u16(0x0010 + c.size), 0);
        FWRTSTR(0x3000, 0x0010, c.count);
        EXPECT_EQ(vt::row(0), c.shown) << c.count;
    }
}

TEST(Wrtstrxy, WritesAtThePlaceAndPutsTheCursorBack) {
    vt::boot();
    WINDOW_(1, 1, 0, 24, 79);
    WINGOTOXY(0, 0);
    // Window position 5,7 is screen row 8, since TOP is 1. The saved cursor 0,0 comes back
    // afterwards, although the text ended two characters into the next row.
    WRTSTRXY("ab\r\ncd", 5, 7);
    EXPECT_EQ(vt::row(8), "     ab");
    EXPECT_EQ(vt::row(9), "     cd");  // CR goes back to the x argument
    EXPECT_EQ(VIDEO.XPOS, 0);
    EXPECT_EQ(VIDEO.YPOS, 0);
    // The hardware cursor is not moved back.
    EXPECT_EQ(vt::hw_cursor().row, 9);
    EXPECT_EQ(vt::hw_cursor().col, 7);

    pc::mem_write(0x3000, 0, "xyz", 3);
    // The count of 2 cuts "xyz" to "xy". The last two arguments are column 10 and window row 2,
    // which is screen row 3.
    FWRTSTRXY(0x3000, 0, 2, 10, 2);
    EXPECT_EQ(vt::row(3), "          xy");
    EXPECT_EQ(VIDEO.XPOS, 0);
    EXPECT_EQ(VIDEO.YPOS, 0);
}

TEST(Wrtstrxy, FormFeedClearsAndReturnsToTheStart) {
    vt::boot();
    vt::put_text(3, 0, "old text");
    // The form feed wipes the screen, including the "ab" just written, and the text goes on at the
    // given place 4,2 and not at the top left.
    WRTSTRXY("ab\fc", 4, 2);
    EXPECT_EQ(vt::row(3), "");
    EXPECT_EQ(vt::row(2), "    c");
    // WRTSTRXY has put the cursor back to 0,0, so the text after this form feed starts on row 0.
    WRTSTR("zz\fq");
    EXPECT_EQ(vt::row(2), "");
    EXPECT_EQ(vt::row(0), "q");
}

TEST(Wrtstr, OptionsOffLeaveCrLfFfInertButEndTheBatch) {
    vt::boot();
    VIDEO.OPTIONS = 0;
    vt::put_text(5, 0, "stays");
    WINGOTOXY(0, 5);
    // With the options off the three controls neither move the cursor nor clear, and leave no
    // glyph. The four letters stand side by side over the first four of "stays", whose s remains.
    WRTSTR("A\rB\nC\fD");
    EXPECT_EQ(vt::row(5), "ABCDs");
    EXPECT_EQ(VIDEO.XPOS, 4);
    EXPECT_EQ(VIDEO.YPOS, 5);
}

// Runs f with DOS standard output going to a pipe and returns what was written.
template <class F>
std::string capture_stdout(F f) {
    // Flushes what stdio still holds for the test's own output, so that it does not end up in the
    // pipe.
    fflush(stdout);
    int fds[2];
    EXPECT_EQ(pipe(fds), 0);
    // Keeps the real standard output open under another descriptor, to be put back after f.
    // Nothing reads the pipe while f runs, so its output has to fit in the pipe's buffer.
    int saved = dup(1);
    dup2(fds[1], 1);
    f();
    // Must come before descriptor 1 is restored; output still buffered by the DOS layer would
    // otherwise miss the pipe.
    pc::dos::flush_all();
    dup2(saved, 1);
    close(saved);
    close(fds[1]);
    // An empty pipe then ends the read loop with an error and cannot block the test.
    fcntl(fds[0], F_SETFL, O_NONBLOCK);
    std::string out;
    char buf[64];
    ssize_t n;
    while ((n = read(fds[0], buf, sizeof buf)) > 0) out.append(buf, size_t(n));
    close(fds[0]);
    return out;
}

TEST(Wrtstr, BellGoesToStandardOutputOnly) {
    vt::boot();
    std::string out = capture_stdout([] { WRTSTR("\a"); });
    EXPECT_EQ(out, "\a");
    EXPECT_EQ(vt::row(0), "");
    EXPECT_EQ(VIDEO.XPOS, 0);
    // The bell takes no cell and does not move the cursor, so A and B are neighbours on the
    // screen.
    out = capture_stdout([] { WRTSTR("A\aB"); });
    EXPECT_EQ(out, "\a");
    EXPECT_EQ(vt::row(0), "AB");
}

// A critical error raised while the main program is collecting a batch: the handler's
// own write must leave the batch alone.
int g_handler_calls = 0;
// Writes two lines with a CR LF between them, so the nested call has batches of its own to finish
// while the interrupted WRTSTR still has text left.
void crit_handler(pc::Regs& r) {
    ++g_handler_calls;
    WRTSTRXY("CRITICAL ERROR\r\nsecond line", 0, 20);
    r.set_al(3);  // fail
}

TEST(Wrtstrxy, CriticalErrorWriterKeepsItsOwnBatch) {
    testing::internal::CaptureStdout();  // keep the bell off the test's output
    vt::boot();
    // Interrupt 24h is the DOS critical error vector, through which the failed device write
    // reaches the handler.
    pc::set_vector(0x24, pc::cpu_register(crit_handler));
    WINGOTOXY(2, 3);
    pc::dos::inject_device_error(2);
    // The bell stands in the middle, so the handler runs after ABCD was taken and before EFGH. The
    // eight letters must still join up from column 2 and leave the cursor at 10.
    WRTSTR("ABCD\aEFGH");
    testing::internal::GetCapturedStdout();
    // Checked first, because the row would look right even if the handler had never run and
    // nothing had been interrupted.
    ASSERT_EQ(g_handler_calls, 1) << "writing the bell raised no critical error";
    EXPECT_EQ(vt::row(3), "  ABCDEFGH");
    EXPECT_EQ(vt::row(20), "CRITICAL ERROR");
    EXPECT_EQ(vt::row(21), "second line");
    EXPECT_EQ(VIDEO.XPOS, 10);
    EXPECT_EQ(VIDEO.YPOS, 3);
}

TEST(W2vram, CellStringsCountHalvedAndRaised) {
    vt::boot();
    // The zero attribute after b ends the string, so c is not reached. The length of three bytes
    // is halved and rounded up to two cells, and b is shown with attribute 0.
    const u8 cells[] = {'a', 0x1E, 'b', 0x00, 'c', 0x1E, 0, 0};
    WINGOTOXY(0, 1);
    W2VRAM(VIDEO.XPOS, VIDEO.YPOS, cells);  // "a" 1Eh "b": three bytes, two cells
    EXPECT_EQ(vt::cell(1, 0), u16('a' | 0x1E00));
    EXPECT_EQ(vt::cell(1, 1), u16('b'));
    EXPECT_EQ(vt::ch(1, 2), ' ');
    EXPECT_EQ(VIDEO.XPOS, 2);
    // An empty string only positions: the row below the window scrolls it.
    vt::put_text(0, 0, "row0");
    WINGOTOXY(0, 25);
    const u8 empty[] = {0, 0};
    // Row 25 is one below the screen, so positioning alone scrolls by one: "ab" moves from row 1
    // to row 0 and YPOS becomes 24.
    W2VRAM(VIDEO.XPOS, VIDEO.YPOS, empty);
    EXPECT_EQ(vt::row(0), "ab");
    EXPECT_EQ(VIDEO.YPOS, 24);
}

TEST(W2vram, WindowsProcStopsTheVrkWriter) {
    vt::boot();
    // While this flag is set, the write leaves both the screen and the cursor alone; once it is
    // cleared, the same call works again from column 0.
    WINDOWS_PROC = 1;
    WRTSTR("no");
    WINCLREOL();
    EXPECT_EQ(vt::row(0), "");
    EXPECT_EQ(VIDEO.XPOS, 0);
    WINDOWS_PROC = 0;
    WRTSTR("yes");
    EXPECT_EQ(vt::row(0), "yes");
}

TEST(W2vram, SnowcheckWritesTheSameCells) {
    vt::boot();
    VIDEO.SNOWCHECK = 1;  // the record field; GET_VINFO leaves it
    WRTSTR("snow");
    EXPECT_EQ(vt::row(0), "snow");
}

// Attribute 1Eh differs from those used for clearing, so an untouched cell can be told from a
// cleared one by its attribute too.
void fill_row(int r, char c) {
    vt::put_text(r, 0, std::string(80, c), 0x1E);
}

TEST(Winclreol, ClearsFromTheCursorToTheRightEdge) {
    struct Case {
        const char* what;
        u8 right;
        u16 x;
        u8 attr;
        int cleared_from, cleared_to;  // columns of row 3 made blank; -1: none
    } cases[] = {
        {"from column 10", 79, 10, 0x07, 10, 79},
        {"narrow right edge", 40, 10, 0x07, 10, 40},
        {"at RIGHT + 1 nothing", 79, 80, 0x07, -1, -1},
        {"beyond RIGHT + 1 nothing", 40, 60, 0x07, -1, -1},
        {"attribute 0 clears the whole run", 79, 5, 0x00, 5, 79},
        {"edge past the screen stops at the row end", 200, 70, 0x07, 70, 79},
    };
    for (const Case& c : cases) {
        vt::boot();
        WINDOW_(1, 0, 0, 24, c.right);
        for (int r = 2; r <= 4; ++r) fill_row(r, 'X');
        VIDEO.ATTR = c.attr;
        // Places the hardware cursor at column 3. XPOS is then changed in the record alone, so in
        // the cases that clear nothing a moved hardware cursor would be noticed.
        WINGOTOXY(3, 3);
        pc::bios::Cursor before = vt::hw_cursor();
        VIDEO.XPOS = c.x;
        WINCLREOL();
        for (int col = 0; col < 80; ++col) {
            // Both ends belong to the cleared run: from column 10 with RIGHT 40, columns 10 to 40
            // turn blank and 41 keeps its X.
            bool blank = c.cleared_from >= 0 && col >= c.cleared_from && col <= c.cleared_to;
            // Cleared cells are spaces in the current attribute. With attribute 0 they are 0020h
            // up to the edge, so here a zero attribute does not cut the run short as it does in
            // WRTSTR.
            EXPECT_EQ(vt::cell(3, col), blank ? u16(0x20 | c.attr << 8) : u16('X' | 0x1E00))
                << c.what << " column " << col;
        }
        EXPECT_EQ(vt::row(2), std::string(80, 'X')) << c.what;
        // Matters for the right edge of 200: a run not stopped at column 79 would spill into this
        // row.
        EXPECT_EQ(vt::row(4), std::string(80, 'X')) << c.what;
        EXPECT_EQ(VIDEO.XPOS, c.x) << c.what;
        EXPECT_EQ(VIDEO.YPOS, 3) << c.what;
        if (c.cleared_from < 0) {
            EXPECT_EQ(vt::hw_cursor().col, before.col) << c.what;
        }
    }
}

TEST(Winclrtoendofscrn, ClearsTheRestOfTheWindow) {
    struct Case {
        u16 x, y;
    } cases[] = {{30, 23}, {30, 10}, {0, 1}};
    for (const Case& c : cases) {
        vt::boot();
        WINDOW_(1, 1, 0, 24, 79);
        for (int r = 0; r < 25; ++r) fill_row(r, 'X');
        WINGOTOXY(c.x, c.y);
        WINCLRTOENDOFSCRN();
        // TOP is 1, so window row y is screen row y + 1. For y 23 that is the last row, and the
        // loop over the rows below has nothing to check.
        int cursor_row = c.y + 1;
        for (int r = 0; r < cursor_row; ++r) EXPECT_EQ(vt::row(r), std::string(80, 'X')) << r;
        // The columns left of the cursor survive. For x 0 the expected text is empty, so the whole
        // row must be blank.
        EXPECT_EQ(vt::row(cursor_row), std::string(c.x, 'X')) << c.y;
        for (int r = cursor_row + 1; r < 25; ++r) EXPECT_EQ(vt::row(r), "") << c.y << " " << r;
        EXPECT_EQ(VIDEO.XPOS, c.x);
        EXPECT_EQ(VIDEO.YPOS, c.y);
    }
}

TEST(Winclrtoendofscrn, OnTheLastRowOnlyThatRow) {
    vt::boot();
    for (int r = 0; r < 25; ++r) fill_row(r, 'X');
    // The window from boot starts at row 0, so 24 is the screen's last row and no full rows
    // follow; columns 0 to 19 stay.
    WINGOTOXY(20, 24);
    WINCLRTOENDOFSCRN();
    EXPECT_EQ(vt::row(23), std::string(80, 'X'));
    EXPECT_EQ(vt::row(24), std::string(20, 'X'));
}

}  // namespace
