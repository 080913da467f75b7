// BIOS video: int 10h text services, the data area as the BIOS keeps it, the CRT status
// ports. Text modes 0-3 (colour, B800h) and 7 (monochrome, B000h) are provided; a request
// for any other mode leaves the screen as it is.
#include "pc/bios/video.h"

#include <cstring>

#include "pc/bios.h"
#include "pc/bios/sink.h"
#include "pc/desqview.h"
#include "pc/devices.h"
#include "pc/memory.h"
#include "pc/settings.h"

namespace pc::bios {

namespace {

constexpr u16 VIDEO_WINDOW = 0x8000;  // 32 KiB of text memory behind each segment
constexpr u16 BLANK = 0x0720;         // space, light grey on black

u8 g_border = 0;
int g_lines = 400;  // scan lines of the current mode, for the font loads
u8 g_crt_status = 0;

struct Base {
    u16 seg, off;
};

int cols_now() {
    u8 c = rb(BDA_SEG, bda::COLS);
    return c ? c : 80;
}
int rows_now() {
    u8 r = rb(BDA_SEG, bda::ROWS_MINUS1);
    return (r ? r : 24) + 1;
}
u8 active_page() {
    return rb(BDA_SEG, bda::ACTIVE_PAGE) & 7;
}
u16 mode_segment() {
    return rb(BDA_SEG, bda::MODE) == 7 ? MONO_SEG : COLOR_SEG;
}

// First cell of a page: the active page starts where the data area says (or in the
// DESQview buffer while it is in use), the others at page x page length.
Base page_base(u8 page) {
    page &= 7;
    if (page == active_page()) {
        if (desqview::in_use()) {
            Far b = desqview::buffer();
            return {b.seg, b.off};
        }
        return {mode_segment(), rw(BDA_SEG, bda::PAGE_START)};
    }
    return {mode_segment(), u16(page * rw(BDA_SEG, bda::PAGE_LEN))};
}

u16 cursor_slot(u8 page) {
    return u16(bda::CURSOR_POS + 2 * (page & 7));
}

// Page length as the BIOS reports it: the screen's bytes rounded up to 256.
u16 page_length(int rows, int cols) {
    return u16(((rows * cols * 2) + 0xFF) & ~0xFF);
}

void fill_words(u16 seg, u16 off, u16 value, u32 count) {
    for (u32 i = 0; i < count; i++) ww(seg, u16(off + 2 * i), value);
}

// The same for a mode set's clear of a whole window of text memory: one word, then copies
// of what is filled, doubling; word by word only where the run would wrap.
void fill_window(u16 seg, u16 off, u16 value, u32 count) {
    const u32 bytes = 2 * count;
    if (bytes < 2 || off + bytes > 0x10000 || lin(seg, off) + bytes > MEM_SIZE) {
        fill_words(seg, off, value, count);
        return;
    }
    u8* p = mem_ptr(seg, off);
    p[0] = u8(value);
    p[1] = u8(value >> 8);
    for (u32 done = 2; done < bytes;) {
        const u32 n = done < bytes - done ? done : bytes - done;
        std::memcpy(p + done, p, n);
        done += n;
    }
}

// Moves the page up one row; the new bottom row is blank in `attr`.
void scroll_up(Base b, int rows, int cols, u8 attr) {
    u32 row_bytes = u32(cols) * 2;
    mem_move(b.seg, b.off, b.seg, u16(b.off + row_bytes), row_bytes * u32(rows - 1));
    fill_words(b.seg, u16(b.off + row_bytes * u32(rows - 1)), u16(0x20 | (attr << 8)), u32(cols));
}

u8 crt_status(u16) {
    // Retrace bits (0 horizontal, 3 vertical) flip on every read, so a wait for either
    // edge ends at once.
    g_crt_status ^= 0x09;
    return g_crt_status;
}

// CGA mode-select register values of the text modes.
u8 mode_select_value(u8 mode) {
    switch (mode) {
        case 0:
            return 0x2C;
        case 1:
            return 0x28;
        case 2:
            return 0x2D;
        default:
            return 0x29;
    }
}

}  // namespace

// The cursor shape a mode set or a font load gives: the two lines below the middle of the
// colour modes' 8-line cell, and in mode 7 the same lines of its 8-line font, else lines
// 11 and 12.
u16 start_cursor(bool mono, u16 height) {
    return mono && height != 8 ? 0x0B0C : 0x0607;
}

void set_mode(u8 al) {
    bool keep = al & 0x80;  // bit 7: do not clear video memory
    u8 mode = al & 0x7F;
    int cols;
    switch (mode) {
        case 0:
        case 1:
            cols = 40;
            break;
        case 2:
        case 3:
        case 7:
            cols = 80;
            break;
        default:
            return;
    }
    bool mono = mode == 7;
    int lines = scan_lines();
    if (mono && lines == 200) lines = 350;  // the monochrome modes have no 200-line form
    u16 height = lines == 200 ? 8 : lines == 350 ? 14 : 16;
    g_lines = lines;
    g_border = 0;

    wb(BDA_SEG, bda::MODE, mode);
    ww(BDA_SEG, bda::COLS, u16(cols));
    ww(BDA_SEG, bda::PAGE_LEN, page_length(25, cols));
    ww(BDA_SEG, bda::PAGE_START, 0);
    for (u8 p = 0; p < 8; p++) ww(BDA_SEG, cursor_slot(p), 0);
    ww(BDA_SEG, bda::CURSOR_SHAPE, start_cursor(mono, height));
    wb(BDA_SEG, bda::ACTIVE_PAGE, 0);
    ww(BDA_SEG, bda::CRT_PORT, mono ? 0x3B4 : 0x3D4);
    wb(BDA_SEG, bda::CRT_MODE, mode_select_value(mode));
    wb(BDA_SEG, bda::CRT_PALETTE, mono ? 0x00 : 0x30);
    wb(BDA_SEG, bda::ROWS_MINUS1, 24);
    ww(BDA_SEG, bda::CHAR_HEIGHT, height);
    u16 equip = rw(BDA_SEG, bda::EQUIPMENT);
    ww(BDA_SEG, bda::EQUIPMENT, u16((equip & ~0x30) | (mono ? 0x30 : 0x20)));

    if (!keep) {
        fill_window(mono ? MONO_SEG : COLOR_SEG, 0, BLANK, VIDEO_WINDOW / 2);
        if (desqview::in_use()) {
            Far b = desqview::buffer();
            fill_window(b.seg, b.off, BLANK, VIDEO_WINDOW / 2);
        }
    }
}

Cursor get_cursor(u8 page) {
    u16 v = rw(BDA_SEG, cursor_slot(page));
    u16 shape = rw(BDA_SEG, bda::CURSOR_SHAPE);
    return Cursor{u8(v >> 8), u8(v), u8(shape >> 8), u8(shape)};
}

void set_cursor_shape(u8 start, u8 end) {
    ww(BDA_SEG, bda::CURSOR_SHAPE, u16(end | (start << 8)));
    video_touched();
}

void set_page(u8 page) {
    if (page > 7) return;
    wb(BDA_SEG, bda::ACTIVE_PAGE, page);
    ww(BDA_SEG, bda::PAGE_START, u16(page * rw(BDA_SEG, bda::PAGE_LEN)));
    video_touched();
}

void teletype(u8 ch, u8 page) {
    page &= 7;
    Base b = page_base(page);
    int rows = rows_now(), cols = cols_now();
    u16 pos = rw(BDA_SEG, cursor_slot(page));
    int row = pos >> 8, col = pos & 0xFF;
    // A cursor put outside the screen (to hide it) writes at the nearest edge.
    if (row >= rows) row = rows - 1;
    if (col >= cols) col = cols - 1;
    auto cell = [&](int r, int c) { return u16(b.off + (u32(r) * u32(cols) + u32(c)) * 2); };
    auto line_feed = [&] {
        if (row + 1 < rows) {
            row++;
        } else {
            // The new row takes the attribute of the cell under the cursor.
            scroll_up(b, rows, cols, rb(b.seg, u16(cell(row, col) + 1)));
        }
    };
    switch (ch) {
        case 0x07:
            video_bell();
            break;
        case 0x08:
            if (col > 0) col--;
            break;
        case 0x0A:
            line_feed();
            break;
        case 0x0D:
            col = 0;
            break;
        default:
            wb(b.seg, cell(row, col), ch);
            if (++col >= cols) {
                col = 0;
                line_feed();
            }
    }
    set_cursor(page, u8(row), u8(col));
}

ModeInfo get_mode() {
    return ModeInfo{rb(BDA_SEG, bda::MODE), rb(BDA_SEG, bda::COLS), active_page()};
}

void set_border(u8 colour) {
    g_border = colour;
}
u8 border() {
    return g_border;
}

void load_font(u8 al, u8 bl) {
    // 11h, 12h and 14h load a ROM font and reprogram the screen for it: rows = scan lines
    // / character height. 01h, 02h and 04h only load the font; other loads are ignored.
    u16 height;
    switch (al) {
        case 0x11:
            height = 14;
            break;
        case 0x12:
            height = 8;
            break;
        case 0x14:
            height = 16;
            break;
        default:
            return;
    }
    if ((bl & 7) != 0) return;  // a block that is not shown changes nothing on screen
    int rows = g_lines / height;
    wb(BDA_SEG, bda::ROWS_MINUS1, u8(rows - 1));
    ww(BDA_SEG, bda::CHAR_HEIGHT, height);
    ww(BDA_SEG, bda::PAGE_LEN, page_length(rows, cols_now()));
    // The monochrome cursor moves with the font's height; the colour one stays.
    if (rb(BDA_SEG, bda::MODE) == 7) ww(BDA_SEG, bda::CURSOR_SHAPE, start_cursor(true, height));
    video_touched();
}

void select_scanlines(u8 al) {
    u8 f = rb(BDA_SEG, bda::VGA_FLAGS) & u8(~0x90);
    switch (al) {
        case 0:
            f |= 0x80;
            break;
        case 1:
            break;
        case 2:
            f |= 0x10;
            break;
        default:
            return;
    }
    wb(BDA_SEG, bda::VGA_FLAGS, f);
}

int scan_lines() {
    u8 f = rb(BDA_SEG, bda::VGA_FLAGS);
    if (f & 0x80) return 200;
    if (f & 0x10) return 400;
    return 350;
}

FontInfo font_info(u8 bh) {
    FontInfo fi;
    fi.cx = rw(BDA_SEG, bda::CHAR_HEIGHT);
    fi.dl = rb(BDA_SEG, bda::ROWS_MINUS1);
    switch (bh) {
        case 0:
            fi.table = get_vector(0x1F);
            break;
        case 1:
            fi.table = get_vector(0x43);
            break;
        default:
            fi.table = Far{ROM_SEG, u16(0xA000 + 0x1000 * ((bh - 2) & 7))};
            break;
    }
    return fi;
}

Far desqview_shadow(Far es_di) {
    const Screen s = screen();
    return desqview::shadow(es_di, Far{s.seg, s.off}, u32(s.rows) * u32(s.cols) * 2);
}

void fast_putc(u8 ch) {
    teletype(ch, active_page());
}

Screen screen() {
    Screen s;
    s.mode = rb(BDA_SEG, bda::MODE);
    s.mono = s.mode == 7;
    s.rows = rows_now();
    s.cols = cols_now();
    u8 page = active_page();
    Base b = page_base(page);
    s.seg = b.seg;
    s.off = b.off;
    u16 pos = rw(BDA_SEG, cursor_slot(page));
    s.cur_row = pos >> 8;
    s.cur_col = pos & 0xFF;
    s.cursor_on = !(rb(BDA_SEG, u16(bda::CURSOR_SHAPE + 1)) & 0x20);
    return s;
}

void int10(Regs& r) {
    switch (r.ah()) {
        case 0x00:
            set_mode(r.al());
            break;
        case 0x01:
            set_cursor_shape(r.ch(), r.cl());
            break;
        case 0x02:
            set_cursor(r.bh(), r.dh(), r.dl());
            break;
        case 0x03: {
            Cursor c = get_cursor(r.bh());
            r.dx = u16(c.col | (c.row << 8));
            r.cx = u16(c.end | (c.start << 8));
            break;
        }
        case 0x05:
            set_page(r.al());
            break;
        case 0x0E:
            teletype(r.al(), r.bh());
            break;
        case 0x0F: {
            ModeInfo m = get_mode();
            r.ax = u16(m.mode | (m.cols << 8));
            r.set_bh(m.page);
            break;
        }
        case 0x10:
            if (r.al() == 0x01) set_border(r.bh());
            break;
        case 0x11:
            if (r.al() == 0x30) {
                FontInfo f = font_info(r.bh());
                r.cx = f.cx;
                r.set_dl(f.dl);
                r.es = f.table.seg;
                r.bp = f.table.off;
            } else {
                load_font(r.al(), r.bl());
            }
            break;
        case 0x12:
            if (r.bl() == 0x30) {
                select_scanlines(r.al());
                r.set_al(0x12);  // function supported
            }
            break;
        case 0xFE: {
            Far f = desqview_shadow(Far{r.es, r.di});
            r.es = f.seg;
            r.di = f.off;
            break;
        }
        default:
            break;
    }
}

void int29(Regs& r) {
    fast_putc(r.al());
}

void video_init() {
    g_border = 0;
    g_crt_status = 0;
    // VGA present, 400 scan lines.
    wb(BDA_SEG, bda::VGA_FLAGS, 0x11);
    const pc::Settings& s = pc::settings();
    // The start screen is made the way a program makes it: scan lines, mode, font.
    select_scanlines(s.rows == 43 ? 1 : 2);
    set_mode(s.mono ? 7 : 3);
    if (s.rows == 28) load_font(0x11, 0);
    if (s.rows == 43 || s.rows == 50) load_font(0x12, 0);
    port_map(0x3DA, crt_status, nullptr);
    port_map(0x3BA, crt_status, nullptr);
    set_vector(0x10, cpu_register(int10));
    set_vector(0x29, cpu_register(int29));
}

}  // namespace pc::bios
