// The SAUCE part read and never drawn: the width, iCE, letter spacing and font it gives,
// each overridden by an option; a record cut short and widths of 0 and 65535.
#include <gtest/gtest.h>

#include <string>

#include "out/sauce.h"
#include "read_support.h"

namespace {

using readtest::read;
using readtest::sauce;

// Passed to sauce() as the file type; the data type beside it defaults to 1, so most records here
// are the pair 1/1.
constexpr std::uint8_t ANSI = 1;

TEST(ReadSauce, TheRecordItsCommentsAndTheEndOfFileByteAreNotDrawn) {
    testsauce::Fields f;
    f.comments = 2;
    f.fill = '\0';
    // The block is its 5-byte name and two lines of 64 bytes, 133 in all; the number of lines must
    // agree with f.comments.
    const std::string comments = "COMNT" + std::string(64, 'c') + std::string(64, 'd');
    // COMNT stays out of this literal: a hex escape takes every hex digit that follows it, and C
    // is one.
    const auto r = read("AB\r\nCD\x1a" + comments + testsauce::record(f));
    ASSERT_TRUE(r.ok) << r.err;
    ASSERT_TRUE(r.info.sauce);
    EXPECT_TRUE(r.info.sauce->comment_block);
    EXPECT_EQ(r.cells.rows, 2);
    EXPECT_EQ(r.text(0), "AB");
    EXPECT_EQ(r.text(1), "CD");
    // Two letters, CR, LF and two letters: the content ends before the 1Ah byte, which is not
    // counted.
    EXPECT_EQ(r.info.content, 6u);
    // Without the end-of-file byte, the same.
    const auto bare = read("AB\r\nCD" + sauce(ANSI, 80));
    EXPECT_EQ(bare.cells, r.cells);
}

TEST(ReadSauce, TheFieldsOfTheRecord) {
    // 15h is 10101 in binary: bit 0 turns iCE on, and bits 1 and 2 hold 2, which stands for 9-dot
    // letter spacing.
    std::string rec = sauce(ANSI, 132, 0x15, "IBM VGA50 437");
    // Eight bytes replace eight, so the fixed offsets written below still fall on their fields.
    rec.replace(82, 8, "20261231");
    rec[98] = 40;  // TInfo2: the rows
    rec[100] = 3;
    rec[102] = 4;
    const std::string file = "X" + rec;
    // The parser is called alone first, so that a field misread shows here and not as a wrong
    // choice of the reader.
    const auto s = out::parse_sauce(
        std::span(reinterpret_cast<const std::uint8_t*>(file.data()), file.size()), file.size());
    ASSERT_TRUE(s);
    EXPECT_EQ(s->tinfo1, 132);
    EXPECT_EQ(s->tinfo2, 40);
    EXPECT_EQ(s->tinfo3, 3);
    EXPECT_EQ(s->tinfo4, 4);
    EXPECT_EQ(s->tinfos, "IBM VGA50 437");
    EXPECT_EQ(s->date, "20261231");
    EXPECT_TRUE(s->ice);
    EXPECT_EQ(s->dots, 9);

    const auto r = read(file);
    ASSERT_TRUE(r.ok) << r.err;
    EXPECT_EQ(r.info.width, 132);
    EXPECT_TRUE(r.info.ice);
    EXPECT_EQ(r.info.dots, 9);
    EXPECT_EQ(r.info.font, "IBM VGA50 437");
    // The height comes from the font's name, not from TInfo2, which holds 40.
    EXPECT_EQ(r.info.font_height, 8);
    EXPECT_EQ(r.cells.glyph_height, 8);
}

// A code page after the name is kept and does not change the height. A name that is not known
// falls back to IBM VGA at 16 lines; IBM VGAX shows that a known name followed by other letters is
// not a match.
TEST(ReadSauce, FontNamesChooseTheGlyphHeight) {
    struct Case {
        const char* font;
        int height;
        const char* name;
    } cases[] = {
        {"IBM VGA", 16, "IBM VGA"},
        {"IBM VGA 437", 16, "IBM VGA 437"},
        {"IBM VGA50", 8, "IBM VGA50"},
        {"IBM VGA50 850", 8, "IBM VGA50 850"},
        {"IBM EGA", 14, "IBM EGA"},
        {"IBM EGA 865", 14, "IBM EGA 865"},
        {"IBM EGA43", 8, "IBM EGA43"},
        {"IBM EGA43 437", 8, "IBM EGA43 437"},
        {"Amiga Topaz 1", 16, "IBM VGA"},
        {"IBM VGAX", 16, "IBM VGA"},
        {"", 16, "IBM VGA"},
    };
    for (const auto& c : cases) {
        const auto r = read("A" + sauce(ANSI, 80, 0, c.font));
        ASSERT_TRUE(r.ok) << c.font;
        EXPECT_EQ(r.info.font_height, c.height) << c.font;
        EXPECT_EQ(r.info.font, c.name) << c.font;
    }
}

TEST(ReadSauce, WithoutARecordEightyColumnsEightDotsNoIce) {
    // At 80 columns the 100 characters wrap: 80 on row 0 and 20 on row 1.
    const auto r = read(std::string(100, 'x'));
    ASSERT_TRUE(r.ok);
    EXPECT_FALSE(r.info.sauce);
    EXPECT_EQ(r.info.width, 80);
    EXPECT_EQ(r.info.dots, 8);
    EXPECT_FALSE(r.info.ice);
    EXPECT_EQ(r.info.font_height, 16);
    EXPECT_EQ(r.text(1), std::string(20, 'x'));
}

TEST(ReadSauce, OneHundredSixtyColumnsFromTheRecord) {
    // The 150 characters fit one row only if the record's width is used; at 80 columns they would
    // take two, and Y would be on a third.
    const auto r = read(std::string(150, 'x') + "\r\nY" + sauce(ANSI, 160));
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.cells.cols, 160);
    EXPECT_EQ(r.cells.rows, 2);
    EXPECT_EQ(r.text(0), std::string(150, 'x'));
    EXPECT_EQ(r.text(1), "Y");
}

