// BIOS video services against the data area and video memory.
#include <gtest/gtest.h>

#include "pc/bios.h"
#include "pc/bios/video.h"
#include "pc/cpu.h"
#include "pc/desqview.h"
#include "pc/devices.h"
#include "pc/dos/con.h"
#include "pc/machine.h"
#include "pc/memory.h"
#include "pc/settings.h"

namespace {

using namespace pc;
namespace bda = pc::bios::bda;

u16 cell(u16 seg, int row, int col, int cols = 80) {
    return rw(seg, u16((row * cols + col) * 2));
}
u16 cursor(u8 page = 0) {
    return rw(BDA_SEG, u16(bda::CURSOR_POS + 2 * page));
}

Regs int10(u16 ax, u16 bx = 0, u16 cx = 0, u16 dx = 0) {
    Regs r;
    r.ax = ax;
    r.bx = bx;
    r.cx = cx;
    r.dx = dx;
    intr(0x10, r);
    return r;
}

void put_text(u16 seg, int row, int col, const char* s, u8 attr = 0x07) {
    for (int i = 0; s[i]; i++) ww(seg, u16((row * 80 + col + i) * 2), u16(u8(s[i]) | (attr << 8)));
}

class Video : public ::testing::Test {
  protected:
    void SetUp() override {
        pc::settings() = pc::Settings{};
        init();
    }
};

struct ModeCase {
    u8 mode;
    u16 seg, crt;
    u16 equipment_bits;
};

TEST_F(Video, ModeSetFillsDataAreaClearsPageAndHomesCursor) {
    for (ModeCase m : {ModeCase{3, COLOR_SEG, 0x3D4, 0x20}, ModeCase{7, MONO_SEG, 0x3B4, 0x30}}) {
        SCOPED_TRACE(int(m.mode));
        mem_fill(m.seg, 0, 0x41, 0x8000);
        bios::set_cursor(0, 10, 20);
        bios::set_cursor(3, 1, 2);
        int10(m.mode);  // AH=00h
        EXPECT_EQ(rb(BDA_SEG, bda::MODE), m.mode);
        EXPECT_EQ(rw(BDA_SEG, bda::COLS), 80);
        EXPECT_EQ(rw(BDA_SEG, bda::PAGE_LEN), 0x1000);
        EXPECT_EQ(rw(BDA_SEG, bda::PAGE_START), 0);
        EXPECT_EQ(rb(BDA_SEG, bda::ACTIVE_PAGE), 0);
        EXPECT_EQ(rw(BDA_SEG, bda::CRT_PORT), m.crt);
        EXPECT_EQ(rb(BDA_SEG, bda::ROWS_MINUS1), 24);
        EXPECT_EQ(rw(BDA_SEG, bda::CHAR_HEIGHT), 16);
        EXPECT_EQ(rw(BDA_SEG, bda::EQUIPMENT) & 0x30, m.equipment_bits);
        EXPECT_EQ(cursor(0), 0);
        EXPECT_EQ(cursor(3), 0);
        // Every page of the mode's memory is blank.
        EXPECT_EQ(cell(m.seg, 0, 0), 0x0720);
        EXPECT_EQ(rw(m.seg, 0x7FFE), 0x0720);
        bios::ModeInfo mi = bios::get_mode();
        EXPECT_EQ(mi.mode, m.mode);
        EXPECT_EQ(mi.cols, 80);
        Regs r = int10(0x0F00);
        EXPECT_EQ(r.ax, u16(0x5000 | m.mode));
        EXPECT_EQ(r.bh(), 0);
    }
}

// The clear covers the mode's whole window of text memory, word by word, and nothing past
// it; with the DESQview buffer in use the buffer is cleared as well.
TEST_F(Video, ModeSetClearsTheWholeWindowAndNoMore) {
    auto window_blank = [](u16 seg, u16 off) {
        for (u32 i = 0; i < 0x8000; i += 2)
            if (rw(seg, u16(off + i)) != 0x0720) return false;
        return true;
    };
    for (ModeCase m : {ModeCase{3, COLOR_SEG, 0x3D4, 0x20}, ModeCase{7, MONO_SEG, 0x3B4, 0x30}}) {
        SCOPED_TRACE(int(m.mode));
        mem_fill(m.seg, 0, 0x41, 0x8000);
        ww(u16(m.seg + 0x800), 0, 0x1234);  // the word past the window
        ww(u16(m.seg - 1), 0xE, 0x5678);    // the word before it
        int10(m.mode);
        EXPECT_TRUE(window_blank(m.seg, 0));
        EXPECT_EQ(rw(u16(m.seg + 0x800), 0), 0x1234);
        EXPECT_EQ(rw(u16(m.seg - 1), 0xE), 0x5678);
    }
    pc::settings().desqview = true;
    init();
    Regs r;
    r.ax = 0xFE00;
    r.es = COLOR_SEG;
    r.di = 0;
    intr(0x10, r);
    ASSERT_TRUE(desqview::in_use());
    mem_fill(r.es, r.di, 0x42, 0x8000);
    int10(3);
    EXPECT_TRUE(window_blank(r.es, r.di));
    EXPECT_TRUE(window_blank(COLOR_SEG, 0));
}

TEST_F(Video, ModeSetVariants) {
    put_text(COLOR_SEG, 0, 0, "KEEP");
    bios::set_mode(0x83);  // bit 7: memory kept
    EXPECT_EQ(cell(COLOR_SEG, 0, 0), 0x074B);
    bios::set_mode(0x01);
    EXPECT_EQ(rw(BDA_SEG, bda::COLS), 40);
    EXPECT_EQ(rw(BDA_SEG, bda::PAGE_LEN), 0x0800);
    // A graphics mode is not provided: nothing changes.
    bios::set_mode(0x03);
    put_text(COLOR_SEG, 0, 0, "X");
    bios::set_mode(0x13);
    EXPECT_EQ(rb(BDA_SEG, bda::MODE), 3);
    EXPECT_EQ(cell(COLOR_SEG, 0, 0), 0x0758);
}

TEST_F(Video, InitFollowsSettings) {
    pc::settings().mono = true;
    pc::settings().rows = 43;
    init();
    EXPECT_EQ(rb(BDA_SEG, bda::MODE), 7);
    EXPECT_EQ(rw(BDA_SEG, bda::CRT_PORT), 0x3B4);
    EXPECT_EQ(rb(BDA_SEG, bda::ROWS_MINUS1), 42);
    EXPECT_EQ(rw(MONO_SEG, 0), 0x0720);
    bios::Screen s = bios::screen();
    EXPECT_EQ(s.seg, MONO_SEG);
    EXPECT_EQ(s.rows, 43);
    EXPECT_TRUE(s.mono);
}

struct RowsCase {
    u8 scan;  // AL of 12h/BL=30h
    u8 font;  // AL of 11h, 0 for none
    int rows;
    u16 height;
};

TEST_F(Video, ScanLinesModeSetAndFontGiveRowCount) {
    const RowsCase cases[] = {
        {2, 0x00, 25, 16}, {2, 0x11, 28, 14}, {1, 0x12, 43, 8},  {2, 0x12, 50, 8},
        {1, 0x00, 25, 14}, {0, 0x00, 25, 8},  {2, 0x14, 25, 16}, {1, 0x11, 25, 14},
    };
    for (const RowsCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "scan " << int(c.scan) << " font " << int(c.font));
        Regs r = int10(u16(0x1200 | c.scan), 0x30);
        EXPECT_EQ(r.al(), 0x12);  // supported
        int10(0x0003);
        if (c.font) int10(u16(0x1100 | c.font), 0x00);
        EXPECT_EQ(rb(BDA_SEG, bda::ROWS_MINUS1), c.rows - 1);
        EXPECT_EQ(rw(BDA_SEG, bda::CHAR_HEIGHT), c.height);
        r = int10(0x1130, 0x0000, 0, 0);
        EXPECT_EQ(r.dl(), c.rows - 1);
        EXPECT_EQ(r.cx, c.height);
        bios::FontInfo fi = bios::font_info(0);
        EXPECT_EQ(fi.dl, c.rows - 1);
        EXPECT_EQ(fi.cx, c.height);
    }
}

