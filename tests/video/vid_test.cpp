/*
 * Checks how the VIDEO record is filled from the virtual PC's BIOS data area, and how the cursor,
 * row-count and save/restore calls act on that machine. A typical test starts with pc::init, puts
 * values in the data area or presets globals, calls a library routine, then reads the record or
 * the BIOS cursor. GET_VINFO links the two sides: a change in the data area shows in VIDEO once it
 * has run. The record, DVFLAG and the settings are globals of the process, so a value preset in
 * one test can outlive it.
 */
#include <gtest/gtest.h>

#include "pc/settings.h"
#include "video/vidtest.h"

namespace {

namespace bda = pc::bios::bda;

// Nothing is initialised first, so these are the static load values. They hold only while no
// earlier code in the process has changed the record; VSEG is still 0 because GET_VINFO has not
// chosen a segment yet.
TEST(VideoRecord, LoadValues) {
    EXPECT_EQ(VIDEO.XPOS, 0);
    EXPECT_EQ(VIDEO.YPOS, 0);
    EXPECT_EQ(VIDEO.ATTR, 0x07);
    EXPECT_EQ(VIDEO.COLS, 80);
    EXPECT_EQ(VIDEO.REGENSIZE, 0x1000);
    EXPECT_EQ(VIDEO.ROWS, 25);
    EXPECT_EQ(VIDEO.OPTIONS, 0x000F);
    EXPECT_EQ(VIDEO.VSEG, 0);
    EXPECT_EQ(SAVELASTYPOS, 1);
    EXPECT_EQ(DVFLAG, 0);
    // The fields lie in the documented order.
    EXPECT_LT(offsetof(VIDEO_REC, XPOS), offsetof(VIDEO_REC, YPOS));
    EXPECT_LT(offsetof(VIDEO_REC, COLS), offsetof(VIDEO_REC, REGENSIZE));
    EXPECT_LT(offsetof(VIDEO_REC, VSEG), offsetof(VIDEO_REC, OPTIONS));
    EXPECT_LT(offsetof(VIDEO_REC, VIRTUAL), offsetof(VIDEO_REC, VIRTSEG));
}

TEST(VideoRecord, ReadsTheDataArea) {
    pc::init();
    pc::wb(pc::BDA_SEG, bda::MODE, 3);
    pc::ww(pc::BDA_SEG, bda::COLS, 132);
    pc::ww(pc::BDA_SEG, bda::PAGE_LEN, 0x2345);
    pc::ww(pc::BDA_SEG, bda::PAGE_START, 0x1000);
    // The data area holds the number of the last row, so 42 stands for 43 rows.
    pc::wb(pc::BDA_SEG, bda::ROWS_MINUS1, 42);
    pc::wb(pc::BDA_SEG, bda::ACTIVE_PAGE, 1);
    pc::ww(pc::BDA_SEG, bda::CRT_PORT, 0x3D4);
    pc::wb(pc::BDA_SEG, bda::CRT_MODE, 0x29);
    // CRTMODE joins two bytes: the mode byte 29h is the low half and the palette byte 30h the high
    // half, giving 3029h.
    pc::wb(pc::BDA_SEG, bda::CRT_PALETTE, 0x30);
    VIDEO.XPOS = 7;
    VIDEO.ATTR = 0x1E;
    GET_VINFO();
    EXPECT_EQ(VIDEO.MODE, 3);
    EXPECT_EQ(VIDEO.COLS, 132);
    EXPECT_EQ(VIDEO.REGENSIZE, 0x2345);
    EXPECT_EQ(VIDEO.PAGEOFS, 0x1000);
    EXPECT_EQ(VIDEO.ROWS, 43);
    EXPECT_EQ(VIDEO.PAGE, 1);
    EXPECT_EQ(VIDEO.CRTPORT, 0x3D4);
    EXPECT_EQ(VIDEO.CRTMODE, 0x3029);
    EXPECT_EQ(VIDEO.VSEG, 0xB800);
    // The library's own fields survive.
    EXPECT_EQ(VIDEO.XPOS, 7);
    EXPECT_EQ(VIDEO.ATTR, 0x1E);
}

TEST(VideoRecord, SegmentAndGeometryFallbacks) {
    struct Case {
        u8 mode;
        u16 colword;
        u8 rowbyte;
        u16 vseg;
        u8 cols, rows;
    } cases[] = {
        {7, 80, 24, 0xB000, 80, 25},     {3, 80, 24, 0xB800, 80, 25}, {2, 80, 24, 0xB800, 80, 25},
        {0x13, 40, 24, 0xB800, 40, 25},   // a graphics mode still gives B800h
        {3, 0x0100, 24, 0xB800, 80, 25},  // low byte 0 reads as 80 columns
        {7, 0x0100, 0, 0xB000, 80, 25},   // a row byte of 0 reads as 25 rows
        {3, 80, 49, 0xB800, 80, 50},
    };
    // One machine serves the whole table, because each case rewrites the mode, the column word and
    // the row byte before GET_VINFO.
    pc::init();
    for (const Case& c : cases) {
        pc::wb(pc::BDA_SEG, bda::MODE, c.mode);
        pc::ww(pc::BDA_SEG, bda::COLS, c.colword);
        pc::wb(pc::BDA_SEG, bda::ROWS_MINUS1, c.rowbyte);
        GET_VINFO();
        EXPECT_EQ(VIDEO.VSEG, c.vseg) << int(c.mode);
        EXPECT_EQ(VIDEO.COLS, c.cols) << c.colword;
        EXPECT_EQ(VIDEO.ROWS, c.rows) << int(c.rowbyte);
    }
}

TEST(VideoRecord, VirtualScreenThenDesqviewWins) {
    pc::init();
    pc::wb(pc::BDA_SEG, bda::MODE, 7);
    pc::ww(pc::BDA_SEG, bda::PAGE_START, 0x0100);
    VIDEO.VIRTUAL = 2;
    VIDEO.VIRTSEG = 0x5000;
    // The virtual screen replaces the segment B000h that mode 7 would give, but the page offset
    // still comes from the data area.
    GET_VINFO();
    EXPECT_EQ(VIDEO.VSEG, 0x5000);
    EXPECT_EQ(VIDEO.PAGEOFS, 0x0100);
    DVFLAG = 'Y';
    DVSEG = 0x6000;
    DVOFS = 0x0020;
    // VIRTUAL is still set here, so this shows the precedence: the DESQview buffer supplies both
    // the segment and the offset.
    GET_VINFO();
    EXPECT_EQ(VIDEO.VSEG, 0x6000);
    EXPECT_EQ(VIDEO.PAGEOFS, 0x0020);
}

TEST(VideoRecord, InitvidClearsTheStackAndMissesAnAbsentDesqview) {
    pc::init();
    SCRNSTACK.count = 5;
    SCRNSTACK.overflow = 2;
    LASTPUSHSEG = 0x1234;
    DVFLAG = 'Y';
    // The preset 'Y' must not survive: with no DESQview found, INITVID puts DVFLAG back to 0, and
    // GET_VINFO then falls back to the segment of the mode.
    INITVID();
    EXPECT_EQ(SCRNSTACK.count, 0);
    EXPECT_EQ(SCRNSTACK.overflow, 0);
    EXPECT_EQ(LASTPUSHSEG, 0);
    EXPECT_EQ(DVFLAG, 0);
    GET_VINFO();
    EXPECT_EQ(VIDEO.VSEG, 0xB800);
}

TEST(VideoRecord, InitvidTakesDesqviewsShadowBuffer) {
    pc::settings().desqview = true;
    pc::init();
    INITVID();
    ASSERT_EQ(DVFLAG, 'Y');
    EXPECT_NE(DVSEG, 0xB800);
    GET_VINFO();
    EXPECT_EQ(VIDEO.VSEG, DVSEG);
    EXPECT_EQ(VIDEO.PAGEOFS, DVOFS);
    // A second start-up (WININIT runs INITVID again) still finds it, and text goes to the
    // shadow buffer, not to video memory.
    vt::set_screen(25, 80);
    WININIT();
    EXPECT_EQ(DVFLAG, 'Y');
    WRTSTR("DV");
    EXPECT_EQ(pc::rb(DVSEG, DVOFS), 'D');
    EXPECT_NE(pc::rb(0xB800, 0), 'D');
}

TEST(Cursor, BgetxyKeepsTheHighBytes) {
    pc::init();
    GET_VINFO();
    pc::bios::set_cursor(0, 5, 10);
    VIDEO.XPOS = 0x1203;
    VIDEO.YPOS = 0x3404;
    // BGETXY replaces just the low bytes: row 5 turns 3404h into 3405h, and column 10 (0Ah) turns
    // 1203h into 120Ah.
    BGETXY();
    EXPECT_EQ(VIDEO.YPOS, 0x3405);
    EXPECT_EQ(VIDEO.XPOS, 0x120A);
}

TEST(Cursor, BgotoxyAndBhidecursor) {
    pc::init();
    pc::wb(pc::BDA_SEG, bda::ACTIVE_PAGE, 2);
    VIDEO.XPOS = 0x0133;  // only the low bytes count
    VIDEO.YPOS = 0x0207;
    // The test makes no GET_VINFO call after selecting page 2, so BGOTOXY has to find the active
    // page without that help.
    BGOTOXY();
    pc::bios::Cursor c = pc::bios::get_cursor(2);
    EXPECT_EQ(c.row, 7);
    EXPECT_EQ(c.col, 0x33);
    BHIDECURSOR();
    c = pc::bios::get_cursor(2);
    // Row 26 lies below the last row of a 25-row screen (row 24), which is what makes the cursor
    // invisible.
    EXPECT_EQ(c.row, 26);
    EXPECT_EQ(c.col, 0);
}

// Reads the row count again from the data area, so that a test sees what the machine has now and
// not what the record held before.
u8 rows_now() {
    GET_VINFO();
    return VIDEO.ROWS;
}

TEST(VgaRows, SetvrowsChoosesTheRowCount) {
    pc::init();
    struct Case {
        u16 ask;
        u8 rows;
    } cases[] = {{43, 43}, {50, 50}, {28, 28}, {25, 25}};
    // The list ends with 25 so that going back from a larger count is covered too.
    for (const Case& c : cases) {
        SETVROWS(c.ask);
        EXPECT_EQ(rows_now(), c.rows) << c.ask;
        EXPECT_EQ(VIDEO.MODE, 3);
    }
}

TEST(VgaRows, OtherCountsChangeNothing) {
    pc::init();
    SETVROWS(43);
    // put_text and row find their cells through VSEG, PAGEOFS and COLS, so the record must be
    // current first. The text then shows that the refused count of 30 did not clear the page.
    GET_VINFO();
    vt::put_text(0, 0, "KEEP");
    SETVROWS(30);
    EXPECT_EQ(rows_now(), 43);
    EXPECT_EQ(vt::row(0), "KEEP");
}

TEST(VgaRows, RestoreAfterSaveGivesColourTextMode) {
    pc::settings().mono = true;
    pc::init();
    SAVEVIDEO();
    EXPECT_EQ(SAVEDMODE, 7);
    EXPECT_EQ(SAVEDROWS, 25);
    // The saved mode is 7, yet the restore leads to colour text mode 3 with segment B800h; the row
    // count is what carries over.
    RESTOREVIDEO();
    GET_VINFO();
    EXPECT_EQ(VIDEO.MODE, 3);
    EXPECT_EQ(VIDEO.VSEG, 0xB800);
    EXPECT_EQ(VIDEO.ROWS, 25);

    SETVROWS(50);
    SAVEVIDEO();
    EXPECT_EQ(SAVEDROWS, 50);
    // Moves the machine away from the saved 50 rows, so the last check can pass only if
    // RESTOREVIDEO really sets them again.
    VGA_25_LINES();
    RESTOREVIDEO();
    EXPECT_EQ(rows_now(), 50);
}

}  // namespace
