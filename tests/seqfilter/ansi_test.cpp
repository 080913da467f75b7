// The ANSI stage on the view window of a fresh virtual PC.
#include <gtest/gtest.h>

#include <cstring>

#include "seqfilter/screen_helpers.h"

using namespace sftest;

namespace {

struct ParseCase {
    const char* text;
    u8 p1, p2, p3, p4;
    u16 c;
};

TEST(AnsiParse, ParametersFromText) {
    const ParseCase cases[] = {
        {"", 0, 0, 0, 0, 0},
        {"5", 5, 0, 0, 0, 0},
        {"25", 25, 0, 0, 0, 0},
        {"255", 25, 5, 0, 0, 1},  // a third digit begins the next parameter
        {"100", 10, 0, 0, 0, 1},
        {"1;;5", 1, 5, 0, 0, 1},  // an empty middle parameter does not count
        {";10", 0, 10, 0, 0, 1},
        {";;;", 0, 0, 0, 0, 0},
        {"123;", 12, 3, 0, 0, 1},
        {"0;1;37;44", 0, 1, 37, 44, 3},
        {"0;1;33;44;5", 0, 1, 33, 44, 3},  // two-digit fourth: the rest is ignored
        {"12345678", 12, 34, 56, 78, 3},
        {"1;2;3;4", 1, 2, 3, 4, 3},
        {"99;99", 99, 99, 0, 0, 1},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.text);
        ANSI_CLEAR();
        ANSI_SEQ.INSEQ = 0x1B;
        std::strcpy(ANSI_SEQ.TEXT, k.text);
        ANSI_PARSE();
        EXPECT_EQ(ANSI_SEQ.P1, k.p1);
        EXPECT_EQ(ANSI_SEQ.P2, k.p2);
        EXPECT_EQ(ANSI_SEQ.P3, k.p3);
        EXPECT_EQ(ANSI_SEQ.P4, k.p4);
        EXPECT_EQ(ANSI_SEQ.C, k.c);
        EXPECT_EQ(ANSI_SEQ.INSEQ, 0x1B);
    }
}

TEST(AnsiParse, FifthParameterAfterOneDigitFourthAbandons) {
    for (const char* t : {"0;1;33;4;5", "1;2;3;4;"}) {
        SCOPED_TRACE(t);
        ANSI_CLEAR();
        ANSI_SEQ.INSEQ = 0x1B;
        std::strcpy(ANSI_SEQ.TEXT, t);
        ANSI_PARSE();
        EXPECT_EQ(ANSI_SEQ.INSEQ, 0);
        EXPECT_EQ(ANSI_SEQ.P1 | ANSI_SEQ.P2 | ANSI_SEQ.P3 | ANSI_SEQ.P4, 0);
        EXPECT_EQ(ANSI_SEQ.C, 0);
        EXPECT_EQ(ANSI_SEQ.TEXT[0], 0);
    }
}

struct MoveCase {
    const char* seq;
    u16 x0, y0;  // window position before
    u16 x, y;    // after
};

TEST(AnsiCursor, Movements) {
    const MoveCase cases[] = {
        {"\x1b[A", 5, 3, 5, 2},
        {"\x1b[10A", 0, 2, 0, 0},
        {"\x1b[0A", 4, 4, 4, 3},  // a count of 0 moves one
        {"\x1b[B", 0, 0, 0, 1},
        {"\x1b[100B", 0, 0, 0, 1},  // P1 10, P2 0: the count is the last one, 0 -> 1
        {"\x1b[99B", 0, 0, 0, 25},  // limited by the screen's row count, not rows - 1
        {"\x1b[1;3B", 0, 0, 0, 3},
        {"\x1b[C", 0, 0, 1, 0},
        {"\x1b[99C", 0, 0, 79, 0},
        {"\x1b[D", 0, 6, 0, 6},
        {"\x1b[5D", 3, 0, 0, 0},
        {"\x1b[255D", 10, 0, 5, 0},
        {"\x1b[H", 30, 10, 0, 0},
        {"\x1b[5;10H", 0, 0, 9, 4},
        {"\x1b[5;10f", 0, 0, 9, 4},
        {"\x1b[1;;5H", 9, 9, 4, 0},
        {"\x1b[;10H", 0, 5, 9, 0},
        {"\x1b[0;0H", 7, 7, 0, 0},
        {"\x1b[99;1H", 0, 0, 0, 98},  // the row is not limited here
        {"\x1b[3;99H", 0, 0, 79, 2},
        {"\x1b"
         "5A",
         0, 7, 0, 2},               // ESC without the bracket
        {"\x1b[[[2C", 0, 0, 2, 0},  // brackets inside a sequence are consumed
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::PrintToString(k.seq));
        open_view();
        WINGOTOXY(k.x0, k.y0);
        EXPECT_EQ(feed(k.seq), "");
        EXPECT_EQ(VIDEO.XPOS, k.x);
        EXPECT_EQ(VIDEO.YPOS, k.y);
    }
}

