// The other kinds of art on the canvas: AVATAR codes (with ANSI inside), PCBoard's @X
// attributes and @CLS@, and BIN's pairs of character and attribute.
#include <gtest/gtest.h>

#include <string>

#include "read_support.h"

namespace {

using readtest::read;

std::string b(std::initializer_list<int> v) {
    std::string s;
    for (int c : v) s.push_back(char(c));
    return s;
}

TEST(ReadAvatar, CodesOnTheCanvas) {
    struct Case {
        const char* name;
        std::string in;
        int row;
        std::string text;
    } cases[] = {
        {"repeat", b({0x19, '-', 5}) + "X", 0, "-----X"},
        {"repeat of zero", b({0x19, '-', 0}) + "X", 0, "X"},
        {"repeat again", b({0x19, 0x19, '=', 3}), 0, "==="},
        {"a command after repeat", b({0x19, 0x16, 0x06}) + "X", 0, " X"},
        {"go to row 3 column 5", b({0x16, 0x08, 3, 5}) + "X", 2, "    X"},
        {"go to 0 0 is the corner", "AB" + b({0x16, 0x08, 0, 0}) + "X", 0, "XB"},
        {"up left down right",
         "AB\r\nCD" + b({0x16, 0x03, 0x16, 0x05, 0x16, 0x05}) + "x" + b({0x16, 0x04, 0x16, 0x06}) +
             "y",
         1, "CDy"},
        {"clear to the end of the line", "ABCD" + b({0x16, 0x08, 1, 2, 0x16, 0x07}), 0, "A"},
        {"clear an area", "ABCD\r\nEFGH\r\nIJKL" + b({0x16, 0x08, 1, 2, 0x16, 0x0C, 0x1E, 2, 2}), 1,
         "E  H"},
        {"a pattern", b({0x16, 0x19, 3, 'A', 'B', 'C', 2}) + "!", 0, "ABCABC!"},
        {"a pattern of none", b({0x16, 0x19, 3, 'A', 'B', 'C', 0}) + "!", 0, "!"},
        {"an unknown command", b({0x16, 0x0B}) + "X", 0, "X"},
        {"a form feed clears", "AB\r\nCD" + b({0x0C}) + "X", 0, "X"},
        {"ANSI inside", "A\x1b[5CB", 0, "A     B"},
        {"a code cut off", "AB" + b({0x16, 0x08, 3}), 0, "AB"},
        {"an end-of-file byte as an operand", b({0x19, '*', 0x1A}) + "X", 0,
         std::string(26, '*') + "X"},
        {"an end-of-file byte of its own", "AB" + b({0x1A}) + "X", 0, "AB"},
    };
    for (const Case& c : cases) {
        const auto r = read(c.in, "art.avt");
        ASSERT_TRUE(r.ok) << c.name;
        EXPECT_EQ(r.info.kind, sr::Kind::Avatar);
        EXPECT_EQ(r.text(c.row), c.text) << c.name;
    }
}

TEST(ReadAvatar, AttributesAndScrolling) {
    // Cyan on black before any attribute, as after a form feed; ^V^A sets, ^V^B blinks.
    const auto r = read("a" + b({0x16, 0x01, 0x1F}) + "b" + b({0x16, 0x02}) + "c" + b({0x0C}) + "d",
                        "art.avt");
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.attr(0, 0), 0x03);  // d, after the clear
    const auto r2 = read("a" + b({0x16, 0x01, 0x1F}) + "b" + b({0x16, 0x02}) + "c", "art.avt");
    EXPECT_EQ(r2.attr(0, 0), 0x03);
    EXPECT_EQ(r2.attr(0, 1), 0x1F);
    EXPECT_EQ(r2.attr(0, 2), 0x9F);
    // The area of rows 2 to 3 scrolls up once: the row below it stays.
    const auto s = read("A\r\nB\r\nC\r\nD" + b({0x16, 0x0A, 1, 1, 0, 2, 79}), "art.avt");
    EXPECT_EQ(s.text(0), "A");
    EXPECT_EQ(s.text(1), "C");
    EXPECT_EQ(s.text(2), "");
    EXPECT_EQ(s.text(3), "D");
    // A clear of an area takes its attribute; a byte FFh leaves an operand awaited.
    const auto c =
        read("ABCD" + b({0x16, 0x08, 1, 1, 0x16, 0x0C, 0xFF, 0x1E, 1, 1}) + "x", "art.avt");
    EXPECT_EQ(c.text(0), "x CD");
    EXPECT_EQ(c.attr(0, 1), 0x1E);
}

