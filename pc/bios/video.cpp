// Placeholder BIOS video: fills the data area for an 80x25 colour text screen.
#include "pc/bios.h"
#include "pc/memory.h"

namespace pc::bios {

void set_mode(u8) {}
void set_cursor(u8 page, u8 row, u8 col) { ww(BDA_SEG, u16(bda::CURSOR_POS + 2 * (page & 7)), u16(col | (row << 8))); }
Cursor get_cursor(u8 page) {
    u16 v = rw(BDA_SEG, u16(bda::CURSOR_POS + 2 * (page & 7)));
    return Cursor{u8(v >> 8), u8(v), 6, 7};
}
void teletype(u8, u8) {}
ModeInfo get_mode() { return ModeInfo{rb(BDA_SEG, bda::MODE), u8(rw(BDA_SEG, bda::COLS)), rb(BDA_SEG, bda::ACTIVE_PAGE)}; }
void set_border(u8) {}
void load_font(u8, u8) {}
void select_scanlines(u8) {}
FontInfo font_info(u8) { return FontInfo{16, rb(BDA_SEG, bda::ROWS_MINUS1), {}}; }
Far desqview_shadow(Far es_di) { return es_di; }
void fast_putc(u8) {}
void video_init() {
    wb(BDA_SEG, bda::MODE, 3);
    ww(BDA_SEG, bda::COLS, 80);
    ww(BDA_SEG, bda::PAGE_LEN, 0x1000);
    ww(BDA_SEG, bda::PAGE_START, 0);
    ww(BDA_SEG, bda::CRT_PORT, 0x3D4);
    wb(BDA_SEG, bda::ROWS_MINUS1, 24);
    ww(BDA_SEG, bda::CHAR_HEIGHT, 16);
}

}  // namespace pc::bios
