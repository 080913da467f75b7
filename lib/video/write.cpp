// VID: the cell writer W2VRAM, the string writers and the two clearing routines that write
// through the cell writer.
//
// Positions far outside the window or the screen are brought onto it before anything is
// written: a column past the screen's width wraps to the following rows as often as
// needed, a row below the window (or, without a window, below the screen) scrolls first,
// and a batch that runs past the end of its row continues on the next row the same way.
// So every cell lands inside the window's rows of the page.
#include <array>
#include <cstring>

#include "lib/dos/dos.h"
#include "lib/scrl/scrl.h"
#include "lib/video/vidint.h"

u8 MEMBUF[(MEMBUF_CELLS + 8) * 2];
#ifdef ULV_VRK
u8 WINDOWS_PROC = 0;
#endif

namespace vid {

u8 SHADOW_SWITCH = 0;
Run g_run;

namespace {
constexpr std::array<u8, 256> attributes(bool mono) {
    std::array<u8, 256> t{};
    for (int a = 0; a < 256; ++a) t[a] = u8(mono && a >= 0x10 ? 0x70 : a);
    return t;
}
}  // namespace
const std::array<u8, 256> ATTR_AS_IS = attributes(false);
const std::array<u8, 256> ATTR_MONO = attributes(true);

namespace {

// Batch buffers of writes nested inside a write (the critical-error handler's, which runs
// inside a DOS call of the interrupted writer); a third level and deeper share the last.
u8 NESTBUF[2][sizeof MEMBUF];
int g_depth = 0;
u8 BELLBYTE = 0;

// Scrolls the record's rows up k times. After as many scrolls as the window has rows it is
// all blanks, and further scrolls change nothing, so they are skipped.
void scroll_times(int k) {
    int top, bottom;
    if (k <= 0 || !window_rows(top, bottom)) return;
    int h = bottom - top + 1;
    if (k > h) k = h;
    while (k-- > 0) scroll_up();
}

inline void emit(u32 idx, const u8* cells, u32 k, Op op, u16 fill) {
    if (VIDEO.SNOWCHECK == 1) {
        for (u32 i = 0; i < k; ++i) {
            snow_wait();
            switch (op) {
                case Op::Copy:
                    put_cell(idx + i, u16(cells[2 * i] | (cells[2 * i + 1] << 8)));
                    break;
                case Op::Fill:
                    put_cell(idx + i, fill);
                    break;
                case Op::Shadow:
                    if (idx + i < page_cells())
                        pc::wb(VIDEO.VSEG, u16(cell_off(idx + i) + 1), 0x07);
                    break;
            }
        }
        return;
    }
    switch (op) {
        case Op::Copy:
            if (k == 1)
                put_cell(idx, u16(cells[0] | (cells[1] << 8)));
            else
                put_cells(idx, cells, k);
            break;
        case Op::Fill:
            fill_cells(idx, fill, k);
            break;
        case Op::Shadow:
            for (u32 i = 0; i < k && idx + i < page_cells(); ++i)
                pc::wb(VIDEO.VSEG, u16(cell_off(idx + i) + 1), 0x07);
            break;
    }
}

}  // namespace

bool scrl_in_use() {
    return SCRL.ENABLED && SCRL.SEG;
}

bool position(u16& x, u16& y, u8& r) {
    const int cols = VIDEO.COLS;
    int cx = x & 0xFF;
    int cy = y & 0xFF;
    // When the write starts at the text cursor, the cursor column wraps with it, so that
    // it goes on from where the text lands.
    const bool at_cursor = (x & 0xFF) == VIDEO.XPOS;
    auto wrap_cursor = [&] {
        if (at_cursor && VIDEO.XPOS >= cols) VIDEO.XPOS = u16(VIDEO.XPOS - cols);
    };
    if (WINDOW.ACTIVE) {
        r = u8(VIDEO.YPOS);
        cx += WINDOW.LEFT;
        while (cx >= cols) {
            cx -= cols;
            ++cy;
            ++r;
            wrap_cursor();
        }
        int top, bottom;
        bool on = window_rows(top, bottom);
        if (on && top + cy > bottom) {
            int excess = top + cy - bottom;
            cy -= excess;
            r = u8(r - excess);
            scroll_times(excess);
        }
        x = u16(cx);
        y = u16(WINDOW.TOP + cy);
        WINDOW.WINROW = r;
        return on;
    }
    r = 0;
    while (cx >= cols) {
        cx -= cols;
        ++cy;
        wrap_cursor();
    }
    x = u16(cx);
    if (VIDEO.ROWS == 0) {
        y = 0;
        return false;
    }
    if (cy >= VIDEO.ROWS) {
        if (VIDEO.NOSCROLL != 1) scroll_times(cy - (VIDEO.ROWS - 1));
        cy = VIDEO.ROWS - 1;
    }
    y = u16(cy);
    return true;
}

void write_cells(u16 x, u16 y, const u8* cells, u32 n, Op op, u16 fill) {
    for (;;) {
        u8 r;
        bool on = position(x, y, r);
        const bool active = WINDOW.ACTIVE;
        const u32 cols = VIDEO.COLS;
        VIDEO.YPOS = y;
        u32 k = cols - x;
        if (k > n) k = n;
        VIDEO.XPOS = u16(VIDEO.XPOS + k);
        if (on && k) emit(u32(y) * cols + x, cells, k, op, fill);
        if (op == Op::Copy) cells += 2 * k;
        n -= k;
        if (active) VIDEO.YPOS = u16(VIDEO.YPOS - WINDOW.TOP);
        gotoxy(VIDEO.XPOS, VIDEO.YPOS);
        if (VIDEO.XPOS >= cols) {
            VIDEO.XPOS = 0;
            ++VIDEO.YPOS;
            ++r;
        }
        if (active) {
            VIDEO.YPOS = r;
            WINDOW.WINROW = r;
        } else if (VIDEO.YPOS >= VIDEO.ROWS) {
            if (VIDEO.NOSCROLL != 1) scroll_up();
            --VIDEO.YPOS;
        }
        if (SAVELASTYPOS) LASTYPOS = u8(VIDEO.YPOS);
        // The rest of a batch continues at the cursor, which now stands at the start of
        // the next row (or past the screen's edge, which the next translation wraps). A
        // shadow is not carried over to another row.
        if (!n || op != Op::Copy) return;
        x = VIDEO.XPOS;
        y = VIDEO.YPOS;
    }
}

namespace {

// W2VRAM on a batch whose cell count is already known.
inline void w2vram(u16 x, u16 y, const u8* cells, u32 n, Op op = Op::Copy, u16 fill = 0) {
#ifdef ULV_VRK
    if (WINDOWS_PROC == 1) return;
#endif
    refresh();
    write_cells(x, y, cells, n, op, fill);
}

// The attribute of a new batch: ATTR, or 70h for 10h and above in monochrome mode 7.
inline u8 batch_attr() {
    u8 a = VIDEO.ATTR;
    if (pc::rb(pc::BDA_SEG, pc::bios::bda::MODE) == 7 && a >= 0x10) a = 0x70;
    return a;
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

void W2VRAM(u16 x, u16 y, const u8* cells) {
    vid::w2vram(x, y, cells, vid::cell_count(cells));
}

namespace vid {
namespace {

// WRTSTR of one ordinary character, the filter's way of showing every byte: one batch of
// one cell. The usual case, a current record and a cursor inside the window, is written
// here directly; any other goes through the cell writer. Either way the steps are those
// of the cell writer. False when the case is not the usual one; nothing is changed then.
// Records the run of the cursor's row for the one-character writes that follow: every
// XPOS whose cell is on the screen, short of the column where the text cursor wraps, and
// inside the run of memory. Called with a current record, after a write.
void start_run() {
    g_run.end = 0;
    const u16 y = VIDEO.YPOS;
    if (!WINDOW.ACTIVE || VIDEO.SNOWCHECK == 1 || y >= 0x100 || WINDOW.WINROW != y) return;
    const int cols = VIDEO.COLS;
    const int sy = WINDOW.TOP + y;
    int bottom = WINDOW.BOTTOM;
    if (bottom > VIDEO.ROWS - 1) bottom = VIDEO.ROWS - 1;
    if (sy > bottom) return;
    const int row_start = sy * cols + WINDOW.LEFT;  // the cell of XPOS 0
    int end = cols - WINDOW.LEFT;
    if (end > cols - 1) end = cols - 1;
    const int in_memory = int(g_page_room / 2) - row_start;
    if (end > in_memory) end = in_memory;
    if (end <= 0) return;
    g_run.base = g_page_base + u32(row_start) * 2;
    g_run.end = u16(end);
    g_run.y = y;
    g_run.options = options_now();
    std::memcpy(&g_run.window, &WINDOW, 4);
    std::memcpy(&g_run.window_rest, &WINDOW.RIGHT, 2);
    g_run.cursor =
        VIDEO.OPTIONS & 8
            ? pc::mem_ptr(pc::BDA_SEG, u16(pc::bios::bda::CURSOR_POS + 2 * (VIDEO.PAGE & 7)))
            : nullptr;
    g_run.cursor_at_0 = u16((sy << 8) | (WINDOW.LEFT + 1));
    g_run.cursor_at_edge = u16((sy << 8) | WINDOW.RIGHT);
    g_run.unclamped = WINDOW.RIGHT - WINDOW.LEFT - 1;
    g_run.attr = VIDEO.MODE == 7 ? ATTR_MONO.data() : ATTR_AS_IS.data();
}

[[gnu::always_inline]] inline bool write_one_here(u8 c) {
    const u16 x = VIDEO.XPOS, y = VIDEO.YPOS;
    if (!WINDOW.ACTIVE || VIDEO.SNOWCHECK == 1 || (x | y) >= 0x100) return false;
    const int cols = VIDEO.COLS;
    const int sx = WINDOW.LEFT + x, sy = WINDOW.TOP + y;
    int bottom = WINDOW.BOTTOM;
    if (bottom > VIDEO.ROWS - 1) bottom = VIDEO.ROWS - 1;
    if (sx >= cols || sy > bottom) return false;
    // The cell lies in the page; a page that wraps its segment takes the cell writer.
    const u32 off = u32(sy * cols + sx) * 2;
    if (off + 2 > g_page_room) return false;
    const u8 a = VIDEO.MODE == 7 && VIDEO.ATTR >= 0x10 ? 0x70 : VIDEO.ATTR;
    const u16 cell = u16(c | (a << 8));
    std::memcpy(&pc::RAM[g_page_base + off], &cell, 2);
    u16 nx = u16(x + 1);
    int col = WINDOW.LEFT + nx;
    if (col > WINDOW.RIGHT) col = WINDOW.RIGHT;
    u8 r = u8(y);
    if (nx >= cols) {
        nx = 0;
        ++r;
    }
    VIDEO.XPOS = nx;
    VIDEO.YPOS = r;
    WINDOW.WINROW = r;
    if (SAVELASTYPOS) LASTYPOS = r;
    // The hardware cursor goes where the cell writer puts it, before the wrap of the text
    // cursor; placing it last changes nothing else.
    if (VIDEO.OPTIONS & 8) set_hw_cursor(u8(sy), u8(col));
    start_run();
    return true;
}

[[gnu::noinline]] void write_one_slow(u8 c) {
    refresh();
    if (write_one_here(c)) return;
    const u8 a = VIDEO.MODE == 7 && VIDEO.ATTR >= 0x10 ? 0x70 : VIDEO.ATTR;
    const u8 cell[4] = {c, a, 0, 0};
    write_cells(VIDEO.XPOS, VIDEO.YPOS, cell, 1, Op::Copy);
    start_run();
}

// A flush of an empty batch: the cell writer only positions and moves the cursor. The
// usual case (a current record, a window and the cursor inside it, nothing to wrap or
// scroll) is done here; any other goes through the cell writer.
void empty_batch() {
    refresh();
    const u16 x = VIDEO.XPOS, y = VIDEO.YPOS;
    if (WINDOW.ACTIVE && (x | y) < 0x100) {
        const int sx = WINDOW.LEFT + x, sy = WINDOW.TOP + y;
        int bottom = WINDOW.BOTTOM;
        if (bottom > VIDEO.ROWS - 1) bottom = VIDEO.ROWS - 1;
        if (sx < VIDEO.COLS && sy <= bottom) {
            WINDOW.WINROW = u8(y);
            if (VIDEO.OPTIONS & 8) set_hw_cursor(u8(sy), u8(sx > WINDOW.RIGHT ? WINDOW.RIGHT : sx));
            if (SAVELASTYPOS) LASTYPOS = u8(y);
            return;
        }
    }
    static const u8 no_cells[2] = {0, 0};
    write_cells(x, y, no_cells, 0, Op::Copy);
}

// WRTSTR of a lone CR or LF: a flush, the move, and the final flush.
void line_control(u8 c) {
    empty_batch();
    if (c == 0x0D) {
        if (VIDEO.OPTIONS & 4) VIDEO.XPOS = 0;
    } else if (VIDEO.OPTIONS & 2) {
        ++VIDEO.YPOS;
    }
    empty_batch();
    start_run();
}

}  // namespace
}  // namespace vid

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

// Clears from the cursor to the window's right edge, and never past the end of the screen
// row: an edge beyond the screen counts as the screen's last column, and without a window
// the screen's last column is the edge. The count of blanks does not depend on ATTR.
void WINCLREOL() {
    vid::refresh();
    const int cols = VIDEO.COLS;
    int right = WINDOW.ACTIVE ? WINDOW.RIGHT : cols - 1;
    if (right > cols - 1) right = cols - 1;
    int n = right + 1 - int(VIDEO.XPOS);
    if (n <= 0) return;
    int sc = (WINDOW.ACTIVE ? WINDOW.LEFT : 0) + (VIDEO.XPOS & 0xFF);
    sc %= cols;
    if (n > cols - sc) n = cols - sc;
    u16 sx = VIDEO.XPOS, sy = VIDEO.YPOS;
    vid::w2vram(VIDEO.XPOS, VIDEO.YPOS, nullptr, u32(n), vid::Op::Fill,
                u16(0x20 | (VIDEO.ATTR << 8)));
    VIDEO.XPOS = sx;
    VIDEO.YPOS = sy;
    vid::gotoxy(VIDEO.XPOS, VIDEO.YPOS);
}

void WINCLRTOENDOFSCRN() {
    u16 sx = VIDEO.XPOS, sy = VIDEO.YPOS;
    vid::refresh();
    const bool active = WINDOW.ACTIVE;
    int top = active ? WINDOW.TOP : 0;
    int last = active ? WINDOW.BOTTOM : VIDEO.ROWS - 1;
    if (vid::scrl_in_use()) {
        int limit = LASTYPOS + 1;
        for (int row = top + VIDEO.YPOS, n = 0; row < last && n < limit; ++row, ++n)
            PUSHLINEONSCRLBAKBUF(u16(row));
    }
    if (last > VIDEO.ROWS - 1) last = VIDEO.ROWS - 1;
    WINCLREOL();
    while (int(VIDEO.YPOS) < last - top) {
        VIDEO.XPOS = 0;
        ++VIDEO.YPOS;
        WINCLREOL();
    }
    VIDEO.XPOS = sx;
    VIDEO.YPOS = sy;
}