TEST(ReadAvatar, InAnsiArtTheCodesAreGlyphs) {
    const std::string in = "A" + b({0x16, 0x01, 0x1F}) + "B" + b({0x19, '-', 3});
    const auto r = read(in, "art.ans");
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.text(0), in);
    EXPECT_EQ(r.attr(0, 3), 0x07);
}

TEST(ReadPcboard, AttributeCodesAndClear) {
    struct Case {
        const char* name;
        std::string in;
        std::string text;
        int col;
        std::uint8_t attr;
    } cases[] = {
        {"@X sets background and foreground", "@X1FHi", "Hi", 0, 0x1F},
        {"lower-case hex", "@X4cHi", "Hi", 1, 0x4C},
        {"blink bit", "@XF0Hi", "Hi", 0, 0xF0},
        {"not a code", "@XZ1Hi", "@XZ1Hi", 0, 0x07},
        {"an e-mail address is text", "me@deb.org", "me@deb.org", 2, 0x07},
        {"@CLS@ clears", "AB\r\nCD@CLS@@X0AE", "E", 0, 0x0A},
        {"cut off", "A@X1", "A@X1", 1, 0x07},
        {"ANSI after", "@X1F\x1b[0;31mR", "R", 0, 0x04},
    };
    for (const Case& c : cases) {
        const auto r = read(c.in, "art.pcb");
        ASSERT_TRUE(r.ok) << c.name;
        EXPECT_EQ(r.info.kind, sr::Kind::Pcboard);
        EXPECT_EQ(r.text(0), c.text) << c.name;
        EXPECT_EQ(r.attr(0, c.col), c.attr) << c.name;
    }
    // In ANSI art the codes are text.
    EXPECT_EQ(read("@X1FHi").text(0), "@X1FHi");
}

TEST(ReadBin, PairsAtTheWidth) {
    std::string cells;
    for (int i = 0; i < 170; i++) cells += b({'a' + i % 26, i % 256});
    const auto r = read(cells + "z", "art.bin");  // an odd last byte is no cell
    ASSERT_TRUE(r.ok) << r.err;
    EXPECT_EQ(r.info.kind, sr::Kind::Bin);
    EXPECT_EQ(r.cells.cols, 160);
    EXPECT_EQ(r.cells.rows, 2);
    EXPECT_EQ(r.ch(1, 9), 'a' + 169 % 26);
    EXPECT_EQ(r.attr(1, 9), 169);
    EXPECT_EQ(r.text(1).size(), 10u);
    // Control bytes, ESC and the end-of-file byte are cells too.
    const auto c = read(b({0x1B, 0x1A, 0x0D, 0x0A, 0x1A, 0x4F}), "art.bin");
    EXPECT_EQ(c.ch(0, 0), 0x1B);
    EXPECT_EQ(c.attr(0, 0), 0x1A);
    EXPECT_EQ(c.ch(0, 1), 0x0D);
    EXPECT_EQ(c.ch(0, 2), 0x1A);
    EXPECT_EQ(c.attr(0, 2), 0x4F);
    // The width from the record (BinaryText: twice the file type), the record not drawn.
    const auto w = read(cells.substr(0, 80 * 2) + readtest::sauce(40, 0, 0, nullptr, 5), "x.bin");
    EXPECT_EQ(w.cells.cols, 80);
    EXPECT_EQ(w.cells.rows, 1);
}

}  // namespace

namespace {

TEST(ReadAvatar, RepeatsHaveALimit) {
    // A pattern of 33 repeats of 255, drawn 255 times: 2 million bytes from 103.
    std::string pattern;
    for (int i = 0; i < 33; i++) pattern += b({0x19, 'x', 255});
    std::string file;
    for (int i = 0; i < 60; i++) file += b({0x16, 0x19, int(pattern.size())}) + pattern + b({255});
    sr::ReadOptions o;
    o.layout = sr::Layout::Screen;
    const auto r = read(file, "a.avt", o);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.err, "the art repeats more than 100000000 bytes, the limit of its AVATAR repeats");
    // Below the limit, drawn.
    const auto few = read(file.substr(0, (pattern.size() + 4) * 10), "a.avt", o);
    EXPECT_TRUE(few.ok) << few.err;
}

}  // namespace
