// Internals of the video module shared by its source files: the record refresh in a form
// the compiler can inline, and the page accessors through which every cell reaches video
// memory. The accessors clip each run to the page (PAGEOFS .. PAGEOFS + ROWS * COLS * 2 of
// VSEG), so nothing outside the page is ever written, whatever the positions asked for.
#pragma once
#include <cstring>

#include "lib/video/run.h"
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
// Bytes from s on moved to d below s, over themselves, as a scroll of rows moves them: front
// to back, each step's bytes read before any of them is stored, so that a step writes only
// over bytes already read. Without the general copy's checks of size and direction.
void move_front(u8* d, const u8* s, u32 bytes);
void read_cells(u32 idx, u8* dst, u32 n);
// Characters with one attribute, and the attribute alone of the cells on screen.
void put_chars(u32 idx, const u8* chars, u8 attr, u32 n);
void set_attrs(u32 idx, u8 attr, u32 n);

// n copies of a cell from p, sixty-four cells a step over long fills (a row, a window),
// then sixteen (one store where the machine has 32-byte stores).
inline void fill_run(u8* p, u16 cell, u32 n) {
    typedef u64 Cells16 __attribute__((vector_size(32)));
    const u64 four = u64(cell) * 0x0001000100010001ull;
    const Cells16 sixteen = {four, four, four, four};
    u32 i = 0;
    for (; i + 64 <= n; i += 64) {
        std::memcpy(p + 2 * i, &sixteen, 32);
        std::memcpy(p + 2 * i + 32, &sixteen, 32);
        std::memcpy(p + 2 * i + 64, &sixteen, 32);
        std::memcpy(p + 2 * i + 96, &sixteen, 32);
    }
    for (; i + 16 <= n; i += 16) std::memcpy(p + 2 * i, &sixteen, 32);
    if (i + 8 <= n) {
        std::memcpy(p + 2 * i, &sixteen, 16);
        i += 8;
    }
    for (; i < n; ++i) std::memcpy(p + 2 * i, &cell, 2);
}

// ---- the rules of the screen: every write, fast or general, goes by these

// The attribute a cell is shown with: in monochrome mode 7 every attribute of 10h and
// above becomes 70h.
constexpr u8 shown_attr(u8 attr, u8 mode) {
    return mode == 7 && attr >= 0x10 ? 0x70 : attr;
}
// The same as a table for each attribute.
inline const u8* shown_attrs(u8 mode) {
    return (shown_attr(0xFF, mode) == 0xFF ? ATTR_AS_IS : ATTR_MONO).data();
}

// The window's rows that lie on the screen: TOP to BOTTOM limited to the last screen row.
// False when none does (no rows, or TOP below BOTTOM or below the screen).
inline int on_screen_bottom(int bottom) {
    return bottom > VIDEO.ROWS - 1 ? VIDEO.ROWS - 1 : bottom;
}
inline bool window_rows(int& top, int& bottom) {
    top = WINDOW.TOP;
    bottom = on_screen_bottom(WINDOW.BOTTOM);
    return top <= bottom;
}

// A row of the text cursor as the cell writer lays it out: COLS cells that begin at the
// window's left edge on a screen row and run on into the next screen row (text that runs
// past column COLS - 1 continues at column 0 of the next row). The cell for XPOS x is
// base + x; all of them follow each other in the page.
struct Band {
    u32 base;  // page index of the cell for XPOS 0
    u32 end;   // the first XPOS whose cell lies below the window's rows; COLS when none
};

// Window row y of the active window. False when its first cell lies below the window's
// rows on the screen, or the window has none. A left edge past the screen's width counts
// on into the following rows.
[[gnu::always_inline]] inline bool window_band(u32 y, Band& b) {
    int top, bottom;
    if (!window_rows(top, bottom)) return false;
    const u32 cols = VIDEO.COLS;
    u32 row = u32(top) + y, left = WINDOW.LEFT;
    if (left >= cols) {
        row += left / cols;
        left %= cols;
    }
    if (row > u32(bottom)) return false;
    b.base = row * cols + left;
    b.end = row < u32(bottom) || left == 0 ? cols : cols - left;
    return true;
}

// The hardware cursor of page PAGE (int 10h AH=02h).
inline void set_hw_cursor(u8 row, u8 col) {
    pc::bios::set_cursor(VIDEO.PAGE, row, col);
}

// Where WINGOTOXY(x, y) puts the hardware cursor: at the window's edges while a window is
// active, and there only when OPTIONS bit 3 is set (false: it stays).
[[gnu::always_inline]] inline int window_cursor_row(u8 y) {
    const int r = WINDOW.TOP + y;
    return r > WINDOW.BOTTOM ? WINDOW.BOTTOM : r;
}
[[gnu::always_inline]] inline int window_cursor_col(u8 x) {
    const int c = WINDOW.LEFT + x;
    return c > WINDOW.RIGHT ? WINDOW.RIGHT : c;
}
[[gnu::always_inline]] inline bool hw_cursor_at(u8 x, u8 y, u8& row, u8& col) {
    if (!WINDOW.ACTIVE) {
        row = y;
        col = x;
        return true;
    }
    row = u8(window_cursor_row(y));
    col = u8(window_cursor_col(x));
    return VIDEO.OPTIONS & 8;
}

