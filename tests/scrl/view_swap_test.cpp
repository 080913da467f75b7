// SCRL swap: the stored rows out to extended memory and back.
#include <gtest/gtest.h>

#include <vector>

#include "lib/dos/dos.h"
#include "lib/mem/mem.h"
#include "lib/scrl/scrl.h"
#include "lib/video/video.h"
#include "pc/machine.h"
#include "pc/memory.h"
#include "pc/settings.h"

namespace {

// A buffer of 16 KB on an 80x25 screen with `rows` distinct rows stored.
void make_rows(int rows) {
    // The window and video record are set up before the buffer is made, and each pass then
    // rewrites screen row 0 and pushes it, so the rows are stored in the order k = 1 to `rows`.
    WININIT();
    GET_VINFO();
    ASSERT_NE(MAKSCRLBAKBUF(16), 0);
    for (int k = 1; k <= rows; k++) {
        // The row number k is the attribute byte and also shifts the characters: row 1 begins with
        // (31 % 94) + 33 = 64, '@'. A lost or misplaced row therefore shows up in a byte
        // comparison.
        for (int c = 0; c < 80; c++)
            pc::ww(VIDEO.VSEG, u16(VIDEO.PAGEOFS + c * 2),
                   u16(((k * 31 + c) % 94 + 33) | (k << 8)));
        PUSHLINEONSCRLBAKBUF(0);
    }
    ASSERT_EQ(SCRL.LINES, rows);
}

// Copies the whole block, not just the used rows. SCRL.SEG must be nonzero, so call it before a
// swap out or after a successful swap in.
std::vector<u8> rows_in_block() {
    std::vector<u8> v(SCRL.SIZE);
    pc::mem_read(SCRL.SEG, 0, v.data(), SCRL.SIZE);
    return v;
}

// An extended memory block of `kb` for the swap.
void with_xms(u16 kb) {
    pc::init();
    MEM_INIT();
    ASSERT_NE(MEM_ALLOC_EMB(kb), nullptr);
}

TEST(ScrlSwap, RowsComeBackUnchanged) {
    // The second offset, 65538, lies past 64 KB, so an offset cut to 16 bits would fail. 65538 +
    // 16384 bytes still fits in the 128 KB block.
    for (u32 xms_offset : {0u, 0x10002u}) {
        SCOPED_TRACE(xms_offset);
        with_xms(128);
        make_rows(40);
        SCRLXMSOFS = xms_offset;
        SCRL.ENABLED = 1;
        const std::vector<u8> before = rows_in_block();
        const SCRL_REC record = SCRL;
        const u16 seg = SCRL.SEG;

        SWAPSCRLBAKTOXMS();
        EXPECT_EQ(SCRLSWAPPED, 1);
        EXPECT_EQ(SCRL.SEG, 0);
        EXPECT_EQ(SCRL.ENABLED, 0);
        EXPECT_EQ(SCRL.MADE, 0);
        EXPECT_EQ(SCRL.LINES, 40);
        // The DOS block was given back; what comes back in must come from extended memory.
        const u16 again = FALLOC(16384);
        EXPECT_EQ(again, seg);
        // Overwrites the freed block so that rows left behind in DOS memory cannot pass for
        // restored ones.
        pc::mem_fill(again, 0, 0xEE, 16384);
        DEALLOC(again);

        SWAPXMSTOSCRLBAK();
        ASSERT_NE(SCRL.SEG, 0);
        EXPECT_EQ(SCRL.ENABLED, 1);
        EXPECT_EQ(SCRL.MADE, 1);
        // The flag stays 1 after the rows return; SCRL.SEG tells whether they are in DOS memory.
        EXPECT_EQ(SCRLSWAPPED, 1);
        EXPECT_EQ(rows_in_block(), before);
        EXPECT_EQ(SCRL.LINES, record.LINES);
        EXPECT_EQ(SCRL.WRITEOFS, record.WRITEOFS);
        EXPECT_EQ(SCRL.LINEEND[40], record.LINEEND[40]);
        CLOSESCRLBAKBUF();
    }
}

TEST(ScrlSwap, FailedSwapOutKeepsTheBuffer) {
    // The size must be set before pc::init() builds the machine.
    pc::settings().xms_kb = 0;
    pc::init();
    MEM_INIT();
    make_rows(5);
    const u16 seg = SCRL.SEG;
    SWAPSCRLBAKTOXMS();
    EXPECT_EQ(SCRLSWAPPED, 0);
    EXPECT_EQ(SCRL.SEG, seg);
    EXPECT_EQ(SCRL.MADE, 1);
    SWAPXMSTOSCRLBAK();  // not swapped: nothing
    EXPECT_EQ(SCRL.SEG, seg);
}

TEST(ScrlSwap, SecondSwapOutKeepsTheCopy) {
    with_xms(64);
    make_rows(12);
    const std::vector<u8> before = rows_in_block();
    SWAPSCRLBAKTOXMS();
    SWAPSCRLBAKTOXMS();  // no buffer in DOS memory now
    EXPECT_EQ(SCRLSWAPPED, 1);
    SWAPXMSTOSCRLBAK();
    EXPECT_EQ(rows_in_block(), before);
}

TEST(ScrlSwap, SecondSwapInLeavesTheBufferAlone) {
    with_xms(64);
    make_rows(12);
    SWAPSCRLBAKTOXMS();
    SWAPXMSTOSCRLBAK();
    const u16 seg = SCRL.SEG;
    // Row attributes here end at 12, so 0x4142 cannot be a stored cell and a second copy in would
    // overwrite it visibly.
    pc::ww(seg, 0, 0x4142);  // changed since it came back
    SWAPXMSTOSCRLBAK();
    EXPECT_EQ(SCRL.SEG, seg);
    EXPECT_EQ(pc::rw(seg, 0), 0x4142);
}

TEST(ScrlSwap, SwapInRetriesAfterAFailedAllocation) {
    with_xms(64);
    make_rows(25);
    const std::vector<u8> before = rows_in_block();
    SWAPSCRLBAKTOXMS();
    ASSERT_EQ(SCRLSWAPPED, 1);
    // Take all of DOS memory.
    std::vector<u16> taken;
    // A size is asked for until it fails, then halved, down to 16 bytes, so no gap of 16 KB is
    // left for the swap in.
    for (u16 bytes = 0xFFF0; bytes >= 16;) {
        if (u16 seg = FALLOC(bytes))
            taken.push_back(seg);
        else
            bytes = u16(bytes / 2);
    }
    SWAPXMSTOSCRLBAK();
    EXPECT_EQ(SCRL.SEG, 0);
    EXPECT_EQ(SCRL.ENABLED, 0);
    EXPECT_EQ(SCRL.MADE, 0);
    EXPECT_EQ(SCRLSWAPPED, 1);
    // With the memory given back, the same call succeeds, because the failed one left both the
    // flag and the copy as they were.
    for (u16 seg : taken) DEALLOC(seg);
    SWAPXMSTOSCRLBAK();
    ASSERT_NE(SCRL.SEG, 0);
    EXPECT_EQ(rows_in_block(), before);
}

}  // namespace
