// Internals of the video module shared by its source files: the record refresh in a form
// the compiler can inline, and the page accessors through which every cell reaches video
// memory. The accessors clip each run to the page (PAGEOFS .. PAGEOFS + ROWS * COLS * 2 of
// VSEG), so nothing outside the page is ever written, whatever the positions asked for.
#pragma once
#include <bit>
#include <cstring>

#include "lib/video/video.h"
#include "pc/bios.h"
#include "pc/memory.h"

namespace vid {

using u64 = std::uint64_t;
// Cells are stored as host words: character in the low byte, attribute in the high.
static_assert(std::endian::native == std::endian::little);

// GET_VINFO: the BIOS data area into the record, then the segment to write to.
void refresh_full();

// The data-area bytes that GET_VINFO reads, with a few neighbours that change as seldom:
// 0048h-004Fh, 0060h-0067h and 0084h-0087h, as they were at the last refresh. While they
// are unchanged, and no virtual screen or DESQview buffer is in use, the record already
// holds what a refresh would compute. `c` has a bit above the 32 read when no key is held.
struct RefreshKey {
    u64 a = 0, b = 0, c = u64(1) << 32;
};
extern RefreshKey g_refresh_key;

// What the page's place in memory gives the cell writer, set by every refresh: the linear
// address of VSEG:PAGEOFS, and the bytes from there that lie in one run (to the end of the
// segment, and not past 1 MiB).
extern u32 g_page_base;
extern u32 g_page_room;

inline RefreshKey refresh_key_now() {
    RefreshKey k;
    std::memcpy(&k.a, pc::mem_ptr(pc::BDA_SEG, 0x48), 8);
    std::memcpy(&k.b, pc::mem_ptr(pc::BDA_SEG, 0x60), 8);
    u32 c;
    std::memcpy(&c, pc::mem_ptr(pc::BDA_SEG, 0x84), 4);
    k.c = c;
    return k;
}

// The one-character writer's run: the row of the window that the last one-character
// write left the cursor on, worked out once, for the characters that follow on it while
// nothing else changes the screen, the window or the writer's switches. A full refresh
// ends it.
struct Run {
    u32 base = 0;          // RAM index of the row's cell for XPOS 0
    u16 end = 0;           // first XPOS the run does not take (on the screen, short of the
                           // column where the text cursor wraps, inside the run of memory)
    u16 y = 0;             // the YPOS it stands for
    u64 options = 0;       // VIDEO from OPTIONS to VIRTSEG: the writer's switches
    u32 window = 0;        // WINDOW from ACTIVE to BOTTOM
    u16 window_rest = 0;   // RIGHT and WINROW
    u8* cursor = nullptr;  // the hardware cursor's data-area word, or 0 when it stays
    u8 left = 0, right = 0, row = 0;  // the window's edges; the screen row
    u8 mono = 0;                      // mode 7: attributes from 10h show as 70h
};
extern Run g_run;

inline u64 options_now() {
    static_assert(offsetof(VIDEO_REC, OPTIONS) + 8 == sizeof(VIDEO_REC));
    u64 v;
    std::memcpy(&v, reinterpret_cast<const u8*>(&VIDEO) + offsetof(VIDEO_REC, OPTIONS), 8);
    return v;
}
inline bool window_is(u32 front, u16 rest) {
    static_assert(sizeof(WINDOW_REC) == 6 && offsetof(WINDOW_REC, RIGHT) == 4);
    u32 f;
    u16 r;
    std::memcpy(&f, &WINDOW, 4);
    std::memcpy(&r, &WINDOW.RIGHT, 2);
    return f == front && r == rest;
}

// True when the data-area bytes are those of the last refresh.
inline bool data_area_unchanged() {
    const RefreshKey k = refresh_key_now();
    const u64 changed = (k.a ^ g_refresh_key.a) | (k.b ^ g_refresh_key.b) | (k.c ^ g_refresh_key.c);
    return changed == 0;
}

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

// Set by WRTSTRXY_SHADOW for the length of its call: each batch gets a shadow.
extern u8 SHADOW_SWITCH;

// Whether the scroll-back store takes rows leaving the window.
bool scrl_in_use();

}  // namespace vid
