// ANSI art laid out on a canvas: the art alone from its first row, lines ended by LF alone,
// long parameters, rows addressed past a screen, colours of 256 and of 24 bits, control
// bytes as glyphs.
#include <gtest/gtest.h>

#include <string>

#include "read_support.h"

namespace {

using readtest::read;

TEST(ReadAnsi, TheArtAloneFromTheCanvasTopLeft) {
    const auto r = read("\x1b[0;1;33mAB\r\nCD");
    ASSERT_TRUE(r.ok) << r.err;
    EXPECT_EQ(r.info.kind, sr::Kind::Ansi);
    EXPECT_EQ(r.info.layout, sr::Layout::Canvas);
    EXPECT_EQ(r.cells.cols, 80);
    EXPECT_EQ(r.cells.rows, 2);
    EXPECT_EQ(r.text(0), "AB");
    EXPECT_EQ(r.text(1), "CD");
    EXPECT_EQ(r.attr(0, 0), 0x0E);
    // A clear and a cursor home before the art change nothing of it.
    const auto cleared = read("\x1b[2J\x1b[1;1H\x1b[0;1;33mAB\r\nCD");
    EXPECT_EQ(cleared.cells, r.cells);
    EXPECT_EQ(cleared.info.layout, sr::Layout::Canvas);
}

TEST(ReadAnsi, LineFeedsAloneEndLinesWhenTheFileHasNoCarriageReturn) {
    const auto lf = read("AB\nCD\n");
    ASSERT_TRUE(lf.ok);
    EXPECT_TRUE(lf.info.lf_is_crlf);
    EXPECT_EQ(lf.text(1), "CD");
    // One CR in the file: LF only moves down, as a terminal does.
    const auto mixed = read("AB\nCD\r\n");
    EXPECT_FALSE(mixed.info.lf_is_crlf);
    EXPECT_EQ(mixed.text(1), "  CD");
    // The option decides either way.
    sr::ReadOptions o;
    o.lf_is_crlf = false;
    EXPECT_EQ(read("AB\nCD\n", "a.ans", o).text(1), "  CD");
    o.lf_is_crlf = true;
    EXPECT_EQ(read("AB\nCD\r\n", "a.ans", o).text(1), "CD");
}

TEST(ReadAnsi, ControlBytesAreGlyphsAndAvatarLeadInsToo) {
    // 16h, 19h and 0Ch begin AVATAR codes only in AVATAR files; BS and BEL are glyphs.
    const auto r =
        read(std::string("\x16\x01\x1f"
                         "A\x19"
                         "B\x03\x0c\x08\x07",
                         10));
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.text(0), std::string("\x16\x01\x1f"
                                     "A\x19"
                                     "B\x03\x0c\x08\x07",
                                     10));
    EXPECT_EQ(r.attr(0, 3), 0x07);
}

TEST(ReadAnsi, TabsWrapAndSaveRestore) {
    struct Case {
        const char* name;
        std::string in;
        int row;
        std::string text;
    } cases[] = {
        {"tab to the next multiple of 8", "A\tB\tC", 0, "A       B       C"},
        {"tab at the edge stays in the last column", std::string(78, '-') + "\tX", 0,
         std::string(78, '-') + " X"},
        {"wrap at the right edge", std::string(80, '-') + "XY", 1, "XY"},
        {"save and restore", "AB\x1b[s\r\n\r\nCD\x1b[uEF", 0, "ABEF"},
        {"restore without a save goes home", "AB\x1b[uX", 0, "XB"},
        {"ESC 7 and ESC 8",
         "AB\x1b"
         "7\r\nCD\x1b"
         "8E",
         0, "ABE"},
        {"erase to the end of the line", "ABCDEF\x1b[3D\x1b[K", 0, "ABC"},
        {"erase the whole line", "ABCDEF\x1b[2K", 0, ""},
        {"erase characters", "ABCDEF\x1b[1;2H\x1b[2X", 0, "A  DEF"},
        {"insert and delete characters", "ABCDEF\x1b[1;2H\x1b[2@\x1b[1;5H\x1b[P", 0, "A  BDEF"},
        {"unknown and private sequences are consumed", "A\x1b[?25h\x1b[=7hB\x1b[5zC\x1b(BD", 0,
         "ABCD"},
    };
    for (const Case& c : cases) {
        const auto r = read(c.in);
        ASSERT_TRUE(r.ok) << c.name;
        EXPECT_EQ(r.text(c.row), c.text) << c.name;
    }
}

TEST(ReadAnsi, ParametersOfAnyLength) {
    // ESC[255D moves 255 columns left (to the first), not 25 then 5.
    const auto r = read(std::string(70, '-') + "\x1b[255DX\x1b[00000000000000000003CY");
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.text(0), "X" + std::string(3, '-') + "Y" + std::string(65, '-'));
    // A count past any canvas saturates: the cursor stops at the edge.
    const auto far = read("\x1b[99999999999999999999CZ");
    EXPECT_EQ(far.ch(0, 79), 'Z');
    // Many parameters: those past the sixteenth are consumed.
    const auto many = read("\x1b[1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;31mR");
    EXPECT_EQ(many.attr(0, 0), 0x0F);
}

