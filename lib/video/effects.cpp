// VID: screen effects: reverse video, monochrome attributes, the curtain, the shadow under
// written text, reading a cell back, and reading a screen row into the tag line.
#include "lib/video/vidint.h"

char TAGLIN[141];

namespace {
u8 REVSAVED = 0;  // attribute before REVATTR reversed it; 0: not reversed
// Line reader position and end in TAGLIN.
char* g_tagpos = TAGLIN;
char* const TAGEND = TAGLIN + 140;
}  // namespace

void REVATTR() {
    if (REVSAVED == 0) {
        REVSAVED = VIDEO.ATTR;
        u8 f = VIDEO.ATTR & 0x0F;
        u8 b = VIDEO.ATTR >> 4;
        // Without bright backgrounds the intensity bit would turn into the blink bit.
        if (BLINKBIT != 1 && f >= 8) f = u8(f - 8);
        VIDEO.ATTR = u8(f * 16 + b);
    } else {
        VIDEO.ATTR = REVSAVED;
        REVSAVED = 0;
    }
}

u16 COLORTOMONO(u16 attr) {
    return u16((attr & 0xFF00) | vid::shown_attr(u8(attr), VIDEO.MODE));
}

void VIDCURTAIN(u16 ch, u16 attr) {
    WINFLS(ch, u8(COLORTOMONO(attr)));
}

void WRTSTRXY_SHADOW(const char* text, u16 x, u16 y) {
    vid::SHADOW_SWITCH = 1;
    vid::g_run.end = 0;
    WRTSTRXY(text, x, y);
    vid::SHADOW_SWITCH = 0;
}

void SHADOWBOTTOM(u16 x, u16 y, const u8* cells) {
    vid::refresh();
    const u32 n = vid::cell_count(cells);
    if (n == 0) {
        u32 idx;
        vid::place(x, y, idx);
        return;
    }
    vid::write_cells(x, y, cells, n, vid::Op::Shadow);
}

u16 GETWORDFROMSCREEN(u16 x, u16 y, const char* text) {
    vid::refresh();
    u32 idx;
    const bool on = vid::place(x, y, idx);
    const u32 n = vid::cell_count(reinterpret_cast<const u8*>(text));
    VIDEO.XPOS = u16(VIDEO.XPOS + n);
    if (n == 0 || !on) return 0;
    return vid::get_cell(idx);
}

void READLINE(u16 row, u16 wholeline) {
    // The record is used as it stands; one never filled (no video segment yet) is
    // filled first rather than taken to describe memory at segment 0.
    if (VIDEO.VSEG == 0) vid::refresh();
    g_tagpos = TAGLIN;
    if (row >= VIDEO.ROWS) {
        *g_tagpos = 0;
        return;
    }
    const u32 base = u32(row) * VIDEO.COLS;
    u32 i = 0;
    for (; i < VIDEO.COLS; ++i) {
        u16 cell = vid::get_cell(base + i);
        u8 ch = u8(cell);
        if (ch == 0 || ch == 0x0D || ch == 0x0A || (wholeline == 0 && ch == ' ')) break;
        if (g_tagpos < TAGEND) *g_tagpos++ = char(ch);
        vid::put_cell(base + i, u16(cell ^ 0x7F00));
    }
    *g_tagpos = 0;
    if (g_tagpos == TAGLIN && i < VIDEO.COLS) {
        u16 cell = vid::get_cell(base + i);
        u8 a = VIDEO.MODE == 7 ? 0x70 : u8((cell >> 8) ^ 0x7F);
        vid::put_cell(base + i, u16((cell & 0xFF) | (a << 8)));
    }
}
