// WIN: the one text window. Clearing, filling and scrolling act on the window's rows over
// the full screen width; rows of the window that lie below the screen are left out, and a
// window whose top lies below its bottom (or below the screen) has no rows to act on.
#include <cstring>

#include "lib/scrl/scrl.h"
#include "lib/video/vidint.h"

WINDOW_REC WINDOW = {};

namespace vid {

void scroll_up(u32 k) {
    int top, bottom;
    if (!k || !window_rows(top, bottom)) return;
    const u32 cols = VIDEO.COLS, h = u32(bottom - top + 1);
    // Past as many scrolls as the window has rows it is all blanks: the rest change nothing.
    if (k > h) k = h;
    const u16 blank = u16(0x20 | (VIDEO.ATTR << 8));
    if (scrl_in_use()) {
        // The store takes each row as it leaves the top.
        for (; k; --k) {
            PUSHLINEONSCRLBAKBUF(u16(top));
            move_cells(u32(top) * cols, u32(top + 1) * cols, (h - 1) * cols);
            fill_cells(u32(bottom) * cols, blank, cols);
        }
        return;
    }
    move_cells(u32(top) * cols, u32(top) * cols + k * cols, (h - k) * cols);
    fill_cells(u32(bottom + 1) * cols - k * cols, blank, k * cols);
}

namespace {
void fill_window(u16 cell) {
    int top, bottom;
    if (!window_rows(top, bottom)) return;
    const u32 cols = VIDEO.COLS;
    fill_cells(u32(top) * cols, cell, u32(bottom - top + 1) * cols);
}
}  // namespace

}  // namespace vid

void WININIT() {
    vid::refresh();
    INITVID();
    INITSCRLBAK();
    WINDOW_(1, 0, 0, u16(VIDEO.ROWS - 1), u16(VIDEO.COLS - 1));
    VIDEO.ATTR = 0x07;
}

void WINDOW_(u16 active, u16 top, u16 left, u16 bottom, u16 right) {
    WINDOW.ACTIVE = u8(active);
    if (!WINDOW.ACTIVE) return;
    WINDOW.TOP = u8(top);
    WINDOW.LEFT = u8(left);
    WINDOW.BOTTOM = u8(bottom);
    WINDOW.RIGHT = u8(right);
}

void WINDOWON() {
    WINDOW.ACTIVE = 1;
}
void WINDOWOFF() {
    WINDOW.ACTIVE = 0;
}
void WINDOWCLOSE() {
    std::memset(&WINDOW, 0, sizeof WINDOW);
}

void WINGOTOXY(u16 x, u16 y) {
    vid::refresh();
    vid::gotoxy(x, y);
}

void WINHOME() {
    VIDEO.XPOS = WINDOW.LEFT;
    VIDEO.YPOS = WINDOW.TOP;
}

void RANGECHECK_XPOS() {
    u16 upper = WINDOW.ACTIVE ? WINDOW.RIGHT : VIDEO.COLS;
    u16 lower = WINDOW.ACTIVE ? WINDOW.LEFT : 0;
    if (VIDEO.XPOS > upper) VIDEO.XPOS = upper;
    if (VIDEO.XPOS < lower) VIDEO.XPOS = lower;
}

void WINCLS() {
    vid::refresh();
    int top, bottom;
    if (vid::scrl_in_use() && vid::window_rows(top, bottom)) {
        // The rows being cleared go to the scroll-back store first, up to the row above
        // BOTTOM and at most as many as the last write reached.
        const int limit = LASTYPOS + 1;
        for (int row = top, n = 0; row < WINDOW.BOTTOM && row <= bottom && n < limit; ++row, ++n)
            PUSHLINEONSCRLBAKBUF(u16(row));
    }
    vid::fill_window(u16(0x20 | (VIDEO.ATTR << 8)));
    VIDEO.XPOS = 0;
    VIDEO.YPOS = 0;
    vid::gotoxy(0, 0);
}

void WINFLS(u16 ch, u16 attr) {
    vid::refresh();
    vid::fill_window(u16(u8(ch) | (u8(attr) << 8)));
    VIDEO.XPOS = 0;
    VIDEO.YPOS = 0;
}

void WINSCRLUP() {
    vid::refresh();
    vid::scroll_up();
}

void WINSCRLDN() {
    vid::refresh();
    int top, bottom;
    if (!vid::window_rows(top, bottom)) return;
    const u32 cols = VIDEO.COLS;
    vid::move_cells(u32(top + 1) * cols, u32(top) * cols, u32(bottom - top) * cols);
    vid::fill_cells(u32(top) * cols, 0x0000, cols);
}
