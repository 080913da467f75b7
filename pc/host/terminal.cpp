#include "pc/host/terminal.h"

#include <unistd.h>

#include <cstdio>

#include "pc/host/textform.h"

namespace pc::host {

namespace {

// Glyphs of code page 437 for the bytes that are not plain ASCII: 00h-1Fh and 7Fh-FFh.
// 00h shows as a space and FFh as a no-break space, as they look on the screen.
constexpr char16_t LOW[32] = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  // 00-07
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,  // 08-0F
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  // 10-17
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,  // 18-1F
};
constexpr char16_t HIGH[129] = {
    0x2302,                                                          // 7F
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80-87
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 88-8F
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90-97
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 98-9F
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0-A7
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // A8-AF
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0-B7
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // B8-BF
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0-C7
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // C8-CF
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0-D7
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // D8-DF
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0-E7
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // E8-EF
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0-F7
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // F8-FF
};

// PC colour number (bit 0 blue, 1 green, 2 red) to ANSI colour number (bit 0 red, 1 green,
// 2 blue).
constexpr int PC_TO_ANSI[8] = {0, 4, 2, 6, 1, 5, 3, 7};

constexpr const char* HTML_COLOURS[16] = {
    "#000000", "#aa0000", "#00aa00", "#aa5500", "#0000aa", "#aa00aa", "#00aaaa", "#aaaaaa",
    "#555555", "#ff5555", "#55ff55", "#ffff55", "#5555ff", "#ff55ff", "#55ffff", "#ffffff",
};

constexpr u32 UNKNOWN = 0xFFFFFFFF;

void append_number(std::string& out, int n) {
    char buf[12];
    int len = std::snprintf(buf, sizeof buf, "%d", n);
    out.append(buf, size_t(len));
}

}  // namespace

char32_t cp437_codepoint(u8 ch) {
    if (ch < 0x20) return LOW[ch];
    if (ch < 0x7F) return ch;
    return HIGH[ch - 0x7F];
}

