// VID: the cell writer W2VRAM, the string writers and the two clearing routines that write
// through the cell writer.
//
// A row of the text cursor is COLS cells from the window's left edge on (vidint.h, Band):
// text that runs past column COLS - 1 goes on at column 0 of the next screen row, and the
// text cursor wraps to its next row when XPOS reaches COLS. Positions far outside the
// window or the screen are brought onto it before anything is written: a column of COLS
// or more counts on into the following rows, and a cell below the window (or, without a
// window, below the screen) scrolls first. So every cell lands inside the window's rows of
// the page, and a text written in several batches lands where it would in one.
#include <array>
#include <cstring>

#include "lib/dos/dos.h"
#include "lib/video/vidint.h"
#include "pc/bios/rows.h"

u8 MEMBUF[(MEMBUF_CELLS + 8) * 2];
#ifdef ULV_VRK
u8 WINDOWS_PROC = 0;
#endif

namespace vid {

u8 SHADOW_SWITCH = 0;
Run g_run;

namespace {
constexpr std::array<u8, 256> attributes(u8 mode) {
    std::array<u8, 256> t{};
    for (int a = 0; a < 256; ++a) t[a] = shown_attr(u8(a), mode);
    return t;
}
}  // namespace
const std::array<u8, 256> ATTR_AS_IS = attributes(3);
const std::array<u8, 256> ATTR_MONO = attributes(7);

namespace {

// Batch buffers of writes nested inside a write (the critical-error handler's, which runs
// inside a DOS call of the interrupted writer); a third level and deeper share the last.
u8 NESTBUF[2][sizeof MEMBUF];
int g_depth = 0;
u8 BELLBYTE = 0;

inline void emit(u32 idx, const u8* src, u32 k, Op op, u16 cell) {
    if (VIDEO.SNOWCHECK == 1) {
        for (u32 i = 0; i < k; ++i) {
            snow_wait();
            switch (op) {
                case Op::Copy:
                    put_cell(idx + i, u16(src[2 * i] | (src[2 * i + 1] << 8)));
                    break;
                case Op::Fill:
                    put_cell(idx + i, cell);
                    break;
                case Op::Text:
                    put_cell(idx + i, u16(src[i] | (cell & 0xFF00)));
                    break;
                case Op::Shadow:
                    set_attrs(idx + i, 0x07, 1);
                    break;
            }
        }
        return;
    }
    switch (op) {
        case Op::Copy:
            if (k == 1)
                put_cell(idx, u16(src[0] | (src[1] << 8)));
            else
                put_cells(idx, src, k);
            break;
        case Op::Fill:
            fill_cells(idx, cell, k);
            break;
        case Op::Text:
            put_chars(idx, src, u8(cell >> 8), k);
            break;
        case Op::Shadow:
            set_attrs(idx, 0x07, k);
            break;
    }
}

}  // namespace

namespace {
const ScrollBack* g_scroll_back = nullptr;
}  // namespace

void set_scroll_back(const ScrollBack* store) {
    g_scroll_back = store;
}

bool scrl_in_use() {
    return g_scroll_back && *g_scroll_back->enabled && *g_scroll_back->segment;
}

void scrl_push(u16 row) {
    g_scroll_back->push(row);
}

void scrl_reset() {
    if (g_scroll_back) g_scroll_back->reset();
}

void scrl_push_cleared(int from) {
    if (!scrl_in_use()) return;
    const int last = on_screen_bottom(WINDOW.BOTTOM), limit = LASTYPOS + 1;
    for (int row = from, n = 0; row < WINDOW.BOTTOM && row <= last && n < limit; ++row, ++n)
        scrl_push(u16(row));
}

void refresh_record() {
    refresh();
}

void read_row(u16 row, u8* cells) {
    refresh();
    read_cells(u32(row) * VIDEO.COLS, cells, VIDEO.COLS);
}

bool locate(u32& x, u32& y, u32& idx, u32& room) {
    const u32 cols = VIDEO.COLS;
    if (x >= cols) {
        y += x / cols;
        x %= cols;
    }
    room = cols - x;
    Band b;
    if (WINDOW.ACTIVE) {
        int top, bottom;
        if (!window_rows(top, bottom)) return false;
        // The cell's screen row: its band's first, or the next one past column COLS - 1.
        // A cell below the window's rows scrolls them up until it is on the last. A window
        // of one row has no row to scroll the rest of its band onto: there the band runs on
        // into the screen row below, as it does for the rows above the last in a taller one,
        // and only a cursor row below the window scrolls.
        const u32 left = WINDOW.LEFT;
        const bool one_row = WINDOW.TOP == WINDOW.BOTTOM && left < cols;
        const u32 row = u32(top) + y +
                        (one_row       ? 0
                         : left < cols ? u32(left + x >= cols)
                                       : (left + x) / cols);
        if (row > u32(bottom)) {
            const u32 s = row - u32(bottom);
            scroll_up(s);
            if (s > y) {
                // A cursor row that begins on the window's last row (or, for a left edge
                // past the screen's width, below it) even at the window's top: the cell
                // goes on the last row, the cursor stays on the window's first, and so
                // the next cell scrolls again.
                y = 0;
                idx = u32(bottom) * cols + (left + x) % cols;
                room = 1;
                return true;
            }
            y -= s;
        }
        if (one_row) {
            // The cells up to the screen row's end, then (a stretch of their own, which a
            // clear leaves out) those on the row below.
            idx = u32(top) * cols + left + x;
            room = (left + x < cols ? cols - left : cols) - x;
            return true;
        }
        if (!window_band(y, b)) return false;  // (it always has the cell now)
        idx = b.base + x;
        room = b.end - x;
        return true;
    }
    if (VIDEO.ROWS == 0) return false;
    if (y >= VIDEO.ROWS) {
        if (VIDEO.NOSCROLL != 1) scroll_up(y - (VIDEO.ROWS - 1));
        y = VIDEO.ROWS - 1u;
    }
    idx = y * cols + x;
    return true;
}

bool place(u16 x, u16 y, u32& idx) {
    u32 cx = x & 0xFF, cy = y & 0xFF, room;
    const bool on = locate(cx, cy, idx, room);
    if ((x & 0xFF) == VIDEO.XPOS) VIDEO.XPOS = u16(cx);
    VIDEO.YPOS = u16(cy);
    if (WINDOW.ACTIVE) WINDOW.WINROW = u8(cy);
    return on;
}

u32 write_cells(u16 x, u16 y, const u8* src, u32 n, Op op, u16 cell, Span span) {
    u32 cx = x & 0xFF, cy = y & 0xFF, done = 0;
    for (bool first = true;; first = false) {
        if (span == Span::InWindow && !first && WINDOW.ACTIVE) {
            // The rest lies below the window's rows: left out, the cursor moves over it.
            Band b;
            int top, bottom;
            if (window_rows(top, bottom) && !(window_band(cy, b) && cx < b.end)) {
                after_write(cx + n, cy, false);
                return done + n;
            }
        }
        u32 idx, room;
        const bool on = locate(cx, cy, idx, room);
        const u32 k = n < room ? n : room;
        if (on && k) emit(idx, src, k, op, cell);
        if (op == Op::Copy) src += 2 * k;
        if (op == Op::Text) src += k;
        n -= k;
        done += k;
        const bool wrapped = cx + k >= VIDEO.COLS;
        after_write(cx + k, cy, span != Span::InWindow);
        if (!n || (span == Span::Row && wrapped)) return done;
        cx = VIDEO.XPOS;
        cy = VIDEO.YPOS;
    }
}

namespace {

// W2VRAM on a batch whose cell count is already known.
inline void w2vram(u16 x, u16 y, const u8* cells, u32 n, Op op = Op::Copy, u16 fill = 0,
                   Span span = Span::All) {
#ifdef ULV_VRK
    if (WINDOWS_PROC == 1) return;
#endif
    refresh();
    write_cells(x, y, cells, n, op, fill, span);
}

// The attribute of a new batch, as the screen shows ATTR now.
inline u8 batch_attr() {
    refresh();
    return shown_attr(VIDEO.ATTR, VIDEO.MODE);
}

// The string writers' loop. next() gives the next character, 0 at the end of the text.
template <class Next>
void write_text(Next next, u16 startx, u16 starty, bool xy) {
    u8* buf = g_depth == 0 ? MEMBUF : NESTBUF[g_depth == 1 ? 0 : 1];
    ++g_depth;
    const u8 shadow = SHADOW_SWITCH;
    SHADOW_SWITCH = 0;  // a write nested in this one gets no shadow
    u32 cells = 0;
    u8 a = batch_attr();

    auto flush = [&] {
        buf[2 * cells] = 0;
        buf[2 * cells + 1] = 0;
        // The batch is a cell string: with attribute 0 it ends after its first character.
        u32 n = (a == 0 && cells) ? 1 : cells;
        u16 bx = VIDEO.XPOS, by = VIDEO.YPOS;
        w2vram(VIDEO.XPOS, VIDEO.YPOS, buf, n);
        if (shadow) {
            u16 sx = VIDEO.XPOS, sy = VIDEO.YPOS;
            SHADOWBOTTOM(bx ? u16(bx - 1) : bx, by >= VIDEO.ROWS ? by : u16(by + 1), buf);
            VIDEO.XPOS = sx;
            VIDEO.YPOS = sy;
        }
        cells = 0;
        a = batch_attr();
    };
    auto append = [&](u8 ch) {
        buf[2 * cells] = ch;
        buf[2 * cells + 1] = a;
        ++cells;
    };

    for (;;) {
        if (cells >= u32(MEMBUF_CELLS)) flush();
        u8 c = next();
        if (!c) break;
        switch (c) {
            case 0x0D:
                flush();
                if (VIDEO.OPTIONS & 4) VIDEO.XPOS = startx;
                break;
            case 0x0A:
                flush();
                if (VIDEO.OPTIONS & 2) ++VIDEO.YPOS;
                break;
            case 0x0C:
                if (VIDEO.OPTIONS & 1) {
                    flush();
                    WINCLS();
                    if (xy) {
                        VIDEO.XPOS = startx;
                        VIDEO.YPOS = starty;
                    }
                }
                break;
            case 0x08:
                flush();
                if (VIDEO.XPOS > 0) --VIDEO.XPOS;
                break;
            case 0x07:
                BELLBYTE = 0x07;
                FILEWRITE(&BELLBYTE, 1, 1);
                BELLBYTE = 0;
                break;
            case 0x09:
                for (int i = 0; i < 8; ++i) append(' ');
                break;
            default:
                append(c);
                break;
        }
    }
    flush();
    SHADOW_SWITCH = shadow;
    if (shadow) g_run.end = 0;
    --g_depth;
}

// Readers of the near and the far texts.
struct NearText {
    const u8* p;
    u8 operator()() { return *p ? *p++ : 0; }
};
struct FarText {
    u16 seg, off, left;
    u8 operator()() {
        if (!left) return 0;
        --left;
        return pc::rb(seg, off++);
    }
};

inline NearText near_text(const char* text) {
    static const u8 empty = 0;
    return NearText{text ? reinterpret_cast<const u8*>(text) : &empty};
}

}  // namespace
}  // namespace vid

