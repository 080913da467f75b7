// Cells to terminal bytes: glyphs, colours, and the renderer that resends only changes.
#include "out/terminal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "out/cp437.h"
#include "out/look.h"

namespace {

using namespace out;

std::string glyph(u8 ch) {
    std::string s;
    append_glyph(s, ch);
    return s;
}

TEST(Cp437, GlyphsAsUtf8) {
    struct Case {
        u8 ch;
        const char* utf8;
    };
    const Case cases[] = {
        {'A', "A"},       {' ', " "},       {0x00, " "},      {0x01, "\u263A"}, {0x1B, "\u2190"},
        {0x1A, "\u2192"}, {0x07, "\u2022"}, {0x0D, "\u266A"}, {0x7F, "\u2302"}, {0x80, "\u00C7"},
        {0x9E, "\u20A7"}, {0xB0, "\u2591"}, {0xB3, "\u2502"}, {0xC9, "\u2554"}, {0xCD, "\u2550"},
        {0xDB, "\u2588"}, {0xE1, "\u00DF"}, {0xE3, "\u03C0"}, {0xF9, "\u2219"}, {0xFA, "\u00B7"},
        {0xFE, "\u25A0"}, {0xFF, "\u00A0"},
    };
    for (const Case& c : cases) EXPECT_EQ(glyph(c.ch), c.utf8) << "byte " << int(c.ch);
}

TEST(Cp437, EveryByteHasItsOwnGlyph) {
    // A slip in the table shows as a duplicate; only 00h shares the space's look.
    std::set<char32_t> seen;
    for (int ch = 1; ch < 256; ch++) {
        EXPECT_TRUE(seen.insert(cp437_codepoint(u8(ch))).second) << "byte " << ch;
        if (ch >= 0x20 && ch < 0x7F) {
            EXPECT_EQ(cp437_codepoint(u8(ch)), char32_t(ch));
        }
        EXPECT_GE(cp437_codepoint(u8(ch)), 0x20u);
    }
}

TEST(Attributes, Sgr) {
    struct Case {
        u8 attr;
        bool mono;
        const char* sgr;
    };
    const Case cases[] = {
        {0x07, false, "\x1b[0;37;40m"},  {0x1F, false, "\x1b[0;97;44m"},
        {0x4E, false, "\x1b[0;93;41m"},  {0x30, false, "\x1b[0;30;46m"},
        {0x08, false, "\x1b[0;90;40m"},  {0x8C, false, "\x1b[0;91;40;5m"},
        {0x62, false, "\x1b[0;32;43m"},  {0x07, true, "\x1b[0;37;40m"},
        {0x0F, true, "\x1b[0;97;40m"},   {0x01, true, "\x1b[0;37;40;4m"},
        {0x09, true, "\x1b[0;97;40;4m"}, {0x70, true, "\x1b[0;30;47m"},
        {0x00, true, "\x1b[0;30;40m"},   {0x87, true, "\x1b[0;37;40;5m"},
        {0x1F, true, "\x1b[0;97;40m"},
    };
    for (const Case& c : cases) {
        std::string s;
        append_sgr(s, attr_look(c.attr, c.mono));
        EXPECT_EQ(s, c.sgr) << "attribute " << int(c.attr) << (c.mono ? " mono" : "");
    }
}

// A small screen in video-memory layout.
struct Screen {
    int rows, cols;
    std::vector<u8> cells;
    Screen(int r, int c) : rows(r), cols(c), cells(size_t(r * c * 2)) {
        for (size_t i = 0; i < cells.size(); i += 2) cells[i] = ' ', cells[i + 1] = 0x07;
    }
    void put(int r, int c, const char* s, u8 attr = 0x07) {
        for (int i = 0; s[i]; i++) {
            cells[size_t((r * cols + c + i) * 2)] = u8(s[i]);
            cells[size_t((r * cols + c + i) * 2 + 1)] = attr;
        }
    }
    Cells frame(int cur_row = 0, int cur_col = 0) const {
        Cells f;
        f.bytes = cells;
        f.rows = rows;
        f.cols = cols;
        f.cursor_row = cur_row;
        f.cursor_col = cur_col;
        f.cursor_visible = true;
        return f;
    }
};

TEST(Renderer, FirstFrameScrollsEarlierOutputAwayAndDrawsAll) {
    Renderer r;
    r.set_size(10, 40);
    Screen s(3, 4);
    s.put(0, 0, "ab");
    s.put(2, 3, "\x1b", 0x1E);
    std::string out;
    EXPECT_TRUE(r.render(s.frame(1, 2), out));
    // Ten line ends push the terminal's earlier lines into its history; no alternate
    // screen is used.
    std::string lead;
    for (int i = 0; i < 10; i++) lead += "\r\n";
    EXPECT_EQ(out.substr(0, lead.size()), lead);
    EXPECT_EQ(out.find("\x1b[?1049h"), std::string::npos);
    EXPECT_NE(out.find("\x1b[?7l"), std::string::npos);
    EXPECT_NE(out.find("ab  "), std::string::npos);
    EXPECT_NE(out.find("\x1b[3;1H   \x1b[0;93;44m\u2190"), std::string::npos);
    // The cursor goes where the frame has it and is shown.
    EXPECT_EQ(out.substr(out.size() - 12), "\x1b[2;3H\x1b[?25h");
}

TEST(Renderer, OnlyChangedCellsAreResent) {
    Renderer r;
    r.set_size(10, 40);
    Screen s(3, 4);
    std::string out;
    r.render(s.frame(0, 0), out);

    out.clear();
    EXPECT_FALSE(r.render(s.frame(0, 0), out));
    EXPECT_EQ(out, "");

    s.put(1, 2, "Z");
    out.clear();
    EXPECT_TRUE(r.render(s.frame(0, 0), out));
    EXPECT_EQ(out, "\x1b[?25l\x1b[2;3HZ\x1b[1;1H\x1b[?25h");

    // Two neighbours in a new colour: one move, one colour change.
    s.put(2, 0, "xy", 0x4F);
    out.clear();
    r.render(s.frame(2, 2), out);
    EXPECT_EQ(out, "\x1b[?25l\x1b[3;1H\x1b[0;97;41mxy\x1b[?25h");

    // Only the cursor moved.
    out.clear();
    r.render(s.frame(0, 3), out);
    EXPECT_EQ(out, "\x1b[1;4H");

    // A short unchanged stretch between two changes is sent again instead of a jump.
    s.put(1, 0, "M");
    s.put(1, 3, "N");
    out.clear();
    r.render(s.frame(0, 3), out);
    EXPECT_EQ(out, "\x1b[?25l\x1b[2;1H\x1b[0;37;40mM ZN\x1b[1;4H\x1b[?25h");
}

TEST(Renderer, CursorHiddenWhenOffScreenOrSwitchedOff) {
    Renderer r;
    r.set_size(10, 40);
    Screen s(3, 4);
    std::string out;
    r.render(s.frame(0, 0), out);
    out.clear();
    r.render(s.frame(4, 0), out);  // two rows below the screen
    EXPECT_EQ(out, "\x1b[?25l");
    out.clear();
    r.render(s.frame(1, 1), out);
    EXPECT_EQ(out, "\x1b[2;2H\x1b[?25h");
    Cells f = s.frame(1, 1);
    f.cursor_visible = false;
    out.clear();
    r.render(f, out);
    EXPECT_EQ(out, "\x1b[?25l");
}

// A terminal that runs what the renderer sends: cursor moves, line and screen erases,
// autowrap, line ends that scroll the top line into the history. Colours are left out.
class Glass {
  public:
    Glass(int rows, int cols) : rows_(rows), cols_(cols), cells_(size_t(rows), blank()) {}
    void feed(const std::string& s) {
        for (size_t i = 0; i < s.size();) {
            unsigned char ch = u8(s[i]);
            if (ch == 0x1b) {
                size_t end = s.find_first_of("HJKmhl", i + 2);
                ASSERT_NE(end, std::string::npos);
                control(s.substr(i + 2, end - i - 2), s[end]);
                i = end + 1;
            } else if (ch == '\r') {
                col_ = 0, pending_ = false, i++;
            } else if (ch == '\n') {
                down(), pending_ = false, i++;
            } else {
                size_t len = ch < 0x80 ? 1 : ch < 0xE0 ? 2 : 3;
                put(s.substr(i, len));
                i += len;
            }
        }
    }
    // A row as text, trailing blanks dropped.
    std::string row(int r) const { return text(cells_[size_t(r)]); }
    // The history, then the visible rows down to the cursor's, one line each.
    std::vector<std::string> lines() const {
        std::vector<std::string> v = history_;
        for (int r = 0; r <= row_; r++) v.push_back(row(r));
        return v;
    }
    int cur_row() const { return row_; }
    int cur_col() const { return col_; }

