// Cells to terminal bytes: CP437 glyphs as UTF-8, attributes as SGR (out/look.h), by a
// renderer that keeps a shadow of what the terminal shows and sends only changed cells. The
// terminal itself (its modes, its size, writing to it) is the caller's.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "out/cells.h"
#include "out/look.h"

namespace out {

// Brings a terminal from what it shows to a frame. The screen is drawn from the
// terminal's top-left corner. On a terminal smaller than the screen it shows the part
// around the cursor: the view moves as little as it must to keep the cursor in it.
class Renderer {
  public:
    // The terminal's size in rows and columns. A change redraws everything.
    void set_size(int rows, int cols);
    // The terminal may show something else now (it was resized): the next render draws
    // every cell.
    void invalidate() { valid_ = false; }
    // First output on the terminal: scrolls the earlier output up out of the way (into
    // the terminal's history), turns autowrap off and hides the cursor.
    void start(std::string& out);
    // Appends what turns the terminal's picture into the frame (the cursor as the cells have
    // it: shown when visible and on the screen); nothing when they agree.
    // Returns true when something was appended.
    bool render(const Cells& f, std::string& out);
    // Last output: the terminal's modes as they were (colours, autowrap, cursor shown)
    // and the cursor on the line below the drawn screen. When the last frame did not fit
    // the terminal, the terminal is cleared and every row of that frame written out line
    // by line (long rows wrap), so that the terminal and its history hold all of it.
    void finish(std::string& out);
    // The terminal was someone else's for a while (a stop): the next render starts again
    // as the first output did, and draws every cell.
    void restart() { started_ = valid_ = false; }
    bool started() const { return started_; }
    int drawn_rows() const { return drawn_rows_; }
    // True when the last frame rendered was larger than the terminal, in rows or columns.
    bool clipped() const { return clipped_; }
    // The part of the screen shown: its top row and left column.
    int view_top() const { return top_; }
    int view_left() const { return left_; }

  private:
    void move(int row, int col, std::string& out);
    void clear(std::string& out);
    void follow(const Cells& f, int rows, int cols);
    void write_rows(std::string& out);

    int term_rows_ = 24, term_cols_ = 80;
    bool started_ = false;
    bool valid_ = false;       // the shadow matches the terminal
    int rows_ = 0, cols_ = 0;  // geometry of the shadow
    bool mono_ = false;
    std::vector<std::uint32_t> shadow_;  // cells as drawn (character | attribute << 8), or unknown
    int drawn_rows_ = 0;
    int top_ = 0, left_ = 0;  // the screen cell at the terminal's top-left corner
    bool clipped_ = false;
    std::vector<u8> last_;           // the last frame's cells, kept while it does not fit
    int at_row_ = -1, at_col_ = -1;  // terminal cursor; -1 unknown
    bool look_known_ = false;
    Look look_;
    bool cursor_shown_ = false;
};

// What finish() sends after drawn_rows rows, built into buf without allocating, for a
// signal handler; returns the length.
constexpr int LEAVE_TEXT_MAX = 40;
int leave_text(int drawn_rows, char (&buf)[LEAVE_TEXT_MAX]);

}  // namespace out