TEST(ReadSauce, OptionsOverrideTheRecord) {
    // Each option differs from what the record says (160 columns, iCE on, 8 dots, an 8-line font),
    // so a value taken from the record fails the test.
    sr::ReadOptions o;
    o.width = 40;
    o.ice = false;
    o.dots = 9;
    o.font_height = 14;
    const auto r = read(std::string(50, 'x') + sauce(ANSI, 160, 0x03, "IBM VGA50"), "a.ans", o);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.info.width, 40);
    EXPECT_FALSE(r.info.ice);
    EXPECT_EQ(r.info.dots, 9);
    EXPECT_EQ(r.info.font_height, 14);
    // The font's name follows the height chosen: 14 lines give IBM EGA, although the record names
    // IBM VGA50.
    EXPECT_EQ(r.info.font, "IBM EGA");
    // 50 characters at 40 columns leave 10 for the second row.
    EXPECT_EQ(r.text(1), std::string(10, 'x'));
    // Choices out of range are refused with the reason.
    void (*const choices[])(sr::ReadOptions&) = {
        [](sr::ReadOptions& x) { x.width = 0; }, [](sr::ReadOptions& x) { x.width = 1001; },
        [](sr::ReadOptions& x) { x.dots = 7; }, [](sr::ReadOptions& x) { x.font_height = 12; }};
    // Each choice spoils one field of fresh options, and the art has no record, so the refusal can
    // come only from that field.
    for (auto bad : choices) {
        sr::ReadOptions b;
        bad(b);
        const auto refused = read("A", "a.ans", b);
        EXPECT_FALSE(refused.ok);
        EXPECT_NE(refused.err, "");
    }
}