  private:
    using Line = std::vector<std::string>;
    Line blank() const { return Line(size_t(cols_), " "); }
    static std::string text(const Line& l) {
        std::string t;
        for (const std::string& c : l) t += c;
        return t.substr(0, t.find_last_not_of(' ') + 1);
    }
    void control(const std::string& p, char fin) {
        if (fin == 'H') {
            int r = 1, c = 1;
            std::sscanf(p.c_str(), "%d;%d", &r, &c);
            row_ = std::min(r, rows_) - 1, col_ = std::min(c, cols_) - 1, pending_ = false;
        } else if (fin == 'K') {
            ASSERT_EQ(p, "2");
            cells_[size_t(row_)] = blank();
        } else if (fin == 'J') {
            ASSERT_EQ(p, "");
            ASSERT_TRUE(row_ > 0 || col_ > 0) << "a clear from the corner fills the history";
            for (int c = col_; c < cols_; c++) cells_[size_t(row_)][size_t(c)] = " ";
            for (int r = row_ + 1; r < rows_; r++) cells_[size_t(r)] = blank();
        } else if (p == "?7") {
            wrap_ = fin == 'h';
        }
    }
    void down() {
        if (row_ + 1 < rows_) {
            row_++;
            return;
        }
        history_.push_back(text(cells_[0]));
        cells_.erase(cells_.begin());
        cells_.push_back(blank());
    }
    void put(const std::string& glyph) {
        if (pending_) col_ = 0, down(), pending_ = false;
        cells_[size_t(row_)][size_t(col_)] = glyph;
        if (col_ + 1 < cols_)
            col_++;
        else
            pending_ = wrap_;
    }
    int rows_, cols_;
    std::vector<Line> cells_;
    std::vector<std::string> history_;
    int row_ = 0, col_ = 0;
    bool wrap_ = true, pending_ = false;
};

TEST(Renderer, SmallTerminalShowsThePartAroundTheCursor) {
    // A 5 x 8 screen on a 3 x 4 terminal; each row holds its letter and column digits.
    Screen s(5, 8);
    for (int r = 0; r < 5; r++) {
        std::string line;
        for (int c = 0; c < 8; c++) line += c == 0 ? char('a' + r) : char('0' + c);
        s.put(r, 0, line.c_str());
    }
    struct Case {
        int cur_row, cur_col;  // on the screen
        int top, left;         // the view that shows it, moved as little as it must
        const char* first_row;
    };
    const Case cases[] = {
        {0, 0, 0, 0, "a123"}, {2, 3, 0, 0, "a123"},  {4, 0, 2, 0, "c123"},
        {3, 7, 2, 4, "4567"}, {2, 4, 2, 4, "4567"},  {1, 2, 1, 2, "2345"},
        {4, 7, 2, 4, "4567"}, {-1, 0, 2, 4, "4567"}, {0, 0, 0, 0, "a123"},
    };
    Renderer r;
    r.set_size(3, 4);
    Glass glass(3, 4);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "cursor " << c.cur_row << "," << c.cur_col);
        std::string out;
        r.render(s.frame(c.cur_row, c.cur_col), out);
        glass.feed(out);
        EXPECT_TRUE(r.clipped());
        EXPECT_EQ(r.view_top(), c.top);
        EXPECT_EQ(r.view_left(), c.left);
        EXPECT_EQ(glass.row(0), c.first_row);
        // Every cell of the terminal is the screen's cell at the view's offset.
        for (int row = 0; row < 3; row++) {
            std::string want;
            for (int col = 0; col < 4; col++)
                want += char(s.cells[size_t(((c.top + row) * 8 + c.left + col) * 2)]);
            EXPECT_EQ(glass.row(row), want) << "row " << row;
        }
        if (c.cur_row >= 0) {
            EXPECT_EQ(glass.cur_row(), c.cur_row - c.top);
            EXPECT_EQ(glass.cur_col(), c.cur_col - c.left);
        }
    }
    // A view that stays put sends only what changed.
    std::string out;
    EXPECT_FALSE(r.render(s.frame(0, 0), out));
}

