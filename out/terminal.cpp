#include "out/terminal.h"

#include <cstdio>

#include "out/cp437.h"
#include "out/textform.h"

namespace out {

namespace {

constexpr std::uint32_t UNKNOWN = 0xFFFFFFFF;

void append_number(std::string& out, int n) {
    char buf[12];
    int len = std::snprintf(buf, sizeof buf, "%d", n);
    out.append(buf, size_t(len));
}

}  // namespace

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

void Renderer::follow(const Cells& f, int rows, int cols) {
    int top = top_, left = left_;
    if (f.cursor_row >= 0 && f.cursor_row < rows_ && f.cursor_col >= 0 && f.cursor_col < cols_) {
        if (f.cursor_row < top)
            top = f.cursor_row;
        else if (f.cursor_row >= top + rows)
            top = f.cursor_row - rows + 1;
        if (f.cursor_col < left)
            left = f.cursor_col;
        else if (f.cursor_col >= left + cols)
            left = f.cursor_col - cols + 1;
    }
    top = top < 0 ? 0 : top > rows_ - rows ? rows_ - rows : top;
    left = left < 0 ? 0 : left > cols_ - cols ? cols_ - cols : left;
    if (top == top_ && left == left_) return;
    // Every cell of the terminal shows another one of the screen now.
    top_ = top;
    left_ = left;
    shadow_.assign(shadow_.size(), UNKNOWN);
}

bool Renderer::render(const Cells& f, std::string& out) {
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
        last_ = f.bytes;
    }
    drawn_rows_ = rows;
    bool hid = false;
    for (int r = 0; r < rows; r++) {
        // r and c count terminal rows and columns; the screen's cell is top_ and left_ on.
        size_t first = size_t(r + top_) * size_t(cols_) + size_t(left_);
        const u8* row = f.bytes.data() + first * 2;
        std::uint32_t* shadow = &shadow_[first];
        for (int c = 0; c < cols; c++) {
            std::uint32_t cell = std::uint32_t(row[2 * c] | (row[2 * c + 1] << 8));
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
    int cur_row = f.cursor_row - top_, cur_col = f.cursor_col - left_;
    bool want = f.cursor_visible && f.cursor_row >= 0 && f.cursor_col >= 0 && cur_row >= 0 &&
                cur_row < rows && cur_col >= 0 && cur_col < cols;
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

}  // namespace out
