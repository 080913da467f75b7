// The PNG drawn straight from the cells: its pixels are render_cells' pixels for every
// attribute (colour and monochrome, blink and iCE, underline, 8 and 9 dots, each font), and
// its palette holds only the colours that show.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "out/picture.h"
#include "out/sink.h"
#include "support/png_file.h"
#include "support/testutil.h"

namespace {

using out::u8;

// Every character in every attribute: 256 x 256 cells would be large, so rows of 64 cells
// walk the characters while the attribute walks its 256 values.
out::Cells every_cell(bool mono, int height) {
    out::Cells c;
    c.rows = 64;
    c.cols = 64;
    c.mono = mono;
    c.glyph_height = height;
    for (int i = 0; i < 64 * 64; i++) c.bytes.insert(c.bytes.end(), {u8(i * 7), u8(i)});
    return c;
}

std::vector<u8> decode(const std::string& bytes, int& w, int& h) {
    testutil::TempDir dir;
    testutil::write_file(dir.file("p.png"), bytes);
    std::vector<u8> rgb;
    std::string err;
    EXPECT_TRUE(testutil::read_png(dir.file("p.png"), 3, w, h, rgb, err)) << err;
    return rgb;
}

// The cells drawn straight to PNG decode to render_cells' picture of them.
void expect_render_cells_pixels(const out::Cells& c, const out::PictureOptions& o) {
    out::StringSink s;
    std::string err;
    ASSERT_TRUE(out::write_cells_png(s, c, o, err)) << err;
    out::Image want;
    ASSERT_TRUE(out::render_cells(c, o, want, err)) << err;
    int w = 0, h = 0;
    EXPECT_EQ(decode(s.bytes, w, h), want.rgb);
    EXPECT_EQ(w, want.width);
    EXPECT_EQ(h, want.height);
}

TEST(CellsPng, PixelsAreRenderCellsPixels) {
    for (bool mono : {false, true})
        for (int height : {16, 14, 8})
            for (int dots : {8, 9})
                for (bool ice : {false, true}) {
                    SCOPED_TRACE(std::to_string(mono) + " " + std::to_string(height) + " " +
                                 std::to_string(dots) + " " + std::to_string(ice));
                    expect_render_cells_pixels(every_cell(mono, height), {dots, ice, false});
                }
}

// Rows that end in half a byte (an odd number of 9-dot cells) and pictures of fewer than
// 4 bits a pixel are drawn as 4-bit rows too, then cut or repacked.
TEST(CellsPng, OddWidthsAndFewColoursAreRenderCellsPixels) {
    struct Case {
        const char* what;
        int cols;
        bool mono;
        std::vector<u8> cells;  // character, attribute, ...
    } cases[] = {
        {"one line-drawing cell", 1, false, {0xC4, 0x1E}},
        {"monochrome, an underline", 3, true, {'A', 0x07, 0xDB, 0x4F, 'x', 0x01}},
        {"two colours, odd", 5, false, {'A', 0x07, 'B', 0x07, 0xC5, 0x07, ' ', 0x07, 0xB1, 0x07}},
        {"three colours", 3, false, {'A', 0x07, 'B', 0x71, 0xC5, 0x07}},
        {"many colours, odd",
         7,
         false,
         {'a', 0x1F, 'b', 0x2E, 'c', 0x3D, 0xC0, 0x4C, 0xDF, 0x5B, 'f', 0x6A, 0xB2, 0x79}},
    };
    for (const Case& k : cases)
        for (int dots : {8, 9}) {
            SCOPED_TRACE(std::string(k.what) + ", " + std::to_string(dots) + " dots");
            out::Cells c;
            c.rows = 2;
            c.cols = k.cols;
            c.glyph_height = 16;
            c.mono = k.mono;
            // The second row: the same cells from right to left.
            c.bytes = k.cells;
            for (size_t i = k.cells.size(); i > 0; i -= 2)
                c.bytes.insert(c.bytes.end(), {k.cells[i - 2], k.cells[i - 1]});
            expect_render_cells_pixels(c, {dots, false, false});
        }
}

// Blanks in every foreground on one background show one colour: a picture of 1 bit; full
// blocks in one foreground on every background show the foreground only.
TEST(CellsPng, ThePaletteHoldsTheColoursThatShow) {
    struct Case {
        u8 ch;
        bool vary_bg;
        int dots;
        int bits;
    } cases[] = {{' ', false, 8, 1}, {0xDB, true, 8, 1}, {0xDB, true, 9, 1}, {'A', false, 8, 4}};
    for (const Case& k : cases) {
        out::Cells c;
        c.rows = 1;
        c.cols = 16;
        for (int i = 0; i < 16; i++)
            c.bytes.insert(c.bytes.end(), {k.ch, u8(k.vary_bg ? (i & 7) << 4 | 0x0E : 0x10 | i)});
        out::StringSink s;
        std::string err;
        ASSERT_TRUE(out::write_cells_png(s, c, {k.dots, false, false}, err)) << err;
        EXPECT_EQ(int(u8(s.bytes[24])), k.bits) << int(k.ch) << " " << k.dots;
        EXPECT_EQ(int(u8(s.bytes[25])), 3);
    }
}

// Drawn a row of cells at a time, art taller than the largest picture in memory is drawn.
TEST(CellsPng, ArtTallerThanAPictureInMemoryIsDrawn) {
    out::Cells c;
    c.rows = 3000;
    c.cols = 2;
    for (int i = 0; i < 6000; i++) c.bytes.insert(c.bytes.end(), {u8('0' + i % 10), u8(i % 7 + 1)});
    out::Image image;
    std::string err;
    EXPECT_FALSE(out::render_cells(c, {8, false, false}, image, err));
    out::StringSink s;
    ASSERT_TRUE(out::write_cells_png(s, c, {8, false, false}, err)) << err;
    int w = 0, h = 0;
    const std::vector<u8> rgb = decode(s.bytes, w, h);
    EXPECT_EQ(w, 16);
    EXPECT_EQ(h, 3000 * 16);
    // The last row is drawn as a grid of that row alone draws it.
    out::Cells last;
    last.rows = 1;
    last.cols = 2;
    last.bytes.assign(c.bytes.end() - 4, c.bytes.end());
    ASSERT_TRUE(out::render_cells(last, {8, false, false}, image, err)) << err;
    EXPECT_TRUE(std::equal(image.rgb.begin(), image.rgb.end(), rgb.end() - long(image.rgb.size())));
}

}  // namespace
