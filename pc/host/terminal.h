// Text cells to terminal bytes: CP437 glyphs as UTF-8, PC attributes as SGR, and a
// renderer that keeps a shadow of what the terminal shows and sends only changed cells.
#pragma once
#include <string>
#include <vector>

#include "pc/types.h"

namespace pc::host {

// Unicode code point of a CP437 character (control codes as their glyphs).
char32_t cp437_codepoint(u8 ch);
// Appends the UTF-8 form of the character's glyph.
void append_glyph(std::string& out, u8 ch);
// True for the characters that show as an empty cell (00h, space, FFh).
inline bool blank_glyph(u8 ch) {
    return ch == 0x00 || ch == 0x20 || ch == 0xFF;
}

// How an attribute looks: ANSI colour numbers (0-7, +8 bright), blink, underline.
struct Look {
    int fg = 7, bg = 0;
    bool blink = false, underline = false;
    bool operator==(const Look&) const = default;
};
// Colour text attributes: 16 foregrounds, 8 backgrounds, bit 7 blink. Monochrome (mode 7):
// normal, bright, underline, reverse and invisible, as a monochrome monitor shows them.
Look attr_look(u8 attr, bool mono);
// Appends the SGR sequence that sets the look from scratch (it starts with a reset).
void append_sgr(std::string& out, const Look& look);
// The PC colour of each ANSI colour number, as #rrggbb.
const char* html_colour(int ansi);

// One screen to show: cells as they lie in video memory (character, then attribute).
struct Frame {
    const u8* cells = nullptr;
    int rows = 0, cols = 0;
    bool mono = false;
    int cur_row = -1, cur_col = -1;  // cursor position; outside the screen hides it
    bool cursor_on = true;
};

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
    // Appends what turns the terminal's picture into the frame; nothing when they agree.
    // Returns true when something was appended.
    bool render(const Frame& f, std::string& out);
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
    void follow(const Frame& f, int rows, int cols);
    void write_rows(std::string& out);

    int term_rows_ = 24, term_cols_ = 80;
    bool started_ = false;
    bool valid_ = false;       // the shadow matches the terminal
    int rows_ = 0, cols_ = 0;  // geometry of the shadow
    bool mono_ = false;
    std::vector<u32> shadow_;  // cells as drawn (character | attribute << 8), or unknown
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

// True when fd is this process's controlling terminal and another process group has its
// foreground (the job runs in the background): setting its modes, or writing to it with
// tostop set, would stop the process with SIGTTOU. Safe in a signal handler.
bool tty_in_background(int fd);

// From the stop handler: the display's terminal modes undone (as finish() does) when the
// display has drawn and the process is in the terminal's foreground.
void display_term_restore();

// The display's own terminal: true when the descriptor is the terminal it draws on.
bool display_draws_on(int fd);
// Attaches the display to a terminal descriptor chosen by the caller (a test's
// pseudo-terminal); the descriptor stays the caller's.
void display_attach_fd(int fd);

}  // namespace pc::host
