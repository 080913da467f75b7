// Cells to terminal bytes: glyphs, colours, and the renderer that resends only changes.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "pc/host/terminal.h"

namespace {

using namespace pc::host;

// Checks the exact bytes that reach a terminal by comparing strings, with no terminal involved.
// Single characters and attributes are tried first, through the append functions. The renderer
// tests then fill a Screen with put, pass its frame to render and inspect the output string. A
// renderer remembers what it last sent, so the order of renders within a test matters: each
// expected string depends on the cells, colour and cursor left by the one before. The string is
// cleared between steps because output is appended to it.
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
    // Starts at 1 because 00h and 20h both give a space and would count as a duplicate.
    for (int ch = 1; ch < 256; ch++) {
        EXPECT_TRUE(seen.insert(cp437_codepoint(u8(ch))).second) << "byte " << ch;
        // 7Fh is left out of the ASCII range: it draws U+2302, not a control character.
        if (ch >= 0x20 && ch < 0x7F) {
            EXPECT_EQ(cp437_codepoint(u8(ch)), char32_t(ch));
        }
        // A code point below 20h would act as a control character on the terminal instead of
        // drawing.
        EXPECT_GE(cp437_codepoint(u8(ch)), 0x20u);
    }
}

TEST(Attributes, Sgr) {
    struct Case {
        u8 attr;
        bool mono;
        const char* sgr;
    };
    // The PC's colour bits run blue, green, red and the terminal's red, green, blue, so 1Fh has
    // background 1 (blue), sent as 44, and bright white, sent as 97. Bit 7 adds blinking (5). In
    // mono, 01h and 09h give an underline (4) instead of blue, while 1Fh loses its background.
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
    // Does no clipping: the text must end within the buffer, and text longer than the row runs on
    // into the next one.
    void put(int r, int c, const char* s, u8 attr = 0x07) {
        for (int i = 0; s[i]; i++) {
            cells[size_t((r * cols + c + i) * 2)] = u8(s[i]);
            cells[size_t((r * cols + c + i) * 2 + 1)] = attr;
        }
    }
    // The frame points into this screen's cells, so the screen must outlive it. Cursor positions
    // count from 0.
    Frame frame(int cur_row = 0, int cur_col = 0) const {
        Frame f;
        f.cells = cells.data();
        f.rows = rows;
        f.cols = cols;
        f.cur_row = cur_row;
        f.cur_col = cur_col;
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
    // Ten is the terminal's height, not the screen's three rows.
    for (int i = 0; i < 10; i++) lead += "\r\n";
    EXPECT_EQ(out.substr(0, lead.size()), lead);
    EXPECT_EQ(out.find("\x1b[?1049h"), std::string::npos);
    EXPECT_NE(out.find("\x1b[?7l"), std::string::npos);
    EXPECT_NE(out.find("ab  "), std::string::npos);
    // Byte 1Bh must arrive as an arrow; sent raw, it would start an escape sequence.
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
    // No colour is sent, as 07h is still in force from the first frame.
    EXPECT_EQ(out, "\x1b[?25l\x1b[2;3HZ\x1b[1;1H\x1b[?25h");

    // Two neighbours in a new colour: one move, one colour change.
    s.put(2, 0, "xy", 0x4F);
    out.clear();
    r.render(s.frame(2, 2), out);
    // After "xy" the terminal's cursor already stands at row 2, column 2 of the frame, so no
    // closing move is needed.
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
    // The colour goes back to 07h because "xy" left 4Fh in force.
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
    // The position is sent again along with showing the cursor.
    EXPECT_EQ(out, "\x1b[2;2H\x1b[?25h");
    Frame f = s.frame(1, 1);
    f.cursor_on = false;
    out.clear();
    r.render(f, out);
    EXPECT_EQ(out, "\x1b[?25l");
}

TEST(Renderer, ClipsToASmallTerminal) {
    Renderer r;
    r.set_size(2, 3);
    Screen s(3, 5);
    s.put(0, 0, "abcde");
    s.put(1, 0, "fghij");
    s.put(2, 0, "klmno");
    std::string out;
    r.render(s.frame(2, 0), out);
    EXPECT_NE(out.find("abc"), std::string::npos);
    EXPECT_NE(out.find("fgh"), std::string::npos);
    // The letters l and m are not checked, since escape sequences such as the autowrap and colour
    // ones contain them.
    for (char hidden : {'d', 'e', 'i', 'j', 'k', 'o'})
        EXPECT_EQ(out.find(hidden), std::string::npos) << hidden;
    // The cursor row lies outside the terminal.
    EXPECT_EQ(out.find("\x1b[?25h"), std::string::npos);
    // The prompt goes below the two drawn rows (the last row's line end scrolls).
    out.clear();
    r.finish(out);
    EXPECT_EQ(out, "\x1b[0m\x1b[2;1H\r\n\x1b[?7h\x1b[?25h");
}

TEST(Renderer, NewSizeOrGeometryRedrawsEverything) {
    Renderer r;
    r.set_size(10, 40);
    Screen s(2, 2);
    s.put(0, 0, "pq");
    std::string out;
    r.render(s.frame(), out);
    // The cells stay the same here; the new terminal size alone must force the redraw.
    r.set_size(12, 40);
    out.clear();
    r.render(s.frame(), out);
    EXPECT_NE(out.find("\x1b[2J"), std::string::npos);
    EXPECT_NE(out.find("pq"), std::string::npos);

    Screen tall(4, 2);
    out.clear();
    r.render(tall.frame(), out);
    EXPECT_NE(out.find("\x1b[2J"), std::string::npos);
    out.clear();
    r.finish(out);
    // The closing move goes to row 4, the last row of the taller screen, not row 2 of the earlier
    // one.
    EXPECT_EQ(out, "\x1b[0m\x1b[4;1H\r\n\x1b[?7h\x1b[?25h");
}

}  // namespace
