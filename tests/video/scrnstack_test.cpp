/*
 * Checks the stack of saved screens: PUSHSCRN copies the page into a DOS memory block and POPSCRN
 * brings the newest copy back with its attribute and, on the real screen, its cursor. Each test
 * pushes, disturbs the screen state, pops and compares. Pushes and pops must balance, even when a
 * push is refused.
 */
#include <gtest/gtest.h>

#include <string>

#include "video/vidtest.h"

namespace {

// Paragraphs of the DOS block at seg, from its memory control block.
u16 block_paragraphs(u16 seg) {
    // A memory control block fills the paragraph just before its block and holds the size in
    // paragraphs at offset 3.
    return pc::rw(u16(seg - 1), 3);
}

void fill_screen(char base) {
    // Letters repeat after 20 rows, so neighbouring rows differ and a shifted copy would show.
    for (int r = 0; r < 25; ++r) vt::put_text(r, 0, std::string(80, char(base + r % 20)), 0x1E);
}

TEST(ScreenStack, PushCopiesThePageAndPopRestoresIt) {
    vt::boot();
    fill_screen('a');
    VIDEO.ATTR = 0x4E;
    WINGOTOXY(12, 7);
    pc::Far copy = PUSHSCRN();
    ASSERT_NE(copy.seg, 0) << "no DOS memory block";
    EXPECT_EQ(copy.off, 0);
    EXPECT_EQ(LASTPUSHSEG, copy.seg);
    EXPECT_EQ(SCRNSTACK.entries[0].bytes, 4000);
    // 25 rows of 80 two-byte cells take 4000 bytes; the block is 32 bytes larger, which makes 252
    // paragraphs.
    EXPECT_EQ(block_paragraphs(copy.seg), 4032 / 16);
    for (u32 i = 0; i < 4000; ++i) ASSERT_EQ(pc::rb(copy.seg, u16(i)), pc::rb(0xB800, u16(i)));

    WINCLS();
    VIDEO.ATTR = 0x07;
    POPSCRN();
    for (int r = 0; r < 25; ++r) EXPECT_EQ(vt::row(r), std::string(80, char('a' + r % 20)));
    EXPECT_EQ(vt::attr(24, 79), 0x1E);
    EXPECT_EQ(VIDEO.XPOS, 12);
    EXPECT_EQ(VIDEO.YPOS, 7);
    EXPECT_EQ(VIDEO.ATTR, 0x4E);
    EXPECT_EQ(vt::hw_cursor().row, 7);
    EXPECT_EQ(vt::hw_cursor().col, 12);
    EXPECT_EQ(LASTPUSHSEG, 0);
    EXPECT_EQ(SCRNSTACK.count, 0);
}

TEST(ScreenStack, FullStackCountsRefusedPushesAndTheirPops) {
    vt::boot();
    // The stack holds 29 screens. A different letter in the corner of each shows which copy a pop
    // brings back.
    for (int i = 0; i < 29; ++i) {
        vt::put_text(0, 0, std::string(1, char('A' + i)));
        ASSERT_NE(PUSHSCRN().seg, 0) << i;
    }
    vt::put_text(0, 0, "!");
    pc::Far refused = PUSHSCRN();
    EXPECT_EQ(refused.seg, 0);
    EXPECT_EQ(SCRNSTACK.count, 29);
    EXPECT_EQ(SCRNSTACK.overflow, 1);
    // While overflow is above zero a pop only counts it down, so callers that ignore a refusal
    // stay paired with their own screens.
    POPSCRN();  // matches the refused push
    EXPECT_EQ(vt::ch(0, 0), '!');
    EXPECT_EQ(SCRNSTACK.overflow, 0);
    POPSCRN();
    EXPECT_EQ(vt::ch(0, 0), 'A' + 28);
    EXPECT_EQ(SCRNSTACK.count, 28);
    while (SCRNSTACK.count) POPSCRN();
    EXPECT_EQ(vt::ch(0, 0), 'A');
    POPSCRN();  // an empty stack: nothing
    EXPECT_EQ(vt::ch(0, 0), 'A');
}

TEST(ScreenStack, VirtualScreenPopLeavesTheCursor) {
    vt::boot();
    const u16 image = 0x5000;
    for (u32 i = 0; i < 4000; i += 2) pc::ww(image, u16(i), 0x0720);
    VIDEO.VIRTUAL = 1;
    // With VIRTUAL set, writes, pushes and pops work on this segment, and video memory at B800h
    // stays blank.
    VIDEO.VIRTSEG = image;
    WRTSTR("virtual");
    VIDEO.ATTR = 0x2F;
    WINGOTOXY(3, 3);
    ASSERT_NE(PUSHSCRN().seg, 0);
    WINCLS();
    WINGOTOXY(40, 20);
    VIDEO.ATTR = 0x07;
    POPSCRN();
    EXPECT_EQ(pc::rb(image, 0), 'v');
    EXPECT_EQ(pc::rb(0xB800, 0), ' ');
    EXPECT_EQ(VIDEO.ATTR, 0x2F);
    EXPECT_EQ(VIDEO.XPOS, 40);
    EXPECT_EQ(VIDEO.YPOS, 20);
    EXPECT_EQ(vt::hw_cursor().row, 20);
}

TEST(ScreenStack, WindowCursorComesBackRelativeToTheWindow) {
    vt::boot();
    WINDOW_(1, 4, 10, 20, 70);
    WINGOTOXY(3, 2);
    ASSERT_NE(PUSHSCRN().seg, 0);
    WINGOTOXY(30, 9);
    POPSCRN();
    EXPECT_EQ(VIDEO.XPOS, 3);
    EXPECT_EQ(VIDEO.YPOS, 2);
    // Window row 2 plus top 4 is screen row 6, and column 3 plus left edge 10 is column 13.
    EXPECT_EQ(vt::hw_cursor().row, 6);
    EXPECT_EQ(vt::hw_cursor().col, 13);
}

TEST(ScreenStack, PopAfterTheScreenShrankStaysInsideThePage) {
    pc::init();
    vt::set_screen(50, 80);
    WININIT();
    for (int r = 0; r < 50; ++r) vt::put_text(r, 0, std::string(80, 'Z'));
    ASSERT_NE(PUSHSCRN().seg, 0);
    EXPECT_EQ(SCRNSTACK.entries[0].bytes, 8000);
    vt::set_screen(25, 80);
    // A marker in the first word past the 25-row page: restoring all 8000 saved bytes would
    // overwrite it.
    pc::ww(0xB800, 4000, 0xCAFE);
    POPSCRN();
    EXPECT_EQ(vt::row(24), std::string(80, 'Z'));
    EXPECT_EQ(pc::rw(0xB800, 4000), 0xCAFE);
}

TEST(ScreenStack, AScreenTooLargeForABlockIsNotSaved) {
    pc::init();
    vt::set_screen(200, 255);  // 102,000 bytes
    WININIT();
    // The image exceeds the 65,536 bytes one segment can address, so the push returns segment 0
    // and adds no entry.
    EXPECT_EQ(PUSHSCRN().seg, 0);
    EXPECT_EQ(LASTPUSHSEG, 0);
    EXPECT_EQ(SCRNSTACK.count, 0);
}

}  // namespace
