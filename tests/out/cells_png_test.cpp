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

TEST(CellsPng, PixelsAreRenderCellsPixels) {
    for (bool mono : {false, true})
        for (int height : {16, 14, 8})
            for (int dots : {8, 9})
                for (bool ice : {false, true}) {
                    const out::Cells c = every_cell(mono, height);
                    const out::PictureOptions o{dots, ice, false};
                    out::StringSink s;
                    std::string err;
                    ASSERT_TRUE(out::write_cells_png(s, c, o, err)) << err;
                    out::Image want;
                    ASSERT_TRUE(out::render_cells(c, o, want, err)) << err;
                    int w = 0, h = 0;
                    EXPECT_EQ(decode(s.bytes, w, h), want.rgb)
                        << mono << " " << height << " " << dots << " " << ice;
                    EXPECT_EQ(w, want.width);
                    EXPECT_EQ(h, want.height);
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