TEST_F(Video, RowSettingsAtInit) {
    for (int rows : {25, 28, 43, 50}) {
        pc::settings().rows = rows;
        init();
        EXPECT_EQ(rb(BDA_SEG, bda::ROWS_MINUS1) + 1, rows);
        EXPECT_EQ(bios::screen().rows, rows);
        EXPECT_EQ(rb(BDA_SEG, bda::MODE), 3);
    }
}

// The cursor sits on the font's lower lines: in mode 7 lines 11 and 12 of the 14-line
// font, and lines 6 and 7 of the 8-line one (43 and 50 rows), as in the colour modes.
TEST_F(Video, CursorShapeFollowsTheFontHeight) {
    struct Case {
        bool mono;
        int rows;
        u16 shape;
    };
    const Case cases[] = {
        {false, 25, 0x0607}, {false, 28, 0x0607}, {false, 43, 0x0607}, {false, 50, 0x0607},
        {true, 25, 0x0B0C},  {true, 28, 0x0B0C},  {true, 43, 0x0607},  {true, 50, 0x0607},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.mono ? "mono " : "colour ") << c.rows << " rows");
        pc::settings().mono = c.mono;
        pc::settings().rows = c.rows;
        init();
        EXPECT_EQ(rb(BDA_SEG, bda::ROWS_MINUS1) + 1, c.rows);
        EXPECT_EQ(rw(BDA_SEG, bda::CURSOR_SHAPE), c.shape);
        const bios::Cursor k = bios::get_cursor(0);
        EXPECT_EQ(k.start, c.shape >> 8);
        EXPECT_EQ(k.end, c.shape & 0xFF);
    }
    // A program's own row change in mode 7: the 8-line font and back to the 14-line one.
    pc::settings() = pc::Settings{};
    pc::settings().mono = true;
    init();
    int10(0x1201, 0x30);
    int10(0x0007);
    int10(0x1112, 0x00);
    EXPECT_EQ(rb(BDA_SEG, bda::ROWS_MINUS1), 42);
    EXPECT_EQ(rw(BDA_SEG, bda::CURSOR_SHAPE), 0x0607);
    int10(0x1111, 0x00);
    EXPECT_EQ(rb(BDA_SEG, bda::ROWS_MINUS1), 24);
    EXPECT_EQ(rw(BDA_SEG, bda::CURSOR_SHAPE), 0x0B0C);
}

