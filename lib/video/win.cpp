// WIN: the one text window. Clearing, filling and scrolling act on the window's rows over
// the full screen width; rows of the window that lie below the screen are left out, and a
// window whose top lies below its bottom (or below the screen) has no rows to act on.
#include <cstring>

#include "lib/video/vidint.h"
#include "pc/bios/rows.h"

WINDOW_REC WINDOW = {};

namespace vid {

void hand_over_row(int row, int top, int bottom) {
    const u32 cols = VIDEO.COLS;
    const pc::bios::RowPlace place{top, bottom, VIDEO.MODE == 7};
    if (const u8* p = u32(row) < VIDEO.ROWS ? page_run(u32(row) * cols, cols) : nullptr) {
        pc::bios::g_row_sink->row_left(p, int(cols), place);
        return;
    }
    u8 line[256 * 2];
    read_cells(u32(row) * cols, line, cols);
    pc::bios::g_row_sink->row_left(line, int(cols), place);
}

void hand_over_page() {
    int top, bottom;
    if (!pc::bios::rows_listened() || !window_rows(top, bottom)) return;
    for (int row = top; row <= bottom; ++row) hand_over_row(row, top, bottom);
    pc::bios::g_row_sink->page_ended({top, bottom, VIDEO.MODE == 7});
}

void scroll_up(u32 k, int told_bottom) {
    int top, bottom;
    if (!k || !window_rows(top, bottom)) return;
    const u32 cols = VIDEO.COLS, h = u32(bottom - top + 1);
    const u16 blank = u16(0x20 | (VIDEO.ATTR << 8));
    if (pc::bios::rows_listened()) {
        const int told = told_bottom < 0 ? bottom : told_bottom;
        // The rows leave the top in their order: the window's first k, and when there are
        // more scrolls than rows, the blanks that came in at the bottom.
        for (u32 i = 0; i < k && i < h; ++i) hand_over_row(top + int(i), top, told);
        if (k > h) {
            u8 line[256 * 2];
            for (u32 c = 0; c < cols; ++c) std::memcpy(line + 2 * c, &blank, 2);
            const pc::bios::RowPlace place{top, told, VIDEO.MODE == 7};
            for (u32 i = h; i < k; ++i) pc::bios::g_row_sink->row_left(line, int(cols), place);
        }
    }
    // Past as many scrolls as the window has rows it is all blanks: the rest change nothing.
    if (k > h) k = h;
    if (scrl_in_use()) {
        // The store takes each row as it leaves the top.
        for (; k; --k) {
            scrl_push(u16(top));
            move_cells(u32(top) * cols, u32(top + 1) * cols, (h - 1) * cols);
            fill_cells(u32(bottom) * cols, blank, cols);
        }
        return;
    }
    // The window's rows in one run of memory, as they usually are: moved and blanked there,
    // as the clipped page accessors would.
    if (u8* const p = page_run(u32(top) * cols, h * cols)) {
        const u32 kept = 2 * (h - k) * cols;
        move_front(p, p + 2 * k * cols, kept);
        fill_run(p + kept, blank, k * cols);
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
    vid::scrl_reset();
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
    // The rows being cleared go to the scroll-back store first.
    vid::scrl_push_cleared(WINDOW.TOP);
    vid::hand_over_page();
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

void vid::scroll_area_up(u16 lines, const WINDOW_REC& whole) {
    refresh();
    int top, bottom;
    if (!lines || !window_rows(top, bottom)) return;
    const int whole_bottom = on_screen_bottom(whole.BOTTOM);
    scroll_up(lines, top == whole.TOP && bottom < whole_bottom ? whole_bottom : -1);
}

void vid::clearing(u16 x, u16 y, u32 rows, u32 right) {
    if (x || y || WINDOW.LEFT || !(WINDOW.ACTIVE || WINDOW.TOP == 0)) return;
    refresh();
    int top, bottom;
    if (!window_rows(top, bottom)) return;
    if (rows < u32(bottom - top + 1) || right < u32(VIDEO.COLS) - 1) return;
    hand_over_page();
}

void WINSCRLDN() {
    vid::refresh();
    int top, bottom;
    if (!vid::window_rows(top, bottom)) return;
    const u32 cols = VIDEO.COLS;
    vid::move_cells(u32(top + 1) * cols, u32(top) * cols, u32(bottom - top) * cols);
    vid::fill_cells(u32(top) * cols, 0x0000, cols);
}