// WINGOTOXY without the refresh.
inline void gotoxy(u16 x, u16 y) {
    u8 row, col;
    if (hw_cursor_at(u8(x), u8(y), row, col)) set_hw_cursor(row, col);
    VIDEO.XPOS = u8(x);
    VIDEO.YPOS = u8(y);
}

// Scrolls the record's rows up k rows, as k scrolls of one row each (WINSCRLUP without
// the refresh): the rows that leave the top go to the scroll-back store when it is in use,
// and blanks in ATTR come in at the bottom.
// The row sink is told the rows leave a window whose last row is `told_bottom` (-1: this
// one's).
void scroll_up(u32 k = 1, int told_bottom = -1);

// The cursor after a write whose last cell was at XPOS nx - 1 of cursor row y: the
// hardware cursor shows it (WINGOTOXY(nx, y)); XPOS COLS wraps the text cursor to the
// start of the next row; without a window a row below the screen scrolls the screen up
// (unless NOSCROLL is 1) and the row goes back by one (a clear does not scroll it:
// `scroll` false). LASTYPOS records the row.
[[gnu::always_inline]] inline void after_write(u32 nx, u32 y, bool scroll = true) {
    const bool active = WINDOW.ACTIVE;
    u8 row, col;
    const bool moves = hw_cursor_at(u8(nx), u8(y), row, col);
    u16 xp = u8(nx), yp = u8(y);
    if (xp >= VIDEO.COLS) {
        xp = 0;
        ++yp;
    }
    if (active) {
        yp = u8(yp);
        WINDOW.WINROW = u8(yp);
    }
    VIDEO.XPOS = xp;
    VIDEO.YPOS = yp;
    if (!active && yp >= VIDEO.ROWS) {
        if (scroll && VIDEO.NOSCROLL != 1) scroll_up();
        --VIDEO.YPOS;
    }
    if (SAVELASTYPOS) LASTYPOS = u8(VIDEO.YPOS);
    if (moves) set_hw_cursor(row, col);
}

// The cell for cursor position (x, y), with the general cases: a column of COLS or more
// counts on into the following rows, and a cell below the window's rows (without a
// window, below the screen) first scrolls them, as often as needed to bring it onto the
// last one. x and y become the cell's cursor position (x below COLS), idx its page index,
// room the cells from it on along the cursor's row that need no further scroll (at least
// 1). False when there is no row to write on: nothing is written then, and the cursor
// moves all the same.
bool locate(u32& x, u32& y, u32& idx, u32& room);

// Waits for horizontal retrace on the CRT status port; bounded, so a port that never
// toggles cannot hang the writer.
void snow_wait();

// How the cell writer treats its source: copy the cells, fill with one cell, characters
// with one attribute, or only set the attribute of the cells on screen to 07h (the
// shadow).
enum class Op { Copy, Fill, Text, Shadow };
// How far it goes: all the cells, scrolling the window for those that run on below it;
// only up to where the text cursor wraps to the next row; or all, leaving out those that
// run on below the window, and without the scroll of the screen after a write that ends
// on its last row (a clear).
enum class Span { All, Row, InWindow };
// W2VRAM's work after the refresh, on n cells (the count already taken) at window
// position (x, y) (their low bytes): each stretch of them that needs no scroll is placed
// with locate and written, and the cursor follows it (after_write). The text cursor ends
// after the last cell, exactly as the same cells written one at a time would leave it.
// `cell` is the fill cell, or for Text the attribute in its high byte. Returns the cells
// taken.
u32 write_cells(u16 x, u16 y, const u8* src, u32 n, Op op, u16 cell = 0, Span span = Span::All);
// Cell count of a cell string: its byte length before the first zero byte, halved and
// raised.
inline u32 cell_count(const u8* cells) {
    u32 len = 0;
    if (cells)
        while (cells[len]) ++len;
    return (len + 1) / 2;
}
// The positioning alone (GETWORDFROMSCREEN, an empty SHADOWBOTTOM): locate, then YPOS is
// the cell's cursor row; a write at the cursor's own column carries the cursor's column
// with it. The page index of the cell, or false as for locate.
bool place(u16 x, u16 y, u32& idx);

// Whether the scroll-back store takes rows leaving the window; a row into it.
bool scrl_in_use();
void scrl_push(u16 row);
void scrl_reset();
// The rows a clear of the window from screen row `from` on hands to the scroll-back store:
// up to the row above BOTTOM, on the screen, and at most as many as the last write reached.
void scrl_push_cleared(int from);

// For the row sink, which must be listening: screen row `row` leaves the screen from the
// window of rows top to bottom.
void hand_over_row(int row, int top, int bottom);
// For a clear of the whole window: its rows on the screen go to the row sink, then the end
// of the page; nothing while the sink does not listen.
void hand_over_page();

}  // namespace vid
