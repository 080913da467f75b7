/*
 * Drives the window, cursor and scrolling routines on a virtual PC and checks what they leave in
 * the page, in the VIDEO and WINDOW records and in the hardware cursor. Those records are global,
 * so the tests after the first start from vt::boot, then paint the page, open a window and set the
 * attribute or cursor before the call under test. The painted rows differ from each other, so a
 * row read back tells where it came from. WINDOW_ takes its arguments in the order active, top,
 * left, bottom, right. Rows and columns count from 0.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "lib/scrl/scrl.h"
#include "lib/video/vidint.h"
#include "video/vidtest.h"

namespace {

// Row r holds 80 times the letter r places after A, so row 0 is all A and row 24 all Y. The
// attribute 1Eh differs from the 07h that a boot leaves.
void fill_screen() {
    for (int r = 0; r < 25; ++r) vt::put_text(r, 0, std::string(80, char('A' + r)), 0x1E);
}
std::string full(int r) {
    return std::string(80, char('A' + r));
}

TEST(Window, WininitOpensTheWholeScreen) {
    pc::init();
    // 43 rows instead of the usual 25, so a bottom edge of 42 can only come from the BIOS data
    // area. ATTR and XPOS are preset to show that WININIT resets the first and keeps the second.
    vt::set_screen(43, 80);
    VIDEO.ATTR = 0x4F;
    VIDEO.XPOS = 9;
    WININIT();
    EXPECT_EQ(WINDOW.ACTIVE, 1);
    EXPECT_EQ(WINDOW.TOP, 0);
    EXPECT_EQ(WINDOW.LEFT, 0);
    EXPECT_EQ(WINDOW.BOTTOM, 42);
    EXPECT_EQ(WINDOW.RIGHT, 79);
    EXPECT_EQ(VIDEO.ATTR, 0x07);
    EXPECT_EQ(VIDEO.XPOS, 9);
}

TEST(Window, SwitchingKeepsOrForgetsTheEdges) {
    vt::boot();
    WINDOW_(1, 2, 3, 10, 60);
    // With 0 as the first argument the window is switched off and the new edges are ignored: top
    // stays 2, not 5. Both calls pass 10 as the bottom, so that edge tells nothing here.
    WINDOW_(0, 5, 5, 10, 10);
    EXPECT_EQ(WINDOW.ACTIVE, 0);
    EXPECT_EQ(WINDOW.TOP, 2);
    EXPECT_EQ(WINDOW.LEFT, 3);
    EXPECT_EQ(WINDOW.RIGHT, 60);
    WINDOWON();
    EXPECT_EQ(WINDOW.ACTIVE, 1);
    WINDOWOFF();
    EXPECT_EQ(WINDOW.ACTIVE, 0);
    EXPECT_EQ(WINDOW.BOTTOM, 10);
    WINDOWCLOSE();
    EXPECT_EQ(WINDOW.TOP, 0);
    EXPECT_EQ(WINDOW.RIGHT, 0);
    EXPECT_EQ(WINDOW.BOTTOM, 0);
}

TEST(Window, GotoxyLimitsOnlyTheHardwareCursor) {
    // The hardware row is top + y, held at the bottom edge: 1 + 30 = 31 becomes 24, while 1 + 4 =
    // 5 stays. The column is held at the right edge, so 100 becomes 79. XPOS and YPOS keep the
    // unlimited low bytes.
    struct Case {
        u8 top, bottom;
        u16 x, y;
        u8 hw_row, hw_col;
    } cases[] = {
        {0, 24, 100, 3, 3, 79},
        {1, 24, 0, 30, 24, 0},
        {1, 24, 5, 4, 5, 5},
        {1, 24, 0x0107, 0x0203, 4, 7},  // low bytes only
    };
    for (const Case& c : cases) {
        vt::boot();
        WINDOW_(1, c.top, 0, c.bottom, 79);
        WINGOTOXY(c.x, c.y);
        EXPECT_EQ(VIDEO.XPOS, u8(c.x));
        EXPECT_EQ(VIDEO.YPOS, u8(c.y));
        EXPECT_EQ(vt::hw_cursor().row, c.hw_row);
        EXPECT_EQ(vt::hw_cursor().col, c.hw_col);
    }
}

TEST(Window, GotoxyHardwareCursorFollowsOption3OrNoWindow) {
    vt::boot();
    WINGOTOXY(4, 4);
    // Clears bit 3 of the options that boot set to 000Fh. The record then moves on to row 12 while
    // the hardware cursor stays at row 4, until the window is switched off.
    VIDEO.OPTIONS = 0x0007;
    WINGOTOXY(10, 12);
    EXPECT_EQ(vt::hw_cursor().row, 4);
    EXPECT_EQ(VIDEO.YPOS, 12);
    WINDOWOFF();
    WINGOTOXY(10, 12);
    EXPECT_EQ(vt::hw_cursor().row, 12);
    EXPECT_EQ(vt::hw_cursor().col, 10);
}

TEST(Window, ClsClearsTheWindowRowsOverTheFullWidth) {
    vt::boot();
    fill_screen();
    WINDOW_(1, 5, 20, 10, 40);
    VIDEO.ATTR = 0x17;
    WINGOTOXY(3, 3);
    WINCLS();
    for (int r = 0; r < 25; ++r) {
        // The window spans columns 20 to 40, yet columns 0 and 79 are cleared too: only its top
        // and bottom edges limit the clearing. The cursor home does use the left edge, giving
        // column 20.
        if (r >= 5 && r <= 10) {
            EXPECT_EQ(vt::row(r), "") << r;
            EXPECT_EQ(vt::attr(r, 0), 0x17);
            EXPECT_EQ(vt::attr(r, 79), 0x17);
        } else {
            EXPECT_EQ(vt::row(r), full(r)) << r;
        }
    }
    EXPECT_EQ(VIDEO.XPOS, 0);
    EXPECT_EQ(VIDEO.YPOS, 0);
    EXPECT_EQ(vt::hw_cursor().row, 5);
    EXPECT_EQ(vt::hw_cursor().col, 20);
}

TEST(Window, FlsFillsWithTheCellAndLeavesTheHardwareCursor) {
    vt::boot();
    fill_screen();
    WINDOW_(1, 2, 0, 3, 79);
    WINGOTOXY(7, 1);
    WINFLS(0x1B1, 0x0C4);  // low bytes: B1h, C4h
    EXPECT_EQ(vt::cell(2, 0), 0xC4B1);
    EXPECT_EQ(vt::cell(3, 79), 0xC4B1);
    EXPECT_EQ(vt::row(4), full(4));
    EXPECT_EQ(vt::row(1), full(1));
    EXPECT_EQ(VIDEO.XPOS, 0);
    EXPECT_EQ(VIDEO.YPOS, 0);
    // Still where WINGOTOXY(7, 1) put it, at row 2 + 1 = 3, although XPOS and YPOS went back to 0.
    EXPECT_EQ(vt::hw_cursor().row, 3);
    EXPECT_EQ(vt::hw_cursor().col, 7);
}

TEST(Window, ScrollUpAndDown) {
    vt::boot();
    fill_screen();
    WINDOW_(1, 1, 0, 24, 79);
    VIDEO.ATTR = 0x30;
    WINGOTOXY(5, 5);
    WINSCRLUP();
    EXPECT_EQ(vt::row(0), full(0));
    for (int r = 1; r < 24; ++r) EXPECT_EQ(vt::row(r), full(r + 1)) << r;
    EXPECT_EQ(vt::row(24), "");
    EXPECT_EQ(vt::attr(24, 0), 0x30);
    EXPECT_EQ(VIDEO.XPOS, 5);
    EXPECT_EQ(VIDEO.YPOS, 5);

    fill_screen();
    WINSCRLDN();
    EXPECT_EQ(vt::row(0), full(0));
    // Scrolling down leaves zero cells in the freed row, whereas scrolling up leaves spaces in the
    // current attribute.
    for (int c = 0; c < 80; ++c) EXPECT_EQ(vt::cell(1, c), 0x0000);
    for (int r = 2; r < 25; ++r) EXPECT_EQ(vt::row(r), full(r - 1)) << r;
}

TEST(Window, ScrollInsideABand) {
    vt::boot();
    fill_screen();
    WINDOW_(1, 3, 10, 10, 20);
    WINSCRLUP();
    EXPECT_EQ(vt::row(2), full(2));
    EXPECT_EQ(vt::row(3), full(4));
    EXPECT_EQ(vt::row(9), full(10));
    EXPECT_EQ(vt::row(10), "");
    EXPECT_EQ(vt::row(11), full(11));
    // Scrolling uses the record's rows also without a window.
    WINDOWOFF();
    WINSCRLDN();
    // vt::row trims spaces but not zero bytes, so a row freed by scrolling down reads as 80 zero
    // characters and not as an empty string.
    EXPECT_EQ(vt::row(3), std::string(80, '\0'));
    EXPECT_EQ(vt::row(4), full(4));
    EXPECT_EQ(vt::row(11), full(11));
}

// Cells moved over themselves, towards the front as a scroll moves them, by less and more
// than the 64 cells from which the move goes in long steps, and over lengths that end
// inside a step: the page as memmove leaves it, nothing past the block touched.
TEST(Window, MovesCellsOverThemselvesAsMemmove) {
    // Positions and length in cells, not bytes.
    struct Move {
        u32 dst, src, n;
    };
    const Move moves[] = {
        {0, 1, 1999},     {0, 31, 100},    {10, 73, 1000},  {0, 64, 1936},  {3, 67, 65},
        {0, 65, 1935},    {80, 160, 1840}, {80, 400, 1600}, {0, 80, 63},    {5, 200, 64},
        {7, 300, 1693},   {0, 1000, 1000}, {1, 0, 1999},    {100, 20, 500}, {0, 100, 5000},
        {1990, 1999, 50}, {0, 80, 1},      {0, 80, 4},      {0, 80, 67},    {0, 64, 0},
    };
    for (const Move& m : moves) {
        vt::boot();
        std::vector<u16> want(2000);
        for (u32 i = 0; i < 2000; ++i) {
            // The product wraps at 32 bits and scatters the values, so that a cell landing in the
            // wrong place shows up in the comparison.
            want[i] = u16(i * 2654435761u >> 7);
            pc::ww(VIDEO.VSEG, u16(2 * i), want[i]);
        }
        // Clipped to the page, as the writer clips it.
        u32 n = m.n;
        // Both ends limit the length. For {1990, 1999, 50} the destination leaves 10 cells and the
        // source then only 1; for {0, 100, 5000} the result is 1900.
        if (n > 2000 - m.dst) n = 2000 - m.dst;
        if (n > 2000 - m.src) n = 2000 - m.src;
        std::memmove(&want[m.dst], &want[m.src], n * 2);
        vid::move_cells(m.dst, m.src, m.n);
        for (u32 i = 0; i < 2000; ++i)
            ASSERT_EQ(vt::cell(0, int(i)), want[i])
                << m.dst << " " << m.src << " " << m.n << " @" << i;
    }
}

TEST(Window, HomeAndRangecheck) {
    vt::boot();
    WINDOW_(1, 1, 0, 24, 79);
    WINHOME();
    EXPECT_EQ(VIDEO.XPOS, 0);
    EXPECT_EQ(VIDEO.YPOS, 1);  // the window's second row

    struct Case {
        u8 active, left, right;
        u16 x, limited;
    } cases[] = {
        {1, 0, 79, 120, 79}, {1, 0, 79, 40, 40}, {1, 5, 60, 2, 5},
        {1, 5, 60, 61, 60},  {0, 5, 60, 2, 2},   {0, 5, 60, 81, 80},
    };
    for (const Case& c : cases) {
        WINDOW_(1, 0, c.left, 24, c.right);
        // Set directly after opening, because WINDOW_ with 0 would not store the edges of this
        // case. Without an active window the edges do not count: 2 stays 2, and 81 is limited to
        // 80.
        WINDOW.ACTIVE = c.active;
        VIDEO.XPOS = c.x;
        RANGECHECK_XPOS();
        EXPECT_EQ(VIDEO.XPOS, c.limited) << c.x;
    }
}

TEST(Window, EdgesOutsideTheScreenStayOnTheScreen) {
    vt::boot();
    fill_screen();
    // Bottom below the screen: the rows on the screen scroll, clear and fill.
    WINDOW_(1, 20, 0, 200, 250);
    WINSCRLUP();
    EXPECT_EQ(vt::row(20), full(21));
    EXPECT_EQ(vt::row(24), "");
    EXPECT_EQ(vt::row(19), full(19));
    WINCLS();
    for (int r = 20; r < 25; ++r) EXPECT_EQ(vt::row(r), "");
    EXPECT_EQ(vt::row(19), full(19));
    // The rows cleared go to the scroll-back store: only those on the screen.
    fill_screen();
    ASSERT_NE(MAKSCRLBAKBUF(16), 0);
    SCRL.ENABLED = 1;
    LASTYPOS = 100;
    WINCLS();
    // Rows 20 to 24 make 5 lines, not the 181 from 20 to 200. Clearing from window row 2, which is
    // screen row 22, adds 3 more and gives the 8 below.
    EXPECT_EQ(SCRL.LINES, 5);
    fill_screen();
    WINGOTOXY(0, 2);
    WINCLRTOENDOFSCRN();
    EXPECT_EQ(SCRL.LINES, 8);
    CLOSESCRLBAKBUF();
    // Top below the bottom or below the screen: nothing to act on.
    fill_screen();
    for (auto [top, bottom] : {std::pair{10, 5}, std::pair{30, 40}}) {
        WINDOW_(1, u16(top), 0, u16(bottom), 79);
        WINSCRLUP();
        WINSCRLDN();
        WINCLS();
        WINFLS('x', 7);
        WRTSTR("text");
        for (int r = 0; r < 25; ++r) EXPECT_EQ(vt::row(r), full(r)) << top << " " << r;
    }
}

}  // namespace