TEST(ReadAnsi, AbsoluteRowsAreCountedFromTheCanvasTop) {
    const auto r = read("top\r\n\x1b[30;5HX\x1b[24;1HY\x1b[7;80HZ");
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.info.layout, sr::Layout::Canvas);
    EXPECT_EQ(r.cells.rows, 30);
    EXPECT_EQ(r.text(0), "top");
    EXPECT_EQ(r.ch(6, 79), 'Z');
    EXPECT_EQ(r.ch(29, 4), 'X');
    EXPECT_EQ(r.ch(23, 0), 'Y');
    // Up and down moves on a canvas taller than a screen.
    const auto moves = read("\x1b[40BA\x1b[20AB");
    EXPECT_EQ(moves.ch(40, 0), 'A');
    EXPECT_EQ(moves.ch(20, 1), 'B');
    EXPECT_EQ(moves.info.layout, sr::Layout::Canvas);
}

TEST(ReadAnsi, SixteenColoursAndTheBrightSets) {
    struct Case {
        const char* sgr;
        std::uint8_t attr;
    } cases[] = {
        {"", 0x07},          {"0", 0x07},       {"1", 0x0F},       {"1;33", 0x0E},
        {"0;1;37;44", 0x1F}, {"5;31", 0x84},    {"31;45", 0x54},   {"91", 0x0C},
        {"104", 0x97},       {"1;22", 0x07},    {"5;25", 0x07},    {"7", 0x70},
        {"1;34;47;7", 0x1F}, {"32;39", 0x07},   {"42;49", 0x07},   {"38;5;9", 0x0C},
        {"48;5;4", 0x17},    {"38;5;12", 0x09}, {"48;5;15", 0xF7},
    };
    for (const auto& c : cases) {
        const auto r = read(std::string("\x1b[") + c.sgr + "mX");
        ASSERT_TRUE(r.ok) << c.sgr;
        EXPECT_EQ(r.attr(0, 0), c.attr) << c.sgr;
        EXPECT_TRUE(r.cells.colours.empty()) << c.sgr;
        EXPECT_FALSE(r.info.truecolour) << c.sgr;
    }
}

TEST(ReadAnsi, ColoursOf256And24BitsAreKeptPerCell) {
    using out::Rgb;
    const auto r = read(
        "A\x1b[38;5;196mB\x1b[48;2;1;2;3mC\x1b[0mD\x1b[1;10;20;30tE\x1b[0;40;50;60tF\x1b[38;5;232;"
        "48;5;255mG\x1b[31mH");
    ASSERT_TRUE(r.ok);
    ASSERT_TRUE(r.info.truecolour);
    ASSERT_EQ(r.cells.colours.size(), size_t(r.cells.rows * r.cells.cols));
    const auto at = [&](int col) { return r.cells.colours[size_t(col)]; };
    const Rgb grey{170, 170, 170}, black{0, 0, 0}, red{170, 0, 0};
    EXPECT_EQ(at(0), (out::ColourPair{grey, black}));  // drawn before: its palette colours
    EXPECT_EQ(at(1), (out::ColourPair{Rgb{255, 0, 0}, black}));
    EXPECT_EQ(at(2), (out::ColourPair{Rgb{255, 0, 0}, Rgb{1, 2, 3}}));
    EXPECT_EQ(at(3), (out::ColourPair{grey, black}));
    EXPECT_EQ(at(4), (out::ColourPair{Rgb{10, 20, 30}, black}));
    EXPECT_EQ(at(5), (out::ColourPair{Rgb{10, 20, 30}, Rgb{40, 50, 60}}));
    EXPECT_EQ(at(6), (out::ColourPair{Rgb{8, 8, 8}, Rgb{238, 238, 238}}));
    EXPECT_EQ(at(7), (out::ColourPair{red, Rgb{238, 238, 238}}));
    EXPECT_EQ(at(8), (out::ColourPair{grey, black}));  // blank, never drawn
    EXPECT_EQ(r.attr(0, 7), 0x04);
    // The cube: 16 + 36r + 6g + b.
    const auto cube = read("\x1b[38;5;110mX");
    EXPECT_EQ(cube.cells.colours[0].fg, (Rgb{135, 175, 215}));
    // A colour without its operands is dropped with the rest of the sequence.
    const auto cut = read("\x1b[38;5mX\x1b[38;2;1;2mY");
    EXPECT_TRUE(cut.cells.colours.empty());
}

TEST(ReadAnsi, ColoursOnRowsGrownAndErasedAfterwards) {
    // The colours follow the cells: rows grown below, erased in the pen's colours.
    const auto r = read("\x1b[48;2;9;9;9mA\r\n\r\nB\x1b[K");
    ASSERT_TRUE(r.ok);
    ASSERT_EQ(r.cells.rows, 3);
    EXPECT_EQ(r.cells.colours[size_t(80 * 2 + 79)].bg, (out::Rgb{9, 9, 9}));
    EXPECT_EQ(r.cells.colours[size_t(80 + 5)].bg, (out::Rgb{0, 0, 0}));
}

TEST(ReadAnsi, EndOfFileByteEndsTheArt) {
    const auto r = read(
        "AB\x1a"
        "CD");
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.text(0), "AB");
    EXPECT_EQ(r.info.content, 2u);
}

TEST(ReadAnsi, AnEmptyFileIsOneBlankRow) {
    const auto r = read("");
    ASSERT_TRUE(r.ok) << r.err;
    EXPECT_EQ(r.cells.rows, 1);
    EXPECT_EQ(r.text(0), "");
}

}  // namespace