// The cells go at window position (x, y) and on; the text cursor ends after the last of
// them (the callers pass x = XPOS, y = YPOS).
void W2VRAM(u16 x, u16 y, const u8* cells) {
    vid::w2vram(x, y, cells, vid::cell_count(cells));
}

namespace vid {
namespace {

// Records the run of the cursor's row for the one-character writes that follow: every
// XPOS of the row whose cell lies on the window's rows and inside the run of memory. Called with a
// current record, after a write; b is the band of window row y, which is YPOS and WINROW, in an
// active window without SNOWCHECK.
void record_run(u16 y, const Band& b) {
    g_run.end = 0;
    u32 end = b.end;
    const u32 in_memory = g_page_room / 2 > b.base ? g_page_room / 2 - b.base : 0;
    if (end > in_memory) end = in_memory;
    if (end == 0) return;
    g_run.base = g_page_base + b.base * 2;
    g_run.end = u16(end);
    g_run.wraps_at = VIDEO.COLS;
    g_run.y = y;
    g_run.options = options_now();
    std::memcpy(&g_run.window, &WINDOW, 4);
    std::memcpy(&g_run.window_rest, &WINDOW.RIGHT, 2);
    g_run.cursor =
        VIDEO.OPTIONS & 8
            ? pc::mem_ptr(pc::BDA_SEG, u16(pc::bios::bda::CURSOR_POS + 2 * (VIDEO.PAGE & 7)))
            : nullptr;
    // Where gotoxy puts the hardware cursor after the character at XPOS x: WINGOTOXY(x + 1,
    // y), on the window's cursor row, in column LEFT + x + 1 until that reaches RIGHT (the
    // column's clamp, window_cursor_col).
    const int row = window_cursor_row(u8(y));
    g_run.cursor_at_0 = u16((row << 8) + WINDOW.LEFT + 1);
    g_run.cursor_at_edge = u16((row << 8) | WINDOW.RIGHT);
    g_run.unclamped = WINDOW.RIGHT - WINDOW.LEFT - 1;
    g_run.attr = shown_attrs(VIDEO.MODE);
}

void start_run() {
    g_run.end = 0;
    const u16 y = VIDEO.YPOS;
    if (!WINDOW.ACTIVE || VIDEO.SNOWCHECK == 1 || y >= 0x100 || WINDOW.WINROW != y) return;
    Band b;
    if (window_band(y, b)) record_run(y, b);
}

}  // namespace

u16 run_from_cursor(u16 want) {
#ifdef ULV_VRK
    if (WINDOWS_PROC == 1) return 0;
#endif
    if (SHADOW_SWITCH || VIDEO.VIRTUAL || DVFLAG == 'Y') return 0;
    refresh();
    const u16 x = VIDEO.XPOS, y = VIDEO.YPOS;
    if (!WINDOW.ACTIVE || VIDEO.SNOWCHECK == 1 || (x | y) >= 0x100) return 0;
    Band b;
    if (!window_band(y, b) || x + want > b.end) return 0;
    const u8 winrow = WINDOW.WINROW;
    WINDOW.WINROW = u8(y);
    record_run(y, b);
    // The record is current and the run stands for the window as it is now.
    if (x + want <= g_run.end) return u16(g_run.end - x);
    WINDOW.WINROW = winrow;
    g_run.end = 0;
    return 0;
}

namespace {

// WRTSTR of one ordinary character, the filter's way of showing every byte: one batch of
// one cell. The usual case, a current record and a cell on the window's rows that needs
// no scroll, is written here directly, by the rules of the cell writer. False when the
// case is not the usual one; nothing is changed then.
[[gnu::always_inline]] inline bool write_one_here(u8 c) {
    const u16 x = VIDEO.XPOS, y = VIDEO.YPOS;
    if (!WINDOW.ACTIVE || VIDEO.SNOWCHECK == 1 || (x | y) >= 0x100) return false;
    Band b;
    if (!window_band(y, b) || x >= b.end) return false;
    // A page that wraps its segment takes the cell writer.
    const u32 off = (b.base + x) * 2;
    if (off + 2 > g_page_room) return false;
    const u16 cell = u16(c | (shown_attr(VIDEO.ATTR, VIDEO.MODE) << 8));
    std::memcpy(&pc::RAM[g_page_base + off], &cell, 2);
    after_write(x + 1u, y);
    // Unless the text cursor wrapped, it stays on the band just written.
    if (VIDEO.XPOS)
        record_run(y, b);
    else
        start_run();
    return true;
}

[[gnu::noinline]] void write_one_slow(u8 c) {
    refresh();
    if (write_one_here(c)) return;
    const u8 cell[4] = {c, shown_attr(VIDEO.ATTR, VIDEO.MODE), 0, 0};
    write_cells(VIDEO.XPOS, VIDEO.YPOS, cell, 1, Op::Copy);
    start_run();
}

// A flush of an empty batch: the cell writer only positions and moves the cursor. The
// usual case (a current record, a window and the cursor on it, nothing to wrap or scroll)
// is done here, and true says so, with b the band of the cursor's row; any other goes
// through the cell writer. `current`: the record was just refreshed.
bool empty_batch(Band& b, bool current = false) {
    if (!current) refresh();
    const u16 x = VIDEO.XPOS, y = VIDEO.YPOS;
    if (WINDOW.ACTIVE && (x | y) < 0x100 && window_band(y, b) && x < b.end) {
        after_write(x, y);
        return true;
    }
    write_cells(x, y, nullptr, 0, Op::Copy);
    return false;
}

// WRTSTR of a lone CR or LF: a flush, the move, and the final flush. On the run's row a
// flush only moves the cursor, and the run still stands for the row after a CR, after an
// LF that does not move down, and after one on the window's last row, which scrolls the
// window and leaves the cursor on that row.
void line_control(u8 c) {
    Band b;
    if (run_room()) {
        const u16 x = VIDEO.XPOS, y = VIDEO.YPOS;
        run_placed(x);
        if (c == 0x0D) {
            if (VIDEO.OPTIONS & 4) VIDEO.XPOS = 0;
            run_placed(VIDEO.XPOS);
            return;
        }
        if (!(VIDEO.OPTIONS & 2)) {
            run_placed(x);
            return;
        }
        int top, bottom;
        if (WINDOW.LEFT == 0 && window_rows(top, bottom)) {
            // The run's row is on the window: the last, or one with the next below it, whose
            // band starts at column 0 of that screen row, the whole width long.
            if (top + int(y) >= bottom) {
                scroll_up(1);
                run_placed(x);
                return;
            }
            const u16 next = u16(y + 1);
            VIDEO.YPOS = next;
            after_write(x, next);
            record_run(next, Band{u32(top + next) * VIDEO.COLS, VIDEO.COLS});
            return;
        }
        ++VIDEO.YPOS;
    } else {
        empty_batch(b);
        if (c == 0x0D) {
            if (VIDEO.OPTIONS & 4) VIDEO.XPOS = 0;
            if (run_room()) {
                after_write(VIDEO.XPOS, VIDEO.YPOS);
                return;
            }
        } else if (VIDEO.OPTIONS & 2) {
            ++VIDEO.YPOS;
        }
    }
    // Nothing between the two flushes changes what a refresh reads.
    if (empty_batch(b, true) && VIDEO.SNOWCHECK != 1)
        record_run(VIDEO.YPOS, b);
    else
        start_run();
}

}  // namespace

bool line_end_after_wrap() {
#ifdef ULV_VRK
    if (WINDOWS_PROC == 1) return false;
#endif
    // Between the two flushes nothing may look: no display, row sink or scroll-back store.
    if (SHADOW_SWITCH || !refresh_unchanged() || pc::bios::g_sink_tap.listening ||
        pc::bios::rows_listened() || scrl_in_use())
        return false;
    if (!WINDOW.ACTIVE || WINDOW.LEFT != 0 || VIDEO.SNOWCHECK == 1 || (VIDEO.OPTIONS & 6) != 6)
        return false;
    int top, bottom;
    if (!window_rows(top, bottom) || bottom == top) return false;
    const u16 y = u16(bottom - top);
    if (VIDEO.XPOS != 0 || VIDEO.YPOS != y + 1u || y + 1u >= 0x100) return false;
    // The CR's flush brings the cursor's row onto the window's last row, the LF's scroll
    // takes it off again: two scrolls, and the cursor at the start of the last row.
    scroll_up(2);
    after_write(0, y);
    record_run(y, Band{u32(bottom) * VIDEO.COLS, VIDEO.COLS});
    return true;
}

void line_end(u8 c) {
#ifdef ULV_VRK
    const bool stopped = WINDOWS_PROC == 1;
#else
    const bool stopped = false;
#endif
    if (SHADOW_SWITCH || stopped) {
        const char one[2] = {char(c), 0};
        write_str(one);
        return;
    }
    line_control(c);
}

}  // namespace vid