TEST_F(Video, FontLoadsThatDoNotChangeTheScreen) {
    // Loading into another block, or the load-only functions, keep 25 rows.
    bios::load_font(0x12, 0x01);
    EXPECT_EQ(rb(BDA_SEG, bda::ROWS_MINUS1), 24);
    bios::load_font(0x02, 0x00);
    EXPECT_EQ(rb(BDA_SEG, bda::ROWS_MINUS1), 24);
    // The scan-line choice is for the next mode set only.
    bios::select_scanlines(1);
    EXPECT_EQ(rw(BDA_SEG, bda::CHAR_HEIGHT), 16);
    EXPECT_EQ(bios::scan_lines(), 350);
}

TEST_F(Video, CursorSetAndGet) {
    int10(0x0200, 0x0000, 0, 0x050A);  // page 0, row 5, column 10
    EXPECT_EQ(cursor(0), 0x050A);
    bios::set_cursor(2, 7, 1);
    EXPECT_EQ(cursor(2), 0x0701);
    Regs r = int10(0x0300, 0x0000);
    EXPECT_EQ(r.dh(), 5);
    EXPECT_EQ(r.dl(), 10);
    EXPECT_EQ(r.cx, 0x0607);
    bios::Cursor c = bios::get_cursor(2);
    EXPECT_EQ(c.row, 7);
    EXPECT_EQ(c.col, 1);
}

