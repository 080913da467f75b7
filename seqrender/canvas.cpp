/*
 * Keeps the art as rows of two-byte cells, character then attribute, with a parallel array of
 * 24-bit colours that stays empty until a pen colour of that sort is first drawn. A canvas starts
 * with no rows and grows when something visible is written below its foot; a screen gets all its
 * rows at once and scrolls them within a region. Code that moves or blanks cells must treat both
 * arrays alike, or colours part from their characters. Scrolls, inserts and deletes shift what
 * stays and leave the vacated cells to erase, so these take the pen's colours.
 */
#include "seqrender/canvas.h"

#include <algorithm>
#include <cstring>

#include "out/look.h"

namespace sr {

namespace {

constexpr out::u8 BLANK_ATTR = 7;

out::Rgb rgb_of(int index) {
    const out::u8* p = out::palette_rgb(index);
    return {p[0], p[1], p[2]};
}

// A cell shows nothing: a blank glyph on black.
bool blank_cell(const out::u8* cell) {
    return (cell[0] == ' ' || cell[0] == 0 || cell[0] == 0xFF) && (cell[1] & 0x70) == 0;
}

}  // namespace

Grid::Grid(int cols, bool screen, int screen_rows, bool ice, DrawListener* listener)
    : screen_(screen), ice_(ice), screen_rows_(screen_rows), listener_(listener) {
    c_.cols = cols;
    c_.glyph_height = 16;
    if (screen_) {
        c_.rows = screen_rows;
        bottom_ = screen_rows - 1;
        c_.bytes.resize(size_t(cols) * size_t(screen_rows) * 2);
        blank_rows(0, screen_rows);
    }
}

// Makes row r exist, along with any rows between it and the old foot. Which limit is met first
// depends on the width: at 80 columns row 99,999 is the last allowed, while at 1000 columns the
// cell limit already refuses row 10,000. A refusal also stops the drawing.
bool Grid::grow(int r) {
    if (r >= MAX_ROWS) {
        fail("the art goes past row " + std::to_string(MAX_ROWS) + ", the limit of a canvas");
        return false;
    }
    if (long(r + 1) * c_.cols > MAX_CELLS) {
        fail("the art goes past " + std::to_string(MAX_CELLS) + " cells, the limit of a canvas");
        return false;
    }
    const int old = c_.rows;
    c_.rows = r + 1;
    c_.bytes.resize(size_t(c_.rows) * size_t(c_.cols) * 2);
    // Both arrays must have their new size before blank_rows fills them.
    if (!c_.colours.empty()) c_.colours.resize(size_t(c_.rows) * size_t(c_.cols));
    blank_rows(old, c_.rows);
    return true;
}

// Blanks rows from up to but not including to, in attribute 7 whatever the pen is, unlike erase.
void Grid::blank_rows(int from, int to) {
    out::u8* p = c_.bytes.data() + size_t(from) * size_t(c_.cols) * 2;
    out::u8* end = c_.bytes.data() + size_t(to) * size_t(c_.cols) * 2;
    for (; p < end; p += 2) {
        p[0] = ' ';
        p[1] = BLANK_ATTR;
    }
    if (!c_.colours.empty()) {
        const out::ColourPair blank{rgb_of(BLANK_ATTR), rgb_of(0)};
        std::fill(c_.colours.begin() + long(from) * c_.cols,
                  c_.colours.begin() + long(to) * c_.cols, blank);
    }
}

out::ColourPair Grid::pen_colours() const {
    const out::Look& look = out::attr_look(attr, false, ice_);
    return {own_fg ? fg_rgb : rgb_of(look.fg), own_bg ? bg_rgb : rgb_of(look.bg)};
}

// Gives every existing cell the colours its attribute stands for, so that cells drawn before the
// first 24-bit colour keep their look.
void Grid::start_colours() {
    const size_t n = size_t(c_.rows) * size_t(c_.cols);
    c_.colours.resize(n);
    for (size_t i = 0; i < n; i++) {
        const out::Look& look = out::attr_look(c_.bytes[i * 2 + 1], false, ice_);
        c_.colours[i] = {rgb_of(look.fg), rgb_of(look.bg)};
    }
}

void Grid::paint(size_t i) {
    if (c_.colours.empty()) start_colours();
    c_.colours[i] = pen_colours();
}

// On a canvas only the cursor moves; no row is added until something is drawn there. The cursor
// may come to stand at MAX_ROWS, one past the last row, where the next put fails in grow. On a
// screen, a cursor below the scrolling region stops at the last row without scrolling.
void Grid::line_feed() {
    if (screen_) {
        if (row == bottom_)
            scroll_up(top_, bottom_, 1, top_ == 0);
        else if (row + 1 < c_.rows)
            row++;
    } else if (row < MAX_ROWS) {
        row++;
    }
}

void Grid::reverse_line_feed() {
    if (screen_ && row == top_)
        scroll_down(top_, bottom_, 1);
    else if (row > 0)
        row--;
}

// A region needs at least two rows: on a 25-row screen, 5 to 5 is turned into 0 to 24.
void Grid::set_region(int top, int bottom) {
    if (!screen_) return;
    if (top < 0 || bottom >= c_.rows || top >= bottom) {
        top = 0;
        bottom = c_.rows - 1;
    }
    top_ = top;
    bottom_ = bottom;
}

void Grid::erase(int r, int c0, int n) {
    c0 = std::max(c0, 0);
    n = std::min(n, c_.cols - c0);
    if (n <= 0 || r < 0) return;
    // Blank rows below a canvas's foot are already there as far as the eye goes; a screen
    // has no rows below its foot.
    const bool plain = (attr & 0x70) == 0 && !own_bg && (!ice_ || !(attr & 0x80));
    // The order of these tests matters: row_ready, which grows the canvas, is reached only for a
    // visible background on a canvas. On a canvas of 10 rows, erasing row 40 with attribute 07h
    // changes nothing, while 17h makes it 41 rows tall.
    if (r >= c_.rows && (plain || screen_ || !row_ready(r))) return;
    const size_t i = size_t(r) * size_t(c_.cols) + size_t(c0);
    out::u8* p = c_.bytes.data() + i * 2;
    for (int k = 0; k < n; k++, p += 2) {
        p[0] = ' ';
        p[1] = attr;
    }
    if (own_fg || own_bg || !c_.colours.empty()) {
        if (c_.colours.empty()) start_colours();
        std::fill_n(c_.colours.begin() + long(i), n, pen_colours());
    }
    // A coloured blank counts as art for the animation tests in put and clear.
    if (!plain && r > lowest_) lowest_ = r;
}

void Grid::clear() {
    if (screen_) {
        int last = c_.rows - 1;
        while (last >= 0) {
            const out::u8* p = c_.row(last);
            bool blank = true;
            for (int k = 0; k < c_.cols && blank; k++) blank = blank_cell(p + k * 2);
            if (!blank) break;
            last--;
        }
        // The rows must be handed over before they are erased. Blank rows at the foot are left
        // out, and a wholly blank screen ends no page.
        if (listener_ && last >= 0) {
            for (int r = 0; r <= last; r++) listener_->row_left(c_.row(r), c_.cols);
            listener_->page_ended();
        }
        for (int r = 0; r < c_.rows; r++) erase(r, 0, c_.cols);
    } else {
        // Returns with the rows still in place; the caller sees wants_screen and draws again on a
        // screen.
        if (watch_ && lowest_ >= 2) return animation();
        c_.rows = 0;
        c_.bytes.clear();
        c_.colours.clear();
        lowest_ = -1;
    }
    row = col = 0;
}

void Grid::scroll_up(int top, int bottom, int n, bool hand_over) {
    bottom = std::min(bottom, c_.rows - 1);
    top = std::max(top, 0);
    if (top > bottom || n <= 0) return;
    // Keeps the length of the move from going negative. With rows 5 to 9 and n = 2, rows 7 to 9
    // move to 5 to 7, and 8 and 9 are blanked; with n = 8 nothing moves and all five are blanked.
    n = std::min(n, bottom - top + 1);
    if (hand_over && listener_ && top == 0)
        for (int r = 0; r < n; r++) listener_->row_left(c_.row(r), c_.cols);
    const size_t w = size_t(c_.cols);
    std::memmove(c_.bytes.data() + size_t(top) * w * 2, c_.bytes.data() + size_t(top + n) * w * 2,
                 size_t(bottom + 1 - top - n) * w * 2);
    if (!c_.colours.empty())
        std::copy(c_.colours.begin() + long((top + n) * w),
                  c_.colours.begin() + long((bottom + 1) * w), c_.colours.begin() + long(top * w));
    for (int r = bottom + 1 - n; r <= bottom; r++) erase(r, 0, c_.cols);
}

void Grid::scroll_down(int top, int bottom, int n) {
    bottom = std::min(bottom, c_.rows - 1);
    top = std::max(top, 0);
    if (top > bottom || n <= 0) return;
    n = std::min(n, bottom - top + 1);
    const size_t w = size_t(c_.cols);
    std::memmove(c_.bytes.data() + size_t(top + n) * w * 2, c_.bytes.data() + size_t(top) * w * 2,
                 size_t(bottom + 1 - top - n) * w * 2);
    // The ranges can overlap with the target further on, so the copy runs from the end; a forward
    // copy would overwrite colours not yet moved.
    if (!c_.colours.empty())
        std::copy_backward(c_.colours.begin() + long(top * w),
                           c_.colours.begin() + long((bottom + 1 - n) * w),
                           c_.colours.begin() + long((bottom + 1) * w));
    for (int r = top; r < top + n; r++) erase(r, 0, c_.cols);
}

// Cells pushed past the right edge are lost. With 80 columns, the cursor at column 70 and n = 3,
// cells 70 to 76 move to 73 to 79 and 70 to 72 are blanked. A cursor below a canvas's foot has no
// cells to shift.
void Grid::insert_cells(int n) {
    if (row >= c_.rows || n <= 0) return;
    n = std::min(n, c_.cols - col);
    out::u8* p = c_.bytes.data() + (size_t(row) * size_t(c_.cols) + size_t(col)) * 2;
    std::memmove(p + n * 2, p, size_t(c_.cols - col - n) * 2);
    if (!c_.colours.empty()) {
        auto b = c_.colours.begin() + long(size_t(row) * size_t(c_.cols) + size_t(col));
        std::copy_backward(b, b + (c_.cols - col - n), b + (c_.cols - col));
    }
    erase(row, col, n);
}

void Grid::delete_cells(int n) {
    if (row >= c_.rows || n <= 0) return;
    n = std::min(n, c_.cols - col);
    out::u8* p = c_.bytes.data() + (size_t(row) * size_t(c_.cols) + size_t(col)) * 2;
    std::memmove(p, p + n * 2, size_t(c_.cols - col - n) * 2);
    if (!c_.colours.empty()) {
        auto b = c_.colours.begin() + long(size_t(row) * size_t(c_.cols) + size_t(col));
        std::copy(b + n, b + (c_.cols - col), b);
    }
    // The gap opens at the right edge: in the same example, cells 73 to 79 move to 70 to 76 and 77
    // to 79 are blanked.
    erase(row, c_.cols - n, n);
}

void Grid::erase_below() {
    erase(row, col, c_.cols - col);
    for (int r = row + 1; r < c_.rows; r++) erase(r, 0, c_.cols);
}

void Grid::erase_above() {
    // The cursor of a canvas may stand below its last row, hence the second bound.
    for (int r = 0; r < row && r < c_.rows; r++) erase(r, 0, c_.cols);
    erase(row, 0, col + 1);
}

void Grid::finish() {
    // Art that drew nothing still yields one blank row, so read_art's rows - 1 is a valid cursor
    // row.
    if (c_.rows == 0) row_ready(0);
}

}  // namespace sr
