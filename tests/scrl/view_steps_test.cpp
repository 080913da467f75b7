// SCRL viewing: stepping back over the stored rows and forward over the saved screen.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "lib/scrl/scrl.h"
#include "lib/video/video.h"
#include "pc/machine.h"
#include "pc/memory.h"

namespace {

constexpr u16 UP = 0x4800;
constexpr u16 DOWN = 0x5000;

// The text of stored row k and of row r of the screen saved when viewing began.
std::string stored(int k) {
    char head[16];
    std::snprintf(head, sizeof head, "R%03d", k);
    return std::string(head) + std::string(76, char('a' + k % 26));
}
std::string saved(int r) {
    char head[16];
    std::snprintf(head, sizeof head, "V%02d", r);
    return std::string(head) + std::string(77, char('A' + r % 26));
}

void put_row(int row, const std::string& text, u8 attr) {
    for (int c = 0; c < 80; c++)
        pc::ww(VIDEO.VSEG, u16(VIDEO.PAGEOFS + (row * 80 + c) * 2), u16(u8(text[c]) | attr << 8));
}

std::string screen_row(int row) {
    std::string s;
    for (int c = 0; c < 80; c++)
        s += char(pc::rb(VIDEO.VSEG, u16(VIDEO.PAGEOFS + (row * 80 + c) * 2)));
    return s;
}

// An 80x25 screen in a full-screen window, `rows` rows stored, the screen saved and
// viewing started.
void start(int rows, u16 kilobytes = 16) {
    pc::init();
    WININIT();
    GET_VINFO();
    ASSERT_EQ(VIDEO.COLS, 80);
    ASSERT_EQ(VIDEO.ROWS, 25);
    ASSERT_NE(MAKSCRLBAKBUF(kilobytes), 0);
    for (int k = 1; k <= rows; k++) {
        put_row(0, stored(k), 0x1F);
        PUSHLINEONSCRLBAKBUF(0);
    }
    ASSERT_EQ(SCRL.LINES, rows);
    for (int r = 0; r < 25; r++) put_row(r, saved(r), 0x07);
    ASSERT_NE(PUSHSCRN().seg, 0);
    SCRLBAKBUF(0);
}

// The window's rows as the view stepped back `back` rows must show them: the newest
// `back` stored rows on top, then the saved screen's window rows from its top.
void expect_view(int back) {
    ASSERT_EQ(SCRL.BACK, back);
    int top = WINDOW.TOP, bottom = WINDOW.BOTTOM, lines = SCRL.LINES;
    for (int i = 0; i <= bottom - top; i++) {
        std::string want = i < back ? stored(lines - back + 1 + i) : saved(top + i - back);
        EXPECT_EQ(screen_row(top + i), want) << "window row " << i << " at BACK " << back;
    }
    for (int r = 0; r < 25; r++) {
        if (r < top || r > bottom) {
            EXPECT_EQ(screen_row(r), saved(r)) << "screen row " << r;
        }
    }
}

TEST(ScrlView, FirstStepsOverTheSavedScreen) {
    start(30);
    SCRLBAKBUF(DOWN);  // not stepped back: nothing
    expect_view(0);
    SCRLBAKBUF(UP);
    expect_view(1);
    EXPECT_EQ(SCRL.BOTSEG, SCRLVIEWSEG);
    EXPECT_EQ(SCRLVIEWSEG, SCRNSTACK.entries[0].segment);
    SCRLBAKBUF(DOWN);  // the view never returns to 0 by this key
    expect_view(1);
    SCRLBAKBUF(UP);
    expect_view(2);
    SCRLBAKBUF(DOWN);
    EXPECT_EQ(screen_row(24), saved(23));  // the saved screen's second-to-last row
    expect_view(1);
    for (u16 other : {0x4B00, 0x4D00, 0x0001, 0x4900}) {
        SCRLBAKBUF(other);
        expect_view(1);
    }
}

TEST(ScrlView, UpStopsAtTheStoredRows) {
    start(3);
    SCRL.LIMIT = 50;  // a limit beyond the stored rows is not followed
    for (int i = 0; i < 6; i++) SCRLBAKBUF(UP);
    expect_view(3);
    SCRLBAKBUF(DOWN);
    expect_view(2);
}

TEST(ScrlView, StepsDeeperThanTheWindowAndBack) {
    start(60);
    int back = 0;
    for (; back < 40; back++) SCRLBAKBUF(UP);
    expect_view(40);
    EXPECT_EQ(SCRL.BOTSEG, SCRL.SEG);
    for (int i = 0; i < 38; i++) {
        SCRLBAKBUF(DOWN);
        expect_view(--back);
    }
    for (int i = 0; i < 60; i++) SCRLBAKBUF(UP);
    expect_view(60);
}

TEST(ScrlView, WindowAboveTheBottomShowsItsOwnSavedRows) {
    start(20);
    WINDOW_(1, 5, 0, 15, 79);
    for (int i = 0; i < 14; i++) SCRLBAKBUF(UP);  // deeper than the 11 rows
    expect_view(14);
    for (int i = 0; i < 13; i++) {
        SCRLBAKBUF(DOWN);
        expect_view(13 - i);
    }
}

TEST(ScrlView, NoStepWithoutRowsInMemory) {
    start(10);
    const u16 seg = SCRL.SEG;
    SCRL.SEG = 0;  // as while swapped out
    SCRLBAKBUF(UP);
    expect_view(0);
    SCRL.SEG = seg;
    SCRLBAKBUF(UP);
    SCRLBAKBUF(UP);
    expect_view(2);
    // A BACK beyond the stored rows (the record changed under the view) is left alone.
    SCRL.BACK = 300;
    SCRLBAKBUF(DOWN);
    EXPECT_EQ(SCRL.BACK, 300);
    SCRL.BACK = 2;
    expect_view(2);
}

TEST(ScrlView, WithoutASavedScreenTheRowStaysBlank) {
    start(10);
    LASTPUSHSEG = 0;
    SCRLBAKBUF(0);  // viewing started without a saved screen
    SCRLBAKBUF(UP);
    SCRLBAKBUF(UP);
    SCRLBAKBUF(DOWN);
    EXPECT_EQ(SCRL.BACK, 1);
    EXPECT_EQ(screen_row(0), stored(10));
    EXPECT_EQ(screen_row(24), std::string(80, ' '));
}

}  // namespace