TEST_F(Video, TeletypeControlCharacters) {
    for (u8 ch : {'A', 'B', '\r', '\n', 'C'}) bios::teletype(ch, 0);
    EXPECT_EQ(cell(COLOR_SEG, 0, 0), 0x0741);
    EXPECT_EQ(cell(COLOR_SEG, 0, 1), 0x0742);
    EXPECT_EQ(cell(COLOR_SEG, 1, 0), 0x0743);
    EXPECT_EQ(cursor(), 0x0101);

    // BS moves back without erasing; at column 0 it does nothing.
    bios::teletype('\b', 0);
    EXPECT_EQ(cursor(), 0x0100);
    bios::teletype('\b', 0);
    EXPECT_EQ(cursor(), 0x0100);
    EXPECT_EQ(cell(COLOR_SEG, 1, 0), 0x0743);

    // BEL leaves the screen alone; the character keeps the cell's attribute.
    ww(COLOR_SEG, u16((1 * 80 + 0) * 2), 0x1E43);
    bios::teletype(0x07, 0);
    bios::teletype('D', 0);
    EXPECT_EQ(cell(COLOR_SEG, 1, 0), 0x1E44);
    EXPECT_EQ(cursor(), 0x0101);

    // ESC and the other control codes are shown as characters.
    bios::teletype(0x1B, 0);
    EXPECT_EQ(cell(COLOR_SEG, 1, 1), 0x071B);
}

TEST_F(Video, TeletypeWrapsAndScrollsAtTheBottom) {
    put_text(COLOR_SEG, 0, 0, "top");
    put_text(COLOR_SEG, 1, 0, "second");
    bios::set_cursor(0, 24, 79);
    ww(COLOR_SEG, u16((24 * 80 + 0) * 2), 0x1F20);
    bios::teletype('Z', 0);  // last cell: wraps, the screen scrolls
    EXPECT_EQ(cursor(), 0x1800);
    EXPECT_EQ(cell(COLOR_SEG, 0, 0), 0x0773);  // "second" moved up
    EXPECT_EQ(cell(COLOR_SEG, 23, 79), 0x075A);
    // The new bottom row takes the attribute of the cell under the cursor.
    EXPECT_EQ(cell(COLOR_SEG, 24, 0), 0x1F20);
    EXPECT_EQ(cell(COLOR_SEG, 24, 79), 0x1F20);

    // LF on the last row scrolls and keeps the column.
    bios::set_cursor(0, 24, 5);
    bios::teletype('\n', 0);
    EXPECT_EQ(cursor(), 0x1805);
    EXPECT_EQ(cell(COLOR_SEG, 22, 79), 0x075A);
    // Nothing below the page was touched.
    EXPECT_EQ(rw(COLOR_SEG, 80 * 25 * 2), 0x0720);
}

TEST_F(Video, TeletypeInTallScreenScrollsAtRow50) {
    pc::settings().rows = 50;
    init();
    bios::set_cursor(0, 49, 0);
    bios::teletype('\n', 0);
    EXPECT_EQ(cursor(), 0x3100);
    bios::set_cursor(0, 24, 0);
    bios::teletype('\n', 0);
    EXPECT_EQ(cursor(), 0x1900);
}

TEST_F(Video, TeletypeWithCursorOffScreenStaysInsideThePage) {
    bios::set_cursor(0, 26, 0);  // hidden below the screen
    ww(COLOR_SEG, u16(26 * 80 * 2), 0x1234);
    bios::teletype('Q', 0);
    EXPECT_EQ(rw(COLOR_SEG, u16(26 * 80 * 2)), 0x1234);
    EXPECT_EQ(cell(COLOR_SEG, 24, 0), 0x0751);
    bios::set_cursor(0, 3, 200);
    bios::teletype('R', 0);
    EXPECT_EQ(cell(COLOR_SEG, 3, 79), 0x0752);
}

TEST_F(Video, TeletypeOnAnotherPageAndFastConsoleOutput) {
    bios::teletype('P', 1);
    EXPECT_EQ(rw(COLOR_SEG, 0x1000), 0x0750);
    EXPECT_EQ(cursor(1), 0x0001);
    EXPECT_EQ(cursor(0), 0x0000);
    // int 29h writes on the active page.
    bios::set_page(1);
    EXPECT_EQ(rw(BDA_SEG, bda::PAGE_START), 0x1000);
    Regs r;
    r.ax = 'q';
    intr(0x29, r);
    EXPECT_EQ(rw(COLOR_SEG, 0x1002), 0x0771);
    EXPECT_EQ(bios::screen().off, 0x1000);
}

TEST_F(Video, BorderIsRemembered) {
    int10(0x1001, 0x0400);
    EXPECT_EQ(bios::border(), 4);
    bios::set_mode(3);
    EXPECT_EQ(bios::border(), 0);
}