TEST(Renderer, FinishWritesEveryRowOfAScreenThatDidNotFit) {
    struct Case {
        int term_rows, term_cols;
        std::vector<std::string> lines;  // what the terminal holds, history first
    };
    // Rows wrap at the terminal's width; blank ends of rows are left out.
    const std::vector<Case> cases = {
        {3, 10, {"row zero", "", "row two", "row 3", "x  last", ""}},
        {3, 5, {"row z", "ero", "", "row t", "wo", "row 3", "x  la", "st", ""}},
        {6, 5, {"row z", "ero", "", "row t", "wo", "row 3", "x  la", "st", ""}},
        {10, 5, {"row z", "ero", "", "row t", "wo", "row 3", "x  la", "st", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.term_rows << "x" << c.term_cols);
        Screen s(5, 8);
        s.put(0, 0, "row zero");
        s.put(2, 0, "row two");
        s.put(3, 0, "row 3");
        s.put(4, 0, "x", 0x1E);
        s.put(4, 3, "last");
        Renderer r;
        r.set_size(c.term_rows, c.term_cols);
        Glass glass(c.term_rows, c.term_cols);
        std::string out;
        r.render(s.frame(4, 0), out);
        glass.feed(out);
        out.clear();
        r.finish(out);
        glass.feed(out);
        std::vector<std::string> all = glass.lines();
        // The lines before the screen are the empty ones the first frame pushed away.
        ASSERT_GE(all.size(), c.lines.size());
        std::vector<std::string> tail(all.end() - long(c.lines.size()), all.end());
        EXPECT_EQ(tail, c.lines);
        for (size_t i = 0; i + c.lines.size() < all.size(); i++) EXPECT_EQ(all[i], "") << i;
        // The prompt comes on the line after the last row, in the first column.
        EXPECT_EQ(glass.cur_col(), 0);
        EXPECT_EQ(out.substr(out.size() - 12), "\x1b[0m\r\n\x1b[?25h");
    }
}

TEST(Renderer, FinishOnALargeTerminalLeavesTheScreenWhereItIs) {
    Renderer r;
    r.set_size(2, 3);
    Screen s(3, 5);
    std::string out;
    r.render(s.frame(2, 0), out);
    // Large enough again at the end: the screen stays as drawn.
    r.set_size(4, 6);
    out.clear();
    r.render(s.frame(2, 0), out);
    EXPECT_FALSE(r.clipped());
    out.clear();
    r.finish(out);
    EXPECT_EQ(out, "\x1b[0m\x1b[3;1H\r\n\x1b[?7h\x1b[?25h");
}

// The terminal emptied line by line, never with a clear from its top-left corner, which
// would push the picture into the history of tmux.
constexpr const char* CLEARED = "\x1b[0m\x1b[1;1H\x1b[2K\x1b[2;1H\x1b[J";

TEST(Renderer, NewSizeOrGeometryRedrawsEverything) {
    Renderer r;
    r.set_size(10, 40);
    Screen s(2, 2);
    s.put(0, 0, "pq");
    std::string out;
    r.render(s.frame(), out);
    r.set_size(12, 40);
    out.clear();
    r.render(s.frame(), out);
    EXPECT_NE(out.find(CLEARED), std::string::npos);
    EXPECT_NE(out.find("pq"), std::string::npos);

    Screen tall(4, 2);
    out.clear();
    r.render(tall.frame(), out);
    EXPECT_NE(out.find(CLEARED), std::string::npos);
    out.clear();
    r.finish(out);
    EXPECT_EQ(out, "\x1b[0m\x1b[4;1H\r\n\x1b[?7h\x1b[?25h");
}

}  // namespace