TEST(AnsiCursor, SaveAndRestore) {
    open_view();
    feed("\x1b[u");
    EXPECT_EQ(VIDEO.XPOS, 0);
    EXPECT_EQ(VIDEO.YPOS, 0);
    feed("\x1b[4;8H\x1b[s\x1b[10;20Habc\x1b[u");
    EXPECT_EQ(VIDEO.XPOS, 7);
    EXPECT_EQ(VIDEO.YPOS, 3);
    feed("Z");
    EXPECT_EQ(ch(4, 7), 'Z');  // window row 3 is screen row 4
}

TEST(AnsiCursor, RowBelowWindowScrollsAtNextCharacter) {
    open_view();
    feed("\x1b[24;1Hlast\x1b[30;1H");
    EXPECT_EQ(text(24, 0, 4), "last");
    EXPECT_EQ(VIDEO.YPOS, 29);
    feed("x");
    // The row is brought to the window's last one: six scrolls.
    EXPECT_EQ(ch(24, 0), 'x');
    EXPECT_EQ(text(18, 0, 4), "last");
    EXPECT_EQ(VIDEO.YPOS, 23);
}

struct AttrCase {
    const char* seq;
    u8 attr;
};

TEST(AnsiAttribute, FromTheFourFields) {
    const AttrCase cases[] = {
        {"\x1b[1m", 0x08},  // the foreground is 0 at load
        {"\x1b[m", 0x07},
        {"\x1b[0m", 0x07},
        {"\x1b[0;1;37;44m", 0x1F},
        {"\x1b[1;33m", 0x0E},
        {"\x1b[5;31m", 0x84},
        {"\x1b[0;1;33;4;5m", 0x07},   // abandoned: acts as ESC[m
        {"\x1b[0;1;33;44;5m", 0x1E},  // the fifth is ignored
        {"\x1b[0;1;39m", 0x0F},       // 38 and 39 have no effect
        {"\x1b[0;38;41m", 0x47},
        {"\x1b[48;31m", 0x04},     // neither do 48 and 49
        {"\x1b[1;2m", 0x00},       // 2 turns bold off in the second position
        {"\x1b[0;1;2m", 0x0F},     // but not in the third
        {"\x1b[0;1;37;2m", 0x0F},  // nor in the fourth
        {"\x1b[0;5;44m", 0x97},
        {"\x1b[37;40;1m", 0x0F},
        {"\x1b[36;45m", 0x53},
        {"\x1b[7;4;3m", 0x00},  // unlisted values do nothing
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::PrintToString(k.seq));
        open_view();
        EXPECT_EQ(feed(k.seq), "");
        EXPECT_EQ(VIDEO.ATTR, k.attr);
    }
}

TEST(AnsiAttribute, AnAttributeSetElsewhereDoesNotEnter) {
    open_view();
    feed("\x1b[0;44m\x16\x01\x4e");
    EXPECT_EQ(VIDEO.ATTR, 0x4E);
    feed("\x1b[1m");
    EXPECT_EQ(VIDEO.ATTR, 0x1F);
    feed("A");
    EXPECT_EQ(attr(1, 38), 0x1F);
}

struct PassCase {
    const char* in;
    size_t n;
    const char* out;
};

TEST(AnsiFilter, WhatPassesAsText) {
    const PassCase cases[] = {
        {"\x1b[?25h", 6, "?25h"},
        {"\x1b[=7h", 5, "=7h"},
        {"a[b]", 4, "a[b]"},
        {"\x1b[12;24X", 8, "X"},
        {"\x1b[6n\x1b[5n", 8, ""},
        {"\x1b[1;2", 5, ""},    // open at the end: consumed, no effect
        {"\x1b[3\0A", 5, "A"},  // a zero byte ends the sequence
        {"\x1b\x1b[1mX", 6, "X"},
        {"\x1b[2;5\x19-\x03"
         "B",
         9, "B"},  // an AVATAR command inside ends it too
        {"\x1b[1;\x0c"
         "C",
         6, "C"},
        {"\x1b\r\n", 3, "\r\n"},  // a control character is an unknown final
    };
    for (const auto& k : cases) {
        std::string in(k.in, k.n);
        SCOPED_TRACE(testing::PrintToString(in));
        open_view();
        EXPECT_EQ(feed(in), k.out);
    }
}