void WRTSTR(const char* text) {
    vid::wrtstr(text);
}

void vid::write_str(const char* text) {
    const u8* t = reinterpret_cast<const u8*>(text);
    const bool lone = t && t[0] && t[1] == 0 && !SHADOW_SWITCH;
#ifdef ULV_VRK
    // With the writer stopped a lone character changes nothing; a line control still
    // moves the text cursor, the general way.
    if (lone && WINDOWS_PROC == 1 && plain(t[0])) return;
    const bool stopped = WINDOWS_PROC == 1;
#else
    const bool stopped = false;
#endif
    if (lone && !stopped) {
        if (plain(t[0])) {
            write_one_slow(t[0]);
            return;
        }
        if (t[0] == 0x0D || t[0] == 0x0A) {
            line_control(t[0]);
            return;
        }
    }
    write_text(near_text(text), 0, 0, false);
}

void FWRTSTR(u16 segment, u16 offset, u16 count) {
    vid::write_text(vid::FarText{segment, offset, count}, 0, 0, false);
}

void WRTSTRXY(const char* text, u16 x, u16 y) {
    u16 sx = VIDEO.XPOS, sy = VIDEO.YPOS;
    VIDEO.XPOS = x;
    VIDEO.YPOS = y;
    vid::write_text(vid::near_text(text), x, y, true);
    VIDEO.XPOS = sx;
    VIDEO.YPOS = sy;
}

