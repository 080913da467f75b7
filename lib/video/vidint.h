// Internals of the video module shared by its source files: the record refresh in a form
// the compiler can inline, and the page accessors through which every cell reaches video
// memory. The accessors clip each run to the page (PAGEOFS .. PAGEOFS + ROWS * COLS * 2 of
// VSEG), so nothing outside the page is ever written, whatever the positions asked for.
#pragma once
#include <cstring>

#include "lib/video/video.h"
#include "pc/bios.h"
#include "pc/memory.h"

namespace vid {

// What the page's place in memory gives the cell writer, set by every refresh: the linear
// address of VSEG:PAGEOFS, and the bytes from there that lie in one run (to the end of the
// segment, and not past 1 MiB).
extern u32 g_page_base;
extern u32 g_page_room;

// True when a refresh would change nothing.
inline bool refresh_unchanged() {
    return data_area_unchanged() && !VIDEO.VIRTUAL && DVFLAG != 'Y';
}

inline void refresh() {
    if (!refresh_unchanged()) refresh_full();
}

// ---- the page: cells counted from row 0, column 0 of the current page

inline u32 page_cells() {
    return u32(VIDEO.ROWS) * VIDEO.COLS;
}

// Host pointer to cell idx when the n cells from it lie in one run of memory (no wrap of
// the segment offset, none at 1 MiB); nullptr otherwise.
inline u8* page_run(u32 idx, u32 n) {
    if ((idx + n) * 2 > g_page_room) return nullptr;
    return &pc::RAM[g_page_base + idx * 2];
}

// Offset in VSEG of cell idx; the offset wraps inside the segment as the hardware does.
inline u16 cell_off(u32 idx) {
    return u16(VIDEO.PAGEOFS + idx * 2);
}

// Limits the run [idx, idx + n) to the page; false when nothing of it is left.
inline bool clip(u32 idx, u32& n) {
    u32 total = page_cells();
    if (idx >= total) return false;
    if (n > total - idx) n = total - idx;
    return n != 0;
}

inline u16 get_cell(u32 idx) {
    if (idx >= page_cells()) return 0;
    return pc::rw(VIDEO.VSEG, cell_off(idx));
}

// A cell known to lie in the page.
inline void put_page_cell(u32 idx, u16 cell) {
    if (u8* p = page_run(idx, 1)) {
        p[0] = u8(cell);
        p[1] = u8(cell >> 8);
    } else {
        pc::ww(VIDEO.VSEG, cell_off(idx), cell);
    }
}

inline void put_cell(u32 idx, u16 cell) {
    if (idx >= page_cells()) return;
    if (u8* p = page_run(idx, 1)) {
        p[0] = u8(cell);
        p[1] = u8(cell >> 8);
    } else {
        pc::ww(VIDEO.VSEG, cell_off(idx), cell);
    }
}

// Bulk operations, each clipped to the page.
void put_cells(u32 idx, const u8* src, u32 n);
void fill_cells(u32 idx, u16 cell, u32 n);
void move_cells(u32 dst, u32 src, u32 n);
void read_cells(u32 idx, u8* dst, u32 n);

// The window's rows that lie on the screen: TOP to BOTTOM limited to the last screen row.
// False when none does (no rows, or TOP below BOTTOM or below the screen).
inline bool window_rows(int& top, int& bottom) {
    top = WINDOW.TOP;
    bottom = WINDOW.BOTTOM;
    if (bottom > VIDEO.ROWS - 1) bottom = VIDEO.ROWS - 1;
    return top <= bottom;
}

// Waits for horizontal retrace on the CRT status port; bounded, so a port that never
// toggles cannot hang the writer.
void snow_wait();

// Routines of the module without their own refresh, for callers that just refreshed.
void gotoxy(u16 x, u16 y);
void scroll_up();
// The hardware cursor of page PAGE (int 10h AH=02h).
inline void set_hw_cursor(u8 row, u8 col) {
    pc::bios::set_cursor(VIDEO.PAGE, row, col);
}

// How the cell writer treats its source: copy the cells, fill with one cell, or only set
// the attribute of the cells on screen to 07h (the shadow).
enum class Op { Copy, Fill, Shadow };
// W2VRAM's work after the refresh, on n cells (the count already taken).
void write_cells(u16 x, u16 y, const u8* cells, u32 n, Op op, u16 fill = 0);
// Cell count of a cell string: its byte length before the first zero byte, halved and
// raised.
inline u32 cell_count(const u8* cells) {
    u32 len = 0;
    if (cells)
        while (cells[len]) ++len;
    return (len + 1) / 2;
}
// Positioning of the cell writer (window translation, wrap, scrolling): the screen
// position to write at, or false when the window has no row on the screen.
bool position(u16& x, u16& y, u8& r);

// Whether the scroll-back store takes rows leaving the window.
bool scrl_in_use();

}  // namespace vid