TEST(AnsiFilter, SequenceInterruptedByAvatarHasNoEffect) {
    open_view();
    WINGOTOXY(10, 5);
    // ^V ^C moves up one row; the ESC[3 before it is dropped, so "A" is text.
    EXPECT_EQ(feed("\x1b[3\x16\x03"
                   "A"),
              "A");
    EXPECT_EQ(VIDEO.YPOS, 4);
    EXPECT_EQ(ch(5, 10), 'A');
}

TEST(AnsiFilter, OverlongParameterTextStaysInItsRoom) {
    open_view();
    std::string seq = "\x1b[";
    seq += std::string(300, '7');
    seq += "C";
    EXPECT_EQ(feed(seq.substr(0, seq.size() - 1)), "");
    EXPECT_EQ(ANSI_SEQ.TEXTPOS, ANSI_TEXT_ROOM);
    EXPECT_EQ(ANSI_SEQ.TEXT[ANSI_TEXT_ROOM], 0);
    WINGOTOXY(0, 0);
    EXPECT_EQ(feed("C"), "");  // the kept text reads 77;77;77;77: 77 columns right
    EXPECT_EQ(VIDEO.XPOS, 77);
}

// Fills window rows 0 to 3 (screen rows 1 to 4) with letters, cursor at window (5, 1).
void fill_some_rows() {
    open_view();
    feed("\x1b[H");
    for (int r = 0; r < 4; r++) feed(std::string(80, char('a' + r)));
    feed("\x1b[2;6H");
}

TEST(AnsiClear, WholeWindowAndToItsEnd) {
    fill_some_rows();
    feed("\x1b[2J");
    for (int r = 1; r < 25; r++) EXPECT_EQ(text(r, 0, 80), std::string(80, ' ')) << r;
    EXPECT_EQ(VIDEO.XPOS, 0);
    EXPECT_EQ(VIDEO.YPOS, 0);

    for (const char* seq : {"\x1b[J", "\x1b[0J", "\x1b[1J"}) {
        SCOPED_TRACE(testing::PrintToString(seq));
        fill_some_rows();
        feed(seq);
        EXPECT_EQ(text(1, 0, 80), std::string(80, 'a'));
        EXPECT_EQ(text(2, 0, 5), "bbbbb");
        EXPECT_EQ(text(2, 5, 75), std::string(75, ' '));
        EXPECT_EQ(text(3, 0, 80), std::string(80, ' '));
        EXPECT_EQ(VIDEO.XPOS, 5);
        EXPECT_EQ(VIDEO.YPOS, 1);
    }

    fill_some_rows();
    feed("\x1b[1;2J");
    EXPECT_EQ(text(2, 0, 80), std::string(80, 'b'));
    EXPECT_EQ(text(3, 0, 80), std::string(80, 'c'));
}

TEST(AnsiClear, ToEndOfLineWhateverTheParameters) {
    for (const char* seq : {"\x1b[K", "\x1b[1K", "\x1b[2K"}) {
        SCOPED_TRACE(testing::PrintToString(seq));
        fill_some_rows();
        feed("\x1b[1;33m");
        feed(seq);
        EXPECT_EQ(text(2, 0, 5), "bbbbb");
        EXPECT_EQ(text(2, 5, 75), std::string(75, ' '));
        EXPECT_EQ(attr(2, 79), 0x0E);
        EXPECT_EQ(text(3, 0, 80), std::string(80, 'c'));
        EXPECT_EQ(VIDEO.XPOS, 5);
    }
}

TEST(AnsiFilter, CursorReportLeavesNoTrace) {
    fill_some_rows();
    const std::string before = page();
    EXPECT_EQ(feed("\x1b[6n\x1b[5n\x1b[n"), "");
    EXPECT_EQ(page(), before);
    EXPECT_EQ(VIDEO.XPOS, 5);
    EXPECT_EQ(VIDEO.YPOS, 1);
}

}  // namespace