TEST_F(Video, CrtStatusToggles) {
    for (u16 port : {u16(0x3DA), u16(0x3BA)}) {
        u8 a = inb(port), b = inb(port);
        EXPECT_NE(a & 1, b & 1);
        // The retrace wait of the cell writer ends.
        int guard = 0;
        while ((inb(port) & 1) && guard < 10) guard++;
        while (!(inb(port) & 1) && guard < 10) guard++;
        EXPECT_LT(guard, 10);
    }
}

TEST_F(Video, DesqviewAbsentByDefault) {
    EXPECT_FALSE(desqview::present());
    EXPECT_EQ(desqview::presence_answer(0x4445, 0x5351), 0xFF);
    Regs r;
    r.ax = 0xFE00;
    r.es = 0xB800;
    r.di = 0x0000;
    intr(0x10, r);
    EXPECT_EQ(r.es, 0xB800);
    EXPECT_EQ(r.di, 0);
    EXPECT_FALSE(desqview::in_use());
}

TEST_F(Video, DesqviewShadowBuffer) {
    pc::settings().desqview = true;
    init();
    EXPECT_TRUE(desqview::present());
    EXPECT_NE(desqview::presence_answer(0x4445, 0x5351), 0xFF);
    EXPECT_EQ(desqview::presence_answer(0x1234, 0x5351), 0xFF);  // an ordinary set-date call
    put_text(COLOR_SEG, 2, 0, "before");
    bios::set_cursor(0, 3, 0);

    Regs r;
    r.ax = 0xFE00;
    r.es = COLOR_SEG;
    r.di = 0;
    intr(0x10, r);
    ASSERT_NE(r.es, COLOR_SEG);
    EXPECT_TRUE(desqview::in_use());
    EXPECT_EQ(desqview::buffer(), (Far{r.es, r.di}));
    // The buffer starts as the screen and lies outside the DOS arena and video memory.
    EXPECT_TRUE(r.es >= DOS_END_SEG && (r.es + 0x800 <= MONO_SEG || r.es >= COLOR_SEG + 0x800));
    EXPECT_EQ(rw(r.es, u16(r.di + 2 * 80 * 2)), 0x0762);
    // BIOS output of the active page now lands in the buffer, which is what is shown.
    bios::teletype('x', 0);
    EXPECT_EQ(rw(r.es, u16(r.di + 3 * 80 * 2)), 0x0778);
    EXPECT_EQ(cell(COLOR_SEG, 3, 0), 0x0720);
    bios::Screen s = bios::screen();
    EXPECT_EQ(s.seg, r.es);
    EXPECT_EQ(s.off, r.di);
    // A second request hands out the same buffer without copying again.
    r.es = COLOR_SEG;
    r.di = 0;
    intr(0x10, r);
    EXPECT_EQ(desqview::buffer(), (Far{r.es, r.di}));
    EXPECT_EQ(rw(r.es, u16(r.di + 3 * 80 * 2)), 0x0778);
}

TEST_F(Video, ConsoleOutputGoesThroughTheTeletypeVector) {
    static int calls;
    static Far old;
    calls = 0;
    old = get_vector(0x10);
    set_vector(0x10, cpu_register([](Regs& r) {
                   if (r.ah() == 0x0E) calls++;
                   call_far(old, r);
               }));
    const char msg[] = "ab\r\nc\td";
    con::write(reinterpret_cast<const u8*>(msg), u16(sizeof msg - 1));
    EXPECT_EQ(cell(COLOR_SEG, 0, 0), 0x0761);
    EXPECT_EQ(cell(COLOR_SEG, 0, 1), 0x0762);
    EXPECT_EQ(cell(COLOR_SEG, 1, 0), 0x0763);
    // The tab runs to the next multiple of eight columns.
    EXPECT_EQ(cell(COLOR_SEG, 1, 7), 0x0720);
    EXPECT_EQ(cell(COLOR_SEG, 1, 8), 0x0764);
    EXPECT_EQ(cursor(), 0x0109);
    EXPECT_EQ(calls, 5 + 7 + 1);
    // Without a display on a terminal no descriptor is the console.
    EXPECT_FALSE(con::attached(1));
}

}  // namespace
