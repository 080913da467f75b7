// The scroll-back store: making and closing the block, storing rows, and the rows the
// window routines hand over.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "lib/dos/dos.h"
#include "lib/scrl/scrl.h"
#include "video/vidtest.h"

namespace {

u16 block_paragraphs(u16 seg) {
    return pc::rw(u16(seg - 1), 3);
}

std::string numbered(int k, int cols = 80) {
    char head[8];
    std::snprintf(head, sizeof head, "R%04d", k);
    return std::string(head) + std::string(size_t(cols - 5), char('a' + k % 26));
}

// The text of stored row k (from 1) of the block.
std::string stored(int k) {
    std::string s;
    u16 start = SCRL.LINEEND[k - 1];
    for (int c = 0; c < VIDEO.COLS; ++c) s += char(pc::rb(SCRL.SEG, u16(start + 2 * c)));
    return s;
}

void push_numbered(int k) {
    vt::put_text(0, 0, numbered(k, VIDEO.COLS), 0x1F);
    PUSHLINEONSCRLBAKBUF(0);
}

TEST(ScrollStore, MakeSixteenKilobytes) {
    vt::boot();
    u16 seg = MAKSCRLBAKBUF(16);
    ASSERT_NE(seg, 0) << "no DOS memory block";
    EXPECT_EQ(SCRL.SEG, seg);
    EXPECT_EQ(block_paragraphs(seg), 16384 / 16);
    EXPECT_EQ(SCRLBLOCKBYTES, 16384);
    EXPECT_EQ(SCRL.SIZE, 16064);
    EXPECT_EQ(SCRL.MADE, 1);
    EXPECT_EQ(SCRL.ENABLED, 0);
    for (int c = 0; c < 80; ++c) EXPECT_EQ(pc::rw(seg, u16(16064 + 2 * c)), 0x072D);
    // A second make changes nothing.
    EXPECT_EQ(MAKSCRLBAKBUF(16), seg);
    EXPECT_EQ(SCRL.SEG, seg);
    EXPECT_EQ(SCRLBLOCKBYTES, 16384);
}

TEST(ScrollStore, LargeRequestsAsk65000Bytes) {
    for (u16 kb : {64, 100, 65535}) {
        vt::boot();
        ASSERT_NE(MAKSCRLBAKBUF(kb), 0) << kb;
        EXPECT_EQ(SCRLBLOCKBYTES, 65000) << kb;
        EXPECT_EQ(block_paragraphs(SCRL.SEG), (65000 + 15) / 16) << kb;
        EXPECT_EQ(SCRL.SIZE, 65000 - 320) << kb;
        CLOSESCRLBAKBUF();
    }
}

TEST(ScrollStore, ZeroStopsCollectingAndKeepsTheBlock) {
    vt::boot();
    EXPECT_EQ(MAKSCRLBAKBUF(0), 0);
    EXPECT_EQ(SCRL.SEG, 0);
    u16 seg = MAKSCRLBAKBUF(8);
    ASSERT_NE(seg, 0);
    SCRL.ENABLED = 1;
    EXPECT_EQ(MAKSCRLBAKBUF(0), 0);
    EXPECT_EQ(SCRL.ENABLED, 0);
    EXPECT_EQ(SCRL.MADE, 0);
    EXPECT_EQ(SCRL.SEG, seg);
    CLOSESCRLBAKBUF();
    EXPECT_EQ(SCRL.SEG, 0);
    EXPECT_EQ(SCRL.SIZE, 0);
    // The block went back to DOS: a new one of the same size fits where it was.
    EXPECT_EQ(MAKSCRLBAKBUF(8), seg);
}

TEST(ScrollStore, FailedAllocationLeavesNoBuffer) {
    vt::boot();
    // Take all the DOS memory there is.
    while (FALLOC(0xFFF0)) {
    }
    while (FALLOC(0x400)) {
    }
    EXPECT_EQ(MAKSCRLBAKBUF(16), 0);
    EXPECT_EQ(SCRL.SEG, 0);
    EXPECT_EQ(SCRL.MADE, 0);
    EXPECT_EQ(SCRL.SIZE, 0);
    EXPECT_EQ(SCRL.ENABLED, 0);
}

TEST(ScrollStore, BlankRowsAreSkippedOthersStoredWhole) {
    vt::boot();
    ASSERT_NE(MAKSCRLBAKBUF(16), 0);
    for (int c = 0; c < 80; ++c) vt::put_text(2, c, " ", u8(c));  // spaces in any colours
    PUSHLINEONSCRLBAKBUF(2);
    EXPECT_EQ(SCRL.LINES, 0);
    vt::put_text(3, 0, std::string(80, '\0'), 0);  // zero characters are not blanks
    PUSHLINEONSCRLBAKBUF(3);
    EXPECT_EQ(SCRL.LINES, 1);
    vt::put_text(4, 40, "x", 0x4E);
    PUSHLINEONSCRLBAKBUF(4);
    ASSERT_EQ(SCRL.LINES, 2);
    EXPECT_EQ(SCRL.WRITEOFS, 320);
    EXPECT_EQ(SCRL.LINEEND[1], 160);
    EXPECT_EQ(SCRL.LINEEND[2], 320);
    EXPECT_EQ(pc::rw(SCRL.SEG, 160), 0x0720);
    EXPECT_EQ(pc::rw(SCRL.SEG, 160 + 80), 0x4E00 | 'x');
    // Rows below the screen are not read.
    PUSHLINEONSCRLBAKBUF(25);
    PUSHLINEONSCRLBAKBUF(0xFFFF);
    EXPECT_EQ(SCRL.LINES, 2);
}

TEST(ScrollStore, FullStoreDropsTheOldestRow) {
    vt::boot();
    ASSERT_NE(MAKSCRLBAKBUF(16), 0);
    for (int k = 1; k <= 100; ++k) push_numbered(k);
    EXPECT_EQ(SCRL.LINES, 100);
    EXPECT_EQ(SCRL.WRITEOFS, 16000);
    EXPECT_EQ(stored(1), numbered(1));
    push_numbered(101);
    EXPECT_EQ(SCRL.LINES, 100);
    EXPECT_EQ(SCRL.WRITEOFS, 16000);
    EXPECT_EQ(stored(1), numbered(2));
    EXPECT_EQ(stored(100), numbered(101));
    for (int k = 102; k <= 350; ++k) push_numbered(k);
    EXPECT_EQ(stored(1), numbered(251));
    EXPECT_EQ(stored(100), numbered(350));
}

TEST(ScrollStore, NarrowScreensStopAtTheLineTable) {
    // 40 columns: 65,000 bytes would hold 810 rows, the line table 409.
    pc::init();
    vt::set_screen(25, 40, 1);
    WININIT();
    ASSERT_NE(MAKSCRLBAKBUF(64), 0);
    for (int k = 1; k <= 600; ++k) push_numbered(k);
    EXPECT_EQ(SCRL.LINES, SCRL_LINEEND_ENTRIES - 1);
    EXPECT_EQ(SCRL.LINEEND[409], 409 * 80);
    EXPECT_EQ(stored(1), numbered(600 - 408, 40));
    EXPECT_EQ(stored(409), numbered(600, 40));
}

TEST(ScrollStore, RowsOfAnotherWidthAreNotStored) {
    vt::boot();
    ASSERT_NE(MAKSCRLBAKBUF(1), 0);
    // The screen grows to 132 columns after the block was made for 80.
    vt::set_screen(25, 132);
    for (int k = 1; k <= 20; ++k) push_numbered(k);
    EXPECT_EQ(SCRL.LINES, 0);
    EXPECT_EQ(SCRL.WRITEOFS, 0);
}

TEST(ScrollStore, WindowRoutinesHandOverLeavingRows) {
    vt::boot();
    ASSERT_NE(MAKSCRLBAKBUF(16), 0);
    WINDOW_(1, 1, 0, 24, 79);
    for (int r = 0; r < 25; ++r) vt::put_text(r, 0, numbered(r));

    WINSCRLUP();
    EXPECT_EQ(SCRL.LINES, 0);  // not enabled
    SCRL.ENABLED = 1;
    WINSCRLUP();
    ASSERT_EQ(SCRL.LINES, 1);
    EXPECT_EQ(stored(1), numbered(2));  // the first scroll, not collected, brought row 2 up

    // The cell writer's scroll hands the top row over too.
    WINGOTOXY(0, 24);
    WRTSTR("z");
    ASSERT_EQ(SCRL.LINES, 2);
    EXPECT_EQ(stored(2), numbered(3));
}

TEST(ScrollStore, ClearingHandsOverAtMostLastyposPlusOneRows) {
    vt::boot();
    ASSERT_NE(MAKSCRLBAKBUF(16), 0);
    SCRL.ENABLED = 1;
    WINDOW_(1, 1, 0, 24, 79);
    for (int r = 0; r < 25; ++r) vt::put_text(r, 0, numbered(r));
    WINGOTOXY(0, 4);
    WRTSTR("");  // the last write stood on window row 4
    EXPECT_EQ(LASTYPOS, 4);
    WINCLS();
    ASSERT_EQ(SCRL.LINES, 5);
    for (int k = 1; k <= 5; ++k) EXPECT_EQ(stored(k), numbered(k)) << k;

    // From the cursor row down, never the window's last row.
    for (int r = 0; r < 25; ++r) vt::put_text(r, 0, numbered(100 + r));
    WINGOTOXY(5, 20);
    WINCLRTOENDOFSCRN();
    EXPECT_EQ(LASTYPOS, 24);  // the last clear ran to the end of the window's last row
    ASSERT_EQ(SCRL.LINES, 5 + 3);
    EXPECT_EQ(stored(6), numbered(121));
    EXPECT_EQ(stored(8), numbered(123));
}

TEST(ScrollStore, InitResetsTheRecordWithoutFreeing) {
    vt::boot();
    u16 seg = MAKSCRLBAKBUF(4);
    ASSERT_NE(seg, 0);
    INITSCRLBAK();
    EXPECT_EQ(SCRL.SEG, 0);
    EXPECT_EQ(SCRL.MADE, 0);
    // The block stays allocated: a new one lies elsewhere.
    u16 again = MAKSCRLBAKBUF(4);
    EXPECT_NE(again, 0);
    EXPECT_NE(again, seg);
}

TEST(ScrollStore, NothingWrittenOutsideTheBlock) {
    vt::boot();
    ASSERT_NE(MAKSCRLBAKBUF(2), 0);
    const u16 seg = SCRL.SEG;
    const u16 paras = block_paragraphs(seg);
    // The paragraph after the block holds the next memory control block.
    std::string after;
    for (int i = 0; i < 16; ++i) after += char(pc::rb(u16(seg + paras), u16(i)));
    const u8 before_mcb = pc::rb(u16(seg - 1), 0);
    for (int k = 1; k <= 500; ++k) {
        vt::put_text(0, 0, numbered(k));
        PUSHLINEONSCRLBAKBUF(0);
    }
    std::string now;
    for (int i = 0; i < 16; ++i) now += char(pc::rb(u16(seg + paras), u16(i)));
    EXPECT_EQ(now, after);
    EXPECT_EQ(pc::rb(u16(seg - 1), 0), before_mcb);
    EXPECT_EQ(SCRL.LINES, 10);  // ceil((1728 - 1) / 160) - 1
}

}  // namespace