void append_glyph(std::string& out, u8 ch) {
    char32_t c = cp437_codepoint(ch);
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

Look attr_look(u8 attr, bool mono) {
    Look l;
    if (!mono) {
        l.fg = PC_TO_ANSI[attr & 7] + (attr & 8 ? 8 : 0);
        l.bg = PC_TO_ANSI[(attr >> 4) & 7];
        l.blink = attr & 0x80;
        return l;
    }
    switch (attr & 0x77) {
        case 0x00:  // invisible
            l.fg = 0;
            break;
        case 0x70:  // reverse
            l.fg = 0;
            l.bg = 7;
            break;
        default:
            l.fg = attr & 8 ? 15 : 7;
            l.underline = (attr & 7) == 1;
            break;
    }
    l.blink = (attr & 0x77) != 0 && (attr & 0x80);
    return l;
}

void append_sgr(std::string& out, const Look& l) {
    out += "\x1b[0;";
    append_number(out, l.fg < 8 ? 30 + l.fg : 90 + l.fg - 8);
    out += ';';
    append_number(out, 40 + l.bg);
    if (l.underline) out += ";4";
    if (l.blink) out += ";5";
    out += 'm';
}

const char* html_colour(int ansi) {
    return HTML_COLOURS[ansi & 15];
}

void Renderer::set_size(int rows, int cols) {
    if (rows <= 0 || cols <= 0) return;
    if (rows != term_rows_ || cols != term_cols_) valid_ = false;
    term_rows_ = rows;
    term_cols_ = cols;
}

void Renderer::start(std::string& out) {
    // Earlier output scrolls up into the terminal's history; the whole visible screen is
    // then ours to draw on.
    for (int i = 0; i < term_rows_; i++) out += "\r\n";
    out += "\x1b[?7l\x1b[?25l\x1b[0m\x1b[H";
    started_ = true;
    valid_ = false;
    cursor_shown_ = false;
    look_known_ = false;
    at_row_ = at_col_ = 0;
}

void Renderer::move(int row, int col, std::string& out) {
    if (row == at_row_ && col == at_col_) return;
    out += "\x1b[";
    append_number(out, row + 1);
    out += ';';
    append_number(out, col + 1);
    out += 'H';
    at_row_ = row;
    at_col_ = col;
}

void Renderer::clear(std::string& out) {
    // Line by line: a clear of the whole screen from its top-left corner would push the
    // picture into some terminals' history (tmux), once more at every redraw.
    out += "\x1b[0m\x1b[1;1H\x1b[2K";
    at_row_ = at_col_ = 0;
    if (term_rows_ > 1) {
        out += "\x1b[2;1H\x1b[J";
        at_row_ = 1;
    }
    look_known_ = false;
}

void Renderer::follow(const Frame& f, int rows, int cols) {
    int top = top_, left = left_;
    if (f.cur_row >= 0 && f.cur_row < rows_ && f.cur_col >= 0 && f.cur_col < cols_) {
        if (f.cur_row < top)
            top = f.cur_row;
        else if (f.cur_row >= top + rows)
            top = f.cur_row - rows + 1;
        if (f.cur_col < left)
            left = f.cur_col;
        else if (f.cur_col >= left + cols)
            left = f.cur_col - cols + 1;
    }
    top = top < 0 ? 0 : top > rows_ - rows ? rows_ - rows : top;
    left = left < 0 ? 0 : left > cols_ - cols ? cols_ - cols : left;
    if (top == top_ && left == left_) return;
    // Every cell of the terminal shows another one of the screen now.
    top_ = top;
    left_ = left;
    shadow_.assign(shadow_.size(), UNKNOWN);
}

bool Renderer::render(const Frame& f, std::string& out) {
    size_t mark = out.size();
    if (!started_) start(out);
    if (!valid_ || f.rows != rows_ || f.cols != cols_ || f.mono != mono_) {
        // New geometry: clear what was drawn and draw every cell again.
        clear(out);
        rows_ = f.rows;
        cols_ = f.cols;
        mono_ = f.mono;
        top_ = left_ = 0;
        shadow_.assign(size_t(rows_) * size_t(cols_), UNKNOWN);
        valid_ = true;
    }
    int rows = rows_ < term_rows_ ? rows_ : term_rows_;
    int cols = cols_ < term_cols_ ? cols_ : term_cols_;
    clipped_ = rows < rows_ || cols < cols_;
    if (clipped_) {
        follow(f, rows, cols);
        last_.assign(f.cells, f.cells + size_t(rows_) * size_t(cols_) * 2);
    }
    drawn_rows_ = rows;
    bool hid = false;
    for (int r = 0; r < rows; r++) {
        // r and c count terminal rows and columns; the screen's cell is top_ and left_ on.
        size_t first = size_t(r + top_) * size_t(cols_) + size_t(left_);
        const u8* row = f.cells + first * 2;
        u32* shadow = &shadow_[first];
        for (int c = 0; c < cols; c++) {
            u32 cell = u32(row[2 * c] | (row[2 * c + 1] << 8));
            if (shadow[c] == cell) continue;
            if (cursor_shown_ && !hid) {
                out += "\x1b[?25l";
                hid = true;
                cursor_shown_ = false;
            }
            Look l = attr_look(u8(cell >> 8), mono_);
            // A short run of unchanged cells in the current look is cheaper to send
            // again than to jump over.
            if (at_row_ == r && at_col_ >= 0 && at_col_ < c && c - at_col_ <= 4 && look_known_) {
                int k = at_col_;
                while (k < c && attr_look(u8(shadow[k] >> 8), mono_) == look_) k++;
                if (k == c) {
                    for (k = at_col_; k < c; k++) append_glyph(out, u8(shadow[k]));
                    at_col_ = c;
                }
            }
            move(r, c, out);
            if (!look_known_ || !(l == look_)) {
                append_sgr(out, l);
                look_ = l;
                look_known_ = true;
            }
            append_glyph(out, u8(cell));
            shadow[c] = cell;
            // At the last column the cursor stays put (autowrap is off); elsewhere it
            // moves on by one.
            at_col_ = c + 1 < term_cols_ ? c + 1 : -1;
        }
    }
    int cur_row = f.cur_row - top_, cur_col = f.cur_col - left_;
    bool want = f.cursor_on && f.cur_row >= 0 && f.cur_col >= 0 && cur_row >= 0 && cur_row < rows &&
                cur_col >= 0 && cur_col < cols;
    if (want) {
        move(cur_row, cur_col, out);
        if (!cursor_shown_) out += "\x1b[?25h";
        cursor_shown_ = true;
    } else if (cursor_shown_) {
        out += "\x1b[?25l";
        cursor_shown_ = false;
    }
    return out.size() != mark;
}

void Renderer::write_rows(std::string& out) {
    clear(out);
    out += "\x1b[H\x1b[?7h";
    for (int r = 0; r < rows_; r++) {
        const u8* row = &last_[size_t(r) * size_t(cols_) * 2];
        // Blank cells at the end of the row that show nothing are left out.
        const int end = int(visible_end(row, size_t(cols_), mono_));
        bool known = false;
        Look look;
        for (int c = 0; c < end; c++) {
            Look l = attr_look(row[2 * c + 1], mono_);
            if (!known || !(l == look)) {
                append_sgr(out, l);
                look = l;
                known = true;
            }
            append_glyph(out, row[2 * c]);
        }
        // Colours off first: the line a line end brings in takes the current background.
        if (known) out += "\x1b[0m";
        out += "\r\n";
    }
}

int leave_text(int drawn_rows, char (&buf)[LEAVE_TEXT_MAX]) {
    int n = 0;
    auto add = [&](const char* s) {
        while (*s) buf[n++] = *s++;
    };
    add("\x1b[0m");
    if (drawn_rows > 0) {
        // The cursor to the first column of the last drawn row, then down one line.
        char digits[12];
        int d = 0;
        for (int v = drawn_rows; v; v /= 10) digits[d++] = char('0' + v % 10);
        add("\x1b[");
        while (d) buf[n++] = digits[--d];
        add(";1H\r\n");
    }
    add("\x1b[?7h\x1b[?25h");
    return n;
}

bool tty_in_background(int fd) {
    // Fails (ENOTTY) for a terminal that is not the controlling one: no job control
    // there, nothing can stop us.
    pid_t fg = tcgetpgrp(fd);
    return fg != -1 && fg != getpgrp();
}

void Renderer::finish(std::string& out) {
    if (!started_) return;
    if (clipped_ && !last_.empty()) {
        write_rows(out);
        out += "\x1b[?25h";
        last_.clear();
    } else {
        char buf[LEAVE_TEXT_MAX];
        out.append(buf, size_t(leave_text(drawn_rows_, buf)));
    }
    at_row_ = at_col_ = -1;
    started_ = false;
    valid_ = false;
}

}  // namespace pc::host
