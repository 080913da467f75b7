// The cursor's row in a window whose left edge is past column 0: text, shadows and clears
// laid along it run past column COLS - 1 on to column 0 of the next screen row, and go on
// from there at the next write, whether the text comes in one batch or several.
#include <gtest/gtest.h>

#include <string>

#include "video/vidtest.h"

namespace {

struct Edges {
    u8 top, left, bottom, right;
};

struct At {
    int row, col;
};

// The cell n cells on from a screen position.
At on(At a, int n) {
    int i = a.row * VIDEO.COLS + a.col + n;
    return At{i / VIDEO.COLS, i % VIDEO.COLS};
}

// The n cells from a screen position have attribute a.
::testing::AssertionResult attrs_from(At a, int n, u8 attr) {
    for (int i = 0; i < n; ++i) {
        At c = on(a, i);
        if (vt::attr(c.row, c.col) != attr)
            return ::testing::AssertionFailure()
                   << "cell " << i << " at row " << c.row << ", column " << c.col
                   << " has attribute " << std::hex << int(vt::attr(c.row, c.col));
    }
    return ::testing::AssertionSuccess();
}

// The characters of text lie one after the other from a screen position, in attribute a.
::testing::AssertionResult laid_from(At a, const std::string& text, u8 attr) {
    for (size_t i = 0; i < text.size(); ++i) {
        At c = on(a, int(i));
        u16 want = u16(u8(text[i]) | (attr << 8));
        if (vt::cell(c.row, c.col) != want)
            return ::testing::AssertionFailure()
                   << "cell " << i << " at row " << c.row << ", column " << c.col << " holds "
                   << std::hex << vt::cell(c.row, c.col) << ", not " << want;
    }
    return ::testing::AssertionSuccess();
}

enum class Win { On, Off, Closed };

void open_window(Edges e, Win state) {
    WINDOW_(1, e.top, e.left, e.bottom, e.right);
    if (state == Win::Off) WINDOWOFF();
    if (state == Win::Closed) WINDOWCLOSE();
}

std::string letters(int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += char('A' + i % 26);
    return s;
}

// Two texts written one after the other: where each lands, and the cursor after each.
TEST(RowWrap, TextGoesOnWhereTheLastWriteLeftIt) {
    struct Case {
        const char* what;
        Edges w;
        Win state;
        u8 mode;
        u16 x, y;
        std::string first, second;
        At first_at;   // screen position of the first text's first cell, at the end
        u16 x1, y1;    // the cursor after the first text
        At hw1;        // the hardware cursor after it
        At second_at;  // where the second text begins
        u16 x2, y2;    // the cursor after the second text
        u8 shown;      // the attribute of the cells (ATTR is 1Fh)
    };
    const Case cases[] = {
        {"left edge 10",
         {5, 10, 10, 79},
         Win::On,
         3,
         68,
         0,
         "abc",
         "d",
         {5, 78},
         71,
         0,
         {5, 79},
         {6, 1},
         72,
         0,
         0x1F},
        {"left edge 0",
         {5, 0, 10, 79},
         Win::On,
         3,
         78,
         0,
         "abc",
         "d",
         {5, 78},
         1,
         1,
         {6, 1},
         {6, 1},
         2,
         1,
         0x1F},
        {"right edge 40",
         {5, 10, 10, 40},
         Win::On,
         3,
         68,
         0,
         "abc",
         "d",
         {5, 78},
         71,
         0,
         {5, 40},
         {6, 1},
         72,
         0,
         0x1F},
        {"monochrome",
         {5, 10, 10, 79},
         Win::On,
         7,
         68,
         0,
         "abc",
         "d",
         {5, 78},
         71,
         0,
         {5, 79},
         {6, 1},
         72,
         0,
         0x70},
        // The cell after column 79 would lie below the window: it scrolls up one row first.
        {"the last row",
         {5, 10, 10, 79},
         Win::On,
         3,
         68,
         5,
         "abc",
         "d",
         {9, 78},
         71,
         4,
         {9, 79},
         {10, 1},
         72,
         4,
         0x1F},
        {"to the end of the cursor's row",
         {5, 10, 10, 79},
         Win::On,
         3,
         70,
         1,
         "0123456789",
         "x",
         {7, 0},
         0,
         2,
         {6, 79},
         {7, 10},
         1,
         2,
         0x1F},
        {"200 characters in two batches",
         {5, 10, 10, 79},
         Win::On,
         3,
         0,
         0,
         letters(200),
         "!",
         {5, 10},
         40,
         2,
         {7, 50},
         {7, 50},
         41,
         2,
         0x1F},
        {"a column past the screen",
         {5, 10, 10, 79},
         Win::On,
         3,
         170,
         0,
         "W",
         "v",
         {7, 20},
         11,
         2,
         {7, 21},
         {7, 21},
         12,
         2,
         0x1F},
        {"no window",
         {0, 0, 24, 79},
         Win::Off,
         3,
         78,
         3,
         "abc",
         "d",
         {3, 78},
         1,
         4,
         {4, 1},
         {4, 1},
         2,
         4,
         0x1F},
    };
    for (const Case& c : cases) {
        vt::boot(25, 80, c.mode);
        open_window(c.w, c.state);
        VIDEO.ATTR = 0x1F;
        VIDEO.XPOS = c.x;
        VIDEO.YPOS = c.y;
        WRTSTR(c.first.c_str());
        EXPECT_EQ(VIDEO.XPOS, c.x1) << c.what;
        EXPECT_EQ(VIDEO.YPOS, c.y1) << c.what;
        pc::bios::Cursor hw = vt::hw_cursor();
        EXPECT_EQ(hw.row, c.hw1.row) << c.what;
        EXPECT_EQ(hw.col, c.hw1.col) << c.what;
        EXPECT_EQ(LASTYPOS, c.y1) << c.what;
        WRTSTR(c.second.c_str());
        EXPECT_TRUE(laid_from(c.first_at, c.first, c.shown)) << c.what;
        EXPECT_TRUE(laid_from(c.second_at, c.second, c.shown)) << c.what;
        EXPECT_EQ(VIDEO.XPOS, c.x2) << c.what;
        EXPECT_EQ(VIDEO.YPOS, c.y2) << c.what;
    }
}

// SHADOWBOTTOM sets the attribute of every one of its n cells to 07h, laid out as W2VRAM
// lays the same cells, and leaves the cursor as W2VRAM would.
TEST(RowWrap, ShadowbottomCoversAllItsCellsAsW2vramWould) {
    struct Case {
        const char* what;
        Edges w;
        u8 mode;
        u16 x, y;
        int n;
        At from;  // the first shadowed cell, at the end
    };
    const Case cases[] = {
        {"left edge 0", {0, 0, 24, 79}, 3, 78, 2, 3, {2, 78}},
        {"left edge 10", {5, 10, 10, 79}, 3, 68, 1, 3, {6, 78}},
        {"right edge 40", {5, 10, 10, 40}, 3, 68, 1, 3, {6, 78}},
        {"monochrome", {5, 10, 10, 79}, 7, 68, 1, 3, {6, 78}},
        {"the last row", {0, 0, 24, 79}, 3, 78, 24, 3, {23, 78}},
        {"over two rows", {0, 0, 24, 79}, 3, 0, 3, 100, {3, 0}},
        {"a batch's worth", {5, 10, 10, 79}, 3, 5, 0, 140, {5, 15}},
    };
    for (const Case& c : cases) {
        struct After {
            u16 x, y;
            pc::bios::Cursor hw;
        } after[2];
        std::string cells;
        for (int i = 0; i < c.n; ++i) cells += std::string{char('a' + i % 26), char(0x1E)};
        for (int shadow = 0; shadow < 2; ++shadow) {
            vt::boot(25, 80, c.mode);
            WINDOW_(1, c.w.top, c.w.left, c.w.bottom, c.w.right);
            for (int r = 0; r < 25; ++r) vt::put_text(r, 0, std::string(80, '.'), 0x30);
            VIDEO.ATTR = 0x30;  // and so are the rows a scroll brings in
            VIDEO.XPOS = c.x;
            VIDEO.YPOS = c.y;
            const u8* p = reinterpret_cast<const u8*>(cells.c_str());
            shadow ? SHADOWBOTTOM(c.x, c.y, p) : W2VRAM(c.x, c.y, p);
            after[shadow] = {VIDEO.XPOS, VIDEO.YPOS, vt::hw_cursor()};
        }
        EXPECT_TRUE(attrs_from(c.from, c.n, 0x07)) << c.what;
        EXPECT_TRUE(attrs_from(on(c.from, -1), 1, 0x30)) << c.what;
        EXPECT_TRUE(attrs_from(on(c.from, c.n), 1, 0x30)) << c.what;
        EXPECT_EQ(after[1].x, after[0].x) << c.what;
        EXPECT_EQ(after[1].y, after[0].y) << c.what;
        EXPECT_EQ(after[1].hw.row, after[0].hw.row) << c.what;
        EXPECT_EQ(after[1].hw.col, after[0].hw.col) << c.what;
    }
}

void fill_screen() {
    for (int r = 0; r < 25; ++r) vt::put_text(r, 0, std::string(80, 'X'), 0x1E);
}

// The screen holds X in attribute 1Eh everywhere except count cells from `from`, which
// are blanks in attribute a.
::testing::AssertionResult cleared(At from, int count, u8 a) {
    const int first = from.row * 80 + from.col;
    for (int i = 0; i < 25 * 80; ++i) {
        bool blank = i >= first && i < first + count;
        u16 want = blank ? u16(0x20 | a << 8) : u16('X' | 0x1E00);
        if (vt::cell(i / 80, i % 80) != want)
            return ::testing::AssertionFailure()
                   << "row " << i / 80 << ", column " << i % 80 << " holds " << std::hex
                   << vt::cell(i / 80, i % 80) << ", not " << want;
    }
    return ::testing::AssertionSuccess();
}

// RIGHT + 1 - XPOS blanks, laid along the cursor's row; with or without a window.
TEST(RowWrap, WinclreolClearsRightPlusOneMinusXposCells) {
    struct Case {
        const char* what;
        Edges w;
        Win state;
        u8 mode;
        u16 x, y;
        At from;
        int count;
    };
    const Case cases[] = {
        {"window off", {0, 0, 24, 79}, Win::Off, 3, 10, 3, {3, 10}, 70},
        {"window off, right edge 40", {0, 0, 24, 40}, Win::Off, 3, 10, 3, {3, 10}, 31},
        {"window closed", {0, 0, 24, 79}, Win::Closed, 3, 10, 3, {3, 10}, 0},
        {"window closed, column 0", {0, 0, 24, 79}, Win::Closed, 3, 0, 3, {3, 0}, 1},
        {"left edge 20", {0, 20, 24, 79}, Win::On, 3, 5, 3, {3, 25}, 75},
        {"left edge 20, right edge 50", {0, 20, 24, 50}, Win::On, 3, 5, 3, {3, 25}, 46},
        {"left edge 0", {0, 0, 24, 79}, Win::On, 3, 5, 3, {3, 5}, 75},
        {"monochrome", {0, 20, 24, 79}, Win::On, 7, 5, 3, {3, 25}, 75},
        // What would run on below the window is left out; nothing scrolls.
        {"the last row", {0, 20, 24, 79}, Win::On, 3, 5, 24, {24, 25}, 55},
        {"the window's last row", {5, 20, 10, 79}, Win::On, 3, 5, 5, {10, 25}, 55},
    };
    for (const Case& c : cases) {
        vt::boot(25, 80, c.mode);
        open_window(c.w, c.state);
        fill_screen();
        VIDEO.ATTR = 0x1F;
        WINGOTOXY(c.x, c.y);
        WINCLREOL();
        EXPECT_TRUE(cleared(c.from, c.count, 0x1F)) << c.what;
        EXPECT_EQ(VIDEO.XPOS, c.x) << c.what;
        EXPECT_EQ(VIDEO.YPOS, c.y) << c.what;
    }
}

// From the cursor to the end of the window's last row: BOTTOM on the screen, with or
// without a window.
TEST(RowWrap, WinclrtoendofscrnEndsWithTheWindowsLastRow) {
    struct Case {
        const char* what;
        Edges w;
        Win state;
        u16 x, y;
        At from;
        int count;
    };
    const Case cases[] = {
        {"window off", {0, 0, 20, 79}, Win::Off, 30, 10, {10, 30}, 50 + 10 * 80},
        {"window off, whole screen", {0, 0, 24, 79}, Win::Off, 30, 10, {10, 30}, 50 + 14 * 80},
        {"window closed", {0, 0, 20, 79}, Win::Closed, 0, 0, {0, 0}, 1},
        {"window rows 1 to 20", {1, 0, 20, 79}, Win::On, 30, 9, {10, 30}, 50 + 10 * 80},
        // Each row's clear runs on into the next screen row; the last one's tail would lie
        // below the window and is left out.
        {"left edge 20", {5, 20, 10, 79}, Win::On, 5, 2, {7, 25}, 55 + 3 * 80},
        {"left edge 20, cursor on the last row", {5, 20, 10, 79}, Win::On, 5, 5, {10, 25}, 55},
        {"left edge 0, last row", {5, 0, 10, 79}, Win::On, 5, 5, {10, 5}, 75},
    };
    for (const Case& c : cases) {
        vt::boot();
        open_window(c.w, c.state);
        fill_screen();
        VIDEO.ATTR = 0x1F;
        WINGOTOXY(c.x, c.y);
        WINCLRTOENDOFSCRN();
        EXPECT_TRUE(cleared(c.from, c.count, 0x1F)) << c.what;
        EXPECT_EQ(VIDEO.XPOS, c.x) << c.what;
        EXPECT_EQ(VIDEO.YPOS, c.y) << c.what;
    }
}

// A window of one row has no row to scroll the rest of its band onto: text that runs past
// column COLS - 1 goes on at column 0 of the screen row below it, and nothing scrolls until
// the text cursor wraps to the next row. In one batch or a character at a time alike.
TEST(RowWrap, TheBandOfAOneRowWindowRunsOnBelowIt) {
    struct Case {
        const char* what;
        Edges w;
        u16 x, y;
        std::string text;
        At at;          // where the text lies at the end, cell after cell
        int shown;      // how many of its cells are on the page
        u16 x1, y1;     // the cursor after it
        At unscrolled;  // a cell of the window's row left of the text, as it was
    };
    const Case cases[] = {
        {"four letters from column 78", {3, 20, 3, 60}, 58, 0, "WXYZ", {3, 78}, 4, 62, 0, {3, 20}},
        {"seventy letters from the window's start",
         {3, 20, 3, 60},
         0,
         0,
         letters(70),
         {3, 20},
         70,
         70,
         0,
         {2, 79}},
        {"to the end of the band", {10, 1, 10, 79}, 77, 0, "abc", {10, 78}, 3, 0, 1, {10, 1}},
        {"on the screen's last row", {24, 20, 24, 79}, 58, 0, "WXYZ", {24, 78}, 2, 62, 0, {24, 20}},
    };
    for (const Case& c : cases) {
        for (bool batch : {true, false}) {
            SCOPED_TRACE(testing::Message() << c.what << (batch ? ", one batch" : ", one by one"));
            vt::boot();
            open_window(c.w, Win::On);
            fill_screen();
            VIDEO.ATTR = 0x1F;
            VIDEO.XPOS = c.x;
            VIDEO.YPOS = c.y;
            if (batch) {
                WRTSTR(c.text.c_str());
            } else {
                for (char ch : c.text) WRTSTR(std::string(1, ch).c_str());
            }
            EXPECT_TRUE(laid_from(c.at, c.text.substr(0, size_t(c.shown)), 0x1F));
            EXPECT_EQ(vt::cell(c.unscrolled.row, c.unscrolled.col), u16('X' | 0x1E00));
            EXPECT_EQ(VIDEO.XPOS, c.x1);
            EXPECT_EQ(VIDEO.YPOS, c.y1);
            // Everything past the text is as it was.
            const At after = on(c.at, int(c.text.size()));
            if (after.row < 25) {
                EXPECT_EQ(vt::cell(after.row, after.col), u16('X' | 0x1E00));
            }
        }
    }
}

// Once the text cursor wraps, the next character scrolls the one row and starts it again;
// what ran on below the window stays there.
TEST(RowWrap, AOneRowWindowScrollsAtTheWrap) {
    vt::boot();
    open_window({3, 20, 3, 60}, Win::On);
    fill_screen();
    VIDEO.ATTR = 0x1F;
    WINGOTOXY(0, 0);
    const std::string text = letters(80);
    WRTSTR(text.c_str());
    EXPECT_EQ(VIDEO.XPOS, 0);
    EXPECT_EQ(VIDEO.YPOS, 1);
    EXPECT_TRUE(laid_from({4, 0}, text.substr(60), 0x1F));
    WRTSTR("!");
    EXPECT_TRUE(laid_from({3, 20}, "!", 0x1F));
    EXPECT_EQ(vt::cell(3, 21), u16(0x20 | 0x1F00));  // the blanks of the scroll
    EXPECT_TRUE(laid_from({4, 0}, text.substr(60), 0x1F));
    EXPECT_EQ(VIDEO.XPOS, 1);
    EXPECT_EQ(VIDEO.YPOS, 0);
    // A clear of the row stops at the window's edge: the row below keeps what ran on.
    WINGOTOXY(0, 0);
    WINCLREOL();
    EXPECT_TRUE(laid_from({4, 0}, text.substr(60), 0x1F));
}

}  // namespace