void FWRTSTRXY(u16 segment, u16 offset, u16 count, u16 x, u16 y) {
    u16 sx = VIDEO.XPOS, sy = VIDEO.YPOS;
    VIDEO.XPOS = x;
    VIDEO.YPOS = y;
    vid::write_text(vid::FarText{segment, offset, count}, x, y, true);
    VIDEO.XPOS = sx;
    VIDEO.YPOS = sy;
}

// Clears from the cursor to the window's right edge: RIGHT + 1 - XPOS blanks through the
// cell writer, which lays them along the cursor's row as it lays text (so past column
// COLS - 1 they go on at column 0 of the next row). Blanks that would run on below the
// window's last row are left out: a clear scrolls only to bring its first cell onto the
// window, as any write does, and one that ends on the screen's last row without a window
// does not scroll the screen. An edge beyond the screen counts as the screen's last column.
// The count of blanks does not depend on ATTR.
void WINCLREOL() {
    vid::refresh();
    int right = WINDOW.RIGHT;
    if (right > VIDEO.COLS - 1) right = VIDEO.COLS - 1;
    const int n = right + 1 - int(VIDEO.XPOS);
    if (n <= 0) return;
    const u16 sx = VIDEO.XPOS, sy = VIDEO.YPOS;
    const u16 blank = u16(0x20 | (VIDEO.ATTR << 8));
#ifdef ULV_VRK
    const bool stopped = WINDOWS_PROC == 1;
#else
    const bool stopped = false;
#endif
    vid::Band b;
    if (!stopped && WINDOW.ACTIVE && VIDEO.SNOWCHECK != 1 && (sx | sy) < 0x100 &&
        vid::window_band(sy, b) && sx + u32(n) <= b.end) {
        // The usual case, all the blanks along the cursor's row on the window: the cell
        // writer's one fill, and the cursor as it leaves it.
        vid::fill_cells(b.base + sx, blank, u32(n));
        vid::after_write(sx + u32(n), sy, false);
    } else {
        vid::w2vram(sx, sy, nullptr, u32(n), vid::Op::Fill, blank, vid::Span::InWindow);
    }
    VIDEO.XPOS = sx;
    VIDEO.YPOS = sy;
    vid::gotoxy(VIDEO.XPOS, VIDEO.YPOS);
}