TEST(ReadSauce, WidthsOfZeroAndOfTooManyColumns) {
    // 0: no width given, the kind's own.
    const auto zero = read(std::string(90, 'x') + sauce(ANSI, 0));
    ASSERT_TRUE(zero.ok) << zero.err;
    EXPECT_EQ(zero.info.width, 80);
    // For data type 5 the width is twice the file type, so it is the file type of 0 that leaves
    // the width out here.
    const auto zero_bin = read(std::string(400, 'x') + sauce(0, 0, 0, nullptr, 5), "a.bin");
    ASSERT_TRUE(zero_bin.ok) << zero_bin.err;
    EXPECT_EQ(zero_bin.info.width, 160);
    // 65535: past the limit, refused; a width given in the options reads it.
    const auto huge = read("A" + sauce(ANSI, 65535));
    EXPECT_FALSE(huge.ok);
    EXPECT_EQ(huge.err, "a SAUCE width of 65535 columns, past the limit of 1000");
    sr::ReadOptions o;
    o.width = 80;
    // The same record as the one refused above: its width is not held to the limit once the
    // options give one.
    const auto chosen = read("A" + sauce(ANSI, 65535), "a.ans", o);
    ASSERT_TRUE(chosen.ok) << chosen.err;
    EXPECT_EQ(chosen.info.width, 80);
    // The limit itself is a width.
    const auto widest = read("A" + sauce(ANSI, 1000));
    ASSERT_TRUE(widest.ok) << widest.err;
    EXPECT_EQ(widest.cells.cols, 1000);
}

TEST(ReadSauce, ARecordCutShortIsRefused) {
    const std::string rec = sauce(ANSI, 80);
    // 127 is one byte short. That file has 130 bytes, so 128 back from its end is the 1Ah byte at
    // offset 2, while the record's name starts at offset 3: looking only at the place of a full
    // record would miss it.
    for (size_t keep : {7u, 60u, 127u}) {
        const auto r = read("AB\x1a" + rec.substr(0, keep));
        EXPECT_FALSE(r.ok) << keep;
        EXPECT_EQ(r.err, "a SAUCE record cut short: " + std::to_string(keep) + " of its 128 bytes");
    }
    // Fewer bytes than its name are the art's own.
    const auto tiny = read("ABSAUCE");
    ASSERT_TRUE(tiny.ok);
    EXPECT_EQ(tiny.text(0), "ABSAUCE");
}

// Neither the record nor the name wins outright: .avt turns a 1/1 record into Avatar, while file
// type 5 makes Avatar of a file named .ans. The extension is matched in either case, and a dot in
// a directory's name is not one.
TEST(ReadSauce, TheKindFromTheRecord) {
    struct Case {
        std::uint8_t data_type, file_type;
        const char* name;
        sr::Kind kind;
    } cases[] = {
        {1, 1, "a.avt", sr::Kind::Avatar},   {1, 5, "a.ans", sr::Kind::Avatar},
        {1, 4, "a.ans", sr::Kind::Pcboard},  {5, 40, "a.ans", sr::Kind::Bin},
        {1, 0, "a.pcb", sr::Kind::Pcboard},  {1, 0, "A.ANS", sr::Kind::Ansi},
        {1, 1, "dir.bin/a", sr::Kind::Ansi},
    };
    for (const auto& c : cases) {
        // sauce() takes the file type first and the data type last, the reverse of the table's
        // order.
        const auto r = read("AB" + sauce(c.file_type, 0, 0, nullptr, c.data_type), c.name);
        ASSERT_TRUE(r.ok) << c.name;
        // The types are cast to int for the message, since a stream prints a uint8_t as a
        // character.
        EXPECT_EQ(r.info.kind, c.kind)
            << int(c.data_type) << "/" << int(c.file_type) << " " << c.name;
    }
    // BinaryText gives its width as twice the file type.
    EXPECT_EQ(read("AB" + sauce(40, 0, 0, nullptr, 5)).info.width, 80);
}

}  // namespace
