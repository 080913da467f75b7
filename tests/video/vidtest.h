// Helpers for the screen tests: a fresh virtual PC with a chosen screen, and reading the
// page back as text and cells.
#pragma once
#include <string>

#include "lib/video/video.h"
#include "pc/bios.h"
#include "pc/machine.h"
#include "pc/memory.h"

namespace vt {

namespace bda = pc::bios::bda;

// Sets the BIOS data area to a text screen of the given size (as a BIOS mode set would
// leave it) and blanks its page with spaces in attribute 07h.
inline void set_screen(u8 rows, u8 cols, u8 mode = 3, u16 pageofs = 0) {
    pc::wb(pc::BDA_SEG, bda::MODE, mode);
    pc::ww(pc::BDA_SEG, bda::COLS, cols);
    pc::ww(pc::BDA_SEG, bda::PAGE_START, pageofs);
    pc::wb(pc::BDA_SEG, bda::ROWS_MINUS1, u8(rows - 1));
    u16 seg = mode == 7 ? pc::MONO_SEG : pc::COLOR_SEG;
    for (u32 i = 0; i < u32(rows) * cols; ++i) pc::ww(seg, u16(pageofs + 2 * i), 0x0720);
}

// A fresh machine with an 80x25 colour screen (or the given size) and the library's
// full-screen window.
// The record's library fields go back to their load values too, so that a table of cases
// can boot once per case in one process.
inline void boot(u8 rows = 25, u8 cols = 80, u8 mode = 3) {
    pc::init();
    set_screen(rows, cols, mode);
    VIDEO.XPOS = VIDEO.YPOS = 0;
    VIDEO.OPTIONS = 0x000F;
    VIDEO.NOSCROLL = VIDEO.SNOWCHECK = VIDEO.VIRTUAL = 0;
    VIDEO.VIRTSEG = 0;
    DVFLAG = 0;
    LASTYPOS = 0;
    WININIT();
}

inline u16 seg() {
    return VIDEO.VSEG;
}
inline u16 cell(int row, int col) {
    return pc::rw(VIDEO.VSEG, u16(VIDEO.PAGEOFS + (row * VIDEO.COLS + col) * 2));
}
inline u8 ch(int row, int col) {
    return u8(cell(row, col));
}
inline u8 attr(int row, int col) {
    return u8(cell(row, col) >> 8);
}

// The characters of a screen row, trailing spaces removed.
inline std::string row(int r) {
    std::string s;
    for (int c = 0; c < VIDEO.COLS; ++c) s += char(ch(r, c));
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
}

inline void put_text(int r, int c, const std::string& text, u8 a = 0x07) {
    for (size_t i = 0; i < text.size(); ++i)
        pc::ww(VIDEO.VSEG, u16(VIDEO.PAGEOFS + (r * VIDEO.COLS + c + int(i)) * 2),
               u16(u8(text[i]) | (a << 8)));
}

inline pc::bios::Cursor hw_cursor() {
    return pc::bios::get_cursor(VIDEO.PAGE);
}

}  // namespace vt