// WINCLREOL on the cursor row, then on each following row of the window from its start,
// down to the window's last row on the screen (in the cursor's terms: BOTTOM - TOP with a
// window active, BOTTOM without). In the usual case, a window of whole screen rows with
// the cursor on it, that is one fill from the cursor to the end of the last row, and the
// cursor fields end as the row-by-row clears leave them.
void WINCLRTOENDOFSCRN() {
    const u16 sx = VIDEO.XPOS, sy = VIDEO.YPOS;
    vid::refresh();
    const bool active = WINDOW.ACTIVE;
    const int top = active ? WINDOW.TOP : 0;
    vid::scrl_push_cleared(top + sy);
    // From the window's first cell this clears the whole window, as WINCLS does.
    vid::clearing(sx, sy, ~0u, ~0u);
    const int last = vid::on_screen_bottom(WINDOW.BOTTOM);
    const int last_y = last - top;
    const u32 cols = VIDEO.COLS;
#ifdef ULV_VRK
    const bool stopped = WINDOWS_PROC == 1;
#else
    const bool stopped = false;
#endif
    if (active && !stopped && VIDEO.SNOWCHECK != 1 && WINDOW.LEFT == 0 &&
        WINDOW.RIGHT >= cols - 1 && int(sy) <= last_y) {
        const u32 from = u32(top + sy) * cols + (sx < cols ? sx : cols);
        vid::fill_cells(from, u16(0x20 | (VIDEO.ATTR << 8)), u32(last + 1) * cols - from);
        // The last clear's cursor move, and the one that put the cursor back after it.
        if (int(sy) < last_y || sx < cols) {
            const u32 ly = u32(last_y);
            vid::after_write(cols, ly);
            vid::gotoxy(int(sy) < last_y ? 0 : sx, u16(ly));
        }
    } else {
        WINCLREOL();
        while (int(VIDEO.YPOS) < last_y) {
            VIDEO.XPOS = 0;
            ++VIDEO.YPOS;
            WINCLREOL();
        }
    }
    VIDEO.XPOS = sx;
    VIDEO.YPOS = sy;
}

