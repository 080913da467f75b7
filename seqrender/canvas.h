// The grid the art is drawn on: a canvas of the art's width that grows downwards as the art
// goes (nothing scrolls), or a screen of fixed rows that scrolls and hands the rows leaving its
// top to a listener. The cells are kept in an out::Cells, so that the drawing so far can be
// shown at any moment.
#pragma once
#include <cstdint>
#include <string>

#include "out/cells.h"
#include "seqrender/draw.h"

namespace sr {

// The limits of a canvas: a file that draws past them is refused, never drawn without
// bound.
constexpr int MAX_COLS = 1000;
constexpr int MAX_ROWS = 100000;
constexpr long MAX_CELLS = 10'000'000;  // 20 MB of cells (and 60 MB of 24-bit colours)

class Grid {
  public:
    // A canvas of cols columns, or a screen of cols x screen_rows.
    Grid(int cols, bool screen, int screen_rows, bool ice, DrawListener* listener);

    // A canvas that watches for the signs of an animation (see art.cpp) stops at the first.
    void watch_for_screen(bool on) { watch_ = on; }
    bool wants_screen() const { return wants_screen_; }
    // Drawing ends: a limit passed, or a watched canvas turned out to be a screen.
    bool stopped() const { return stop_; }

    out::Cells& cells() { return c_; }
    const out::Cells& cells() const { return c_; }
    bool screen() const { return screen_; }
    int cols() const { return c_.cols; }
    // The rows the cursor may stand on: a screen's rows, or the canvas's limit.
    int row_limit() const { return screen_ ? c_.rows : MAX_ROWS; }
    bool failed() const { return !err_.empty(); }
    // Drawing refused: the reason kept, the drawing stopped.
    void fail(std::string why) {
        if (err_.empty()) err_ = std::move(why);
        stop_ = true;
    }
    const std::string& error() const { return err_; }

    int row = 0, col = 0;  // the cursor
    out::u8 attr = 7;
    // A 24-bit colour of the pen in the place of the attribute's, each on its own.
    bool own_fg = false, own_bg = false;
    out::Rgb fg_rgb, bg_rgb;

    // A character at the cursor in the pen's colours; the cursor moves on and wraps at the
    // right edge (a screen scrolls at its foot).
    void put(out::u8 ch) {
        if (!row_ready(row)) return;
        if (watch_ && row + screen_rows_ <= lowest_) return animation();
        const size_t i = size_t(row) * size_t(c_.cols) + size_t(col);
        c_.bytes[i * 2] = ch;
        c_.bytes[i * 2 + 1] = attr;
        if (!c_.colours.empty() || own_fg || own_bg) paint(i);
        if (row > lowest_ && ((ch != ' ' && ch != 0 && ch != 0xFF) || (attr & 0x70))) lowest_ = row;
        if (++col >= c_.cols) {
            col = 0;
            line_feed();
        }
    }
    // The cursor one row down; a screen scrolls when it is on the foot of its scrolling
    // region. A reverse line feed is the same upwards (a canvas stops at its top).
    void line_feed();
    void reverse_line_feed();
    // A screen's scrolling region: rows top to bottom (counted from 0); the whole screen when
    // they make no region.
    void set_region(int top, int bottom);
    int region_bottom() const { return screen_ ? bottom_ : c_.rows - 1; }
    // Blanks in the pen's attribute (and colours): n cells from (r, c0) on that row.
    void erase(int r, int c0, int n);
    // The whole grid blank, the cursor at the top-left corner; a screen hands its rows over
    // and ends a page first.
    void clear();
    // Rows top to bottom (inclusive) scrolled up or down n times, blank rows coming in; rows
    // leaving a screen's top are handed over when asked.
    void scroll_up(int top, int bottom, int n, bool hand_over);
    void scroll_down(int top, int bottom, int n);
    // Cells n shifted right (inserted blanks) or left (deleted) from the cursor on its row.
    void insert_cells(int n);
    void delete_cells(int n);
    // Cells to the end of the grid from the cursor, or from the start to the cursor.
    void erase_below();
    void erase_above();
    // A canvas's cells as tall as the art went.
    void finish();

  private:
    bool row_ready(int r) { return r < c_.rows || grow(r); }
    void animation() { wants_screen_ = stop_ = true; }
    bool grow(int r);
    void paint(size_t i);
    out::ColourPair pen_colours() const;
    void start_colours();
    void blank_rows(int from, int to);

    out::Cells c_;
    bool screen_ = false;
    bool ice_ = false;
    int lowest_ = -1;  // the lowest row with something visible on it
    int screen_rows_ = 25;
    int top_ = 0, bottom_ = 0;  // a screen's scrolling region
    bool watch_ = false, wants_screen_ = false, stop_ = false;
    DrawListener* listener_ = nullptr;
    std::string err_;
};

}  // namespace sr