namespace vid {
namespace {

// Characters of text (or c, n times, without text), all plain, as one-character WRTSTRs,
// up to where the text cursor wraps: along the run as far as it applies, the rest as one
// batch through the cell writer, which then records the run for the calls that follow.
u16 draw(const u8* text, u8 c, u16 n) {
    if (!n) return 0;
    const u8 first = text ? text[0] : c;
    if (!plain(first) || SHADOW_SWITCH) {
        const char one[2] = {char(first), 0};
        WRTSTR(one);
        return 1;
    }
    u16 k = 1;
    if (text)
        while (k < n && plain(text[k])) ++k;
    else
        k = n;
#ifdef ULV_VRK
    if (WINDOWS_PROC == 1) return k;
#endif
    u16 done = 0;
    u16 room = run_room();
    if (!room) room = run_from_cursor(1);
    if (room) {
        done = k < room ? k : room;
        const u16 x = VIDEO.XPOS;
        u8* const p = &pc::RAM[g_run.base + 2u * x];
        const u8 a = g_run.attr[VIDEO.ATTR];
        if (text) {
            for (u16 i = 0; i < done; ++i) {
                p[2 * i] = text[i];
                p[2 * i + 1] = a;
            }
        } else {
            fill_run(p, u16(c | (a << 8)), done);
        }
        run_moved(x, done);
        if (done == k || VIDEO.XPOS == 0) return done;
    }
    // The rest of the row, which the run does not take.
    refresh();
    const u8 a = shown_attr(VIDEO.ATTR, VIDEO.MODE);
    done =
        u16(done + write_cells(VIDEO.XPOS, VIDEO.YPOS, text ? text + done : nullptr, u32(k - done),
                               text ? Op::Text : Op::Fill, u16(c | (a << 8)), Span::Row));
    start_run();
    return done;
}

}  // namespace

u16 draw_rows(const u8* text, u16 n, u16 readable) {
#ifdef ULV_VRK
    if (WINDOWS_PROC == 1) return 0;
#endif
    // A virtual screen or a shadow buffer (DVFLAG) makes every refresh a full one: left to WRTSTR.
    if (SHADOW_SWITCH || VIDEO.VIRTUAL || DVFLAG == 'Y') return 0;
    refresh();
    // Rows that scroll off are never drawn here, so nothing is done while anyone takes them.
    if (!WINDOW.ACTIVE || WINDOW.LEFT != 0 || VIDEO.SNOWCHECK == 1 || scrl_in_use() ||
        pc::bios::rows_listened())
        return 0;
    int top, bottom;
    if (!window_rows(top, bottom)) return 0;
    const u32 cols = VIDEO.COLS, x = VIDEO.XPOS, y = VIDEO.YPOS;
    if (x >= cols || y >= 0x100 || !page_run(0, u32(bottom + 1) * cols)) return 0;
    if (n > DRAW_ROWS_MAX) n = DRAW_ROWS_MAX;
    const u16 m = count_above(text, n, 0x0D, readable);
    if (!m) return 0;
    // The cells counted on from the window's first row: the first character's and the
    // last's. Each one-character write scrolls the window first when its cell lies below
    // the last row, so the window ends scrolled as often as the last one's row needs, and
    // of the characters only those from the row that is then the first are still on it.
    const u32 h = u32(bottom - top + 1), first = y * cols + x, last = first + m - 1;
    const u32 last_row = last / cols, last_col = last - last_row * cols;
    const u32 scrolls = last_row >= h ? last_row - (h - 1) : 0;
    scroll_up(scrolls);
    const u32 gone = scrolls * cols, skip = gone > first ? gone - first : 0;
    if (skip < m)
        put_chars(u32(top) * cols + first + skip - gone, text + skip,
                  shown_attr(VIDEO.ATTR, VIDEO.MODE), m - skip);
    after_write(last_col + 1, last_row - scrolls);
    // The hardware cursor moved with each of the writes, as the run counts it.
    if (VIDEO.OPTIONS & 8) pc::bios::video_touched(m - 1u);
    start_run();
    return m;
}

u16 draw_repeat(u8 c, u16 n) {
    return draw(nullptr, c, n);
}

u16 draw_text(const u8* text, u16 n) {
    return draw(text, 0, n);
}

}  // namespace vid
