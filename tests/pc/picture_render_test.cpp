// Pictures of text cells, decoded from the PNG files written and held pixel for pixel to the
// tests' own drawing of the same cells from the font files.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "out/font.h"
#include "out/picture.h"
#include "picture_reference.h"
#include "support/testutil.h"

namespace {

using out::Image;
using out::PictureOptions;
using TextCells = out::Cells;
using picref::u8;

TextCells cells_of(int rows, int cols, int glyph_height, bool mono = false) {
    TextCells t;
    t.rows = rows;
    t.cols = cols;
    t.glyph_height = glyph_height;
    t.mono = mono;
    t.bytes.assign(size_t(rows) * size_t(cols) * 2, 0);
    return t;
}

void set(TextCells& t, int i, u8 ch, u8 attr) {
    t.bytes[size_t(i) * 2] = ch;
    t.bytes[size_t(i) * 2 + 1] = attr;
}

class Picture : public ::testing::Test {
  protected:
    // The cells drawn, written as a PNG and read back.
    picref::Picture drawn(const TextCells& t, const PictureOptions& o) {
        Image image;
        std::string err;
        EXPECT_TRUE(out::render_cells(t, o, image, err)) << err;
        const std::string path = dir.file("p.png");
        EXPECT_TRUE(out::write_png(path, image, err)) << err;
        picref::Picture pic;
        EXPECT_TRUE(picref::read_png(path, pic, err)) << err;
        return pic;
    }
    picref::Picture model(const TextCells& t, const PictureOptions& o) {
        std::string err;
        picref::Picture p = picref::expected(t, o, err);
        EXPECT_NE(p.width, 0) << err;
        return p;
    }
    testutil::TempDir dir;
};

// Every character in every foreground on every background, at each glyph height, in 8- and
// 9-dot cells.
TEST_F(Picture, EveryCharacterInEveryColour) {
    for (int h : {16, 14, 8}) {
        TextCells t = cells_of(128 * 256 / 64, 64, h);
        for (int i = 0; i < 128 * 256; i++) set(t, i, u8(i), u8(i / 256));
        for (int dots : {9, 8}) {
            SCOPED_TRACE(std::to_string(h) + " lines, " + std::to_string(dots) + " dots");
            PictureOptions o;
            o.dots = dots;
            const picref::Picture got = drawn(t, o);
            EXPECT_EQ(got.width, 64 * dots);
            EXPECT_EQ(got.height, 512 * h);
            EXPECT_EQ(picref::difference(got, model(t, o)), "");
        }
    }
}

// The 9th dot: the 8th repeated for C0h-DFh, so that lines run on; blank for the rest, also
// for the blocks and shades outside that range.
TEST_F(Picture, NinthDotOfTheLineDrawingCharacters) {
    struct Case {
        u8 ch;
        bool ninth_on;  // on the middle line, white on black
    };
    const Case cases[] = {{0xC4, true},  {0xC5, true},  {0xDB, true},  {0xDF, false}, {0xB3, false},
                          {0xBA, false}, {0xB0, false}, {0xE0, false}, {0x41, false}, {0xCD, true}};
    TextCells t = cells_of(1, 10, 16);
    for (int i = 0; i < 10; i++) set(t, i, cases[i].ch, 0x0F);
    const picref::Picture got = drawn(t, PictureOptions{});
    EXPECT_EQ(picref::difference(got, model(t, PictureOptions{})), "");
    for (int i = 0; i < 10; i++) {
        SCOPED_TRACE(int(cases[i].ch));
        const int y = cases[i].ch == 0xDF ? 12 : 7;  // the upper half block is dark below
        EXPECT_EQ(got.at(i * 9 + 8, y), cases[i].ninth_on ? 0xFFFFFFu : 0u);
    }
}

// Blinking cells in their visible phase; with iCE colours the blink bit brightens the
// background instead.
TEST_F(Picture, BlinkAndIceColours) {
    TextCells t = cells_of(128 * 4 / 32, 32, 16);
    const u8 chars[4] = {0xDB, 'A', 0xB1, 0x20};
    for (int i = 0; i < 128 * 4; i++) set(t, i, chars[i % 4], u8(0x80 | (i / 4)));
    for (bool ice : {false, true}) {
        SCOPED_TRACE(ice);
        PictureOptions o;
        o.ice = ice;
        const picref::Picture got = drawn(t, o);
        EXPECT_EQ(picref::difference(got, model(t, o)), "");
    }
    // A space with attribute C7h: red background, bright with iCE colours.
    TextCells one = cells_of(1, 1, 16);
    set(one, 0, ' ', 0xC7);
    PictureOptions o;
    EXPECT_EQ(drawn(one, o).at(3, 3), 0xAA0000u);
    o.ice = true;
    EXPECT_EQ(drawn(one, o).at(3, 3), 0xFF5555u);
}

// Mode 7 as a monochrome adapter shows it.
TEST_F(Picture, MonochromeAttributes) {
    struct Case {
        u8 attr;
        picref::u32 fg, bg;  // on the glyph and off it
        bool underline;
        picref::u32 ice_bg;
    };
    constexpr picref::u32 K = 0x000000, N = 0xAAAAAA, I = 0xFFFFFF;
    const Case cases[] = {
        {0x07, N, K, false, K}, {0x0F, I, K, false, K}, {0x70, K, N, false, N},
        {0x00, K, K, false, K}, {0x08, K, K, false, K}, {0x80, K, K, false, K},
        {0x88, K, K, false, K}, {0x01, N, K, true, K},  {0x09, I, K, true, K},
        {0x81, N, K, true, K},  {0x11, N, K, false, K}, {0x71, N, K, false, K},
        {0x87, N, K, false, K}, {0x8F, I, K, false, K}, {0xF0, K, N, false, I},
        {0x78, K, N, false, N}, {0x17, N, K, false, K}, {0x77, N, K, false, K},
    };
    const int n = int(sizeof cases / sizeof cases[0]);
    TextCells t = cells_of(1, n, 16, true);
    for (int i = 0; i < n; i++) set(t, i, 0xDC, cases[i].attr);  // the lower half block
    for (bool ice : {false, true}) {
        PictureOptions o;
        o.ice = ice;
        const picref::Picture got = drawn(t, o);
        EXPECT_EQ(picref::difference(got, model(t, o)), "");
        for (int i = 0; i < n; i++) {
            SCOPED_TRACE(testing::Message() << std::hex << int(cases[i].attr) << " ice " << ice);
            EXPECT_EQ(got.at(i * 9 + 3, 12), cases[i].fg);
            EXPECT_EQ(got.at(i * 9 + 3, 2), ice ? cases[i].ice_bg : cases[i].bg);
            // The underline is the glyph's last line, across the 9th dot too.
            if (cases[i].underline) {
                EXPECT_EQ(got.at(i * 9 + 8, 15), cases[i].fg);
            }
        }
    }
    // Underlined: an underlined space shows only its last line.
    TextCells u = cells_of(1, 1, 14, true);
    set(u, 0, ' ', 0x01);
    const picref::Picture got = drawn(u, PictureOptions{});
    for (int y = 0; y < 14; y++) EXPECT_EQ(got.at(4, y), y == 13 ? 0xAAAAAAu : 0u) << y;
}

// The cursor's scan lines from the BIOS shape, moved to the foot of a taller glyph.
TEST(PictureCursor, LinesFromTheBiosShape) {
    struct Case {
        u8 start, end;
        bool mono;
        int height;
        int first, last;  // -1: no cursor
    };
    const Case cases[] = {
        {0x06, 0x07, false, 16, 13, 14}, {0x06, 0x07, false, 14, 11, 12},
        {0x06, 0x07, false, 8, 6, 7},    {0x00, 0x07, false, 16, 0, 14},
        {0x00, 0x07, false, 8, 0, 7},    {0x0B, 0x0C, true, 16, 13, 14},
        {0x0B, 0x0C, true, 14, 11, 12},  {0x00, 0x0D, true, 16, 0, 15},
        {0x20, 0x07, false, 16, -1, -1}, {0x07, 0x06, false, 16, -1, -1},
        {0x0E, 0x0F, false, 16, 14, 15}, {0x0E, 0x1F, false, 14, -1, -1},
        {0x0C, 0x1F, false, 14, 12, 13}, {0x26, 0x07, true, 16, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.start) << "-" << int(c.end) << " mono " << c.mono
                                        << " on " << c.height);
        int first = -1, last = -1;
        const bool shown = out::cursor_lines(c.start, c.end, c.mono, c.height, first, last);
        EXPECT_EQ(shown, c.first >= 0);
        if (shown) {
            EXPECT_EQ(first, c.first);
            EXPECT_EQ(last, c.last);
        }
    }
}

// The cursor drawn across the whole cell in the cell's foreground, only when asked for and
// visible.
TEST_F(Picture, CursorDrawnWhenAskedAndVisible) {
    TextCells t = cells_of(2, 3, 16);
    for (int i = 0; i < 6; i++) set(t, i, 'x', 0x1E);
    t.cursor_visible = true;
    t.cursor_row = 1;
    t.cursor_col = 2;
    t.cursor_start = 6;
    t.cursor_end = 7;
    PictureOptions o;
    const picref::Picture plain = model(t, o);
    EXPECT_EQ(picref::difference(drawn(t, o), plain), "");  // not asked for
    o.cursor = true;
    picref::Picture want = plain;
    for (int y = 13; y <= 14; y++)
        for (int x = 0; x < 9; x++) {
            u8* p = &want.rgb[(size_t(16 + y) * size_t(want.width) + size_t(18 + x)) * 3];
            p[0] = p[1] = 0xFF;
            p[2] = 0x55;
        }
    EXPECT_EQ(picref::difference(drawn(t, o), want), "");
    t.cursor_visible = false;
    EXPECT_EQ(picref::difference(drawn(t, o), plain), "");
    t.cursor_visible = true;
    t.cursor_col = 3;  // off the cells
    EXPECT_EQ(picref::difference(drawn(t, o), plain), "");
}

// Cells of any number of rows and up to 255 columns; what would be over the limit is refused
// with the reason, before any memory is taken.
TEST(PictureLimits, GeometryAndSize) {
    struct Case {
        int rows, cols, height, dots;
        size_t bytes;     // 0: rows * cols * 2
        const char* err;  // nullptr: drawn
    };
    const Case cases[] = {
        {1, 255, 16, 9, 0, nullptr},
        {2048, 80, 16, 9, 0, nullptr},
        {4096, 80, 8, 9, 0, nullptr},
        {1, 1, 8, 8, 0, nullptr},
        {0, 80, 16, 9, 0,
         "picture of 0 rows of 80 columns: needs 1 to 255 columns and at least one row"},
        {25, 0, 16, 9, 0,
         "picture of 25 rows of 0 columns: needs 1 to 255 columns and at least one row"},
        {25, 256, 16, 9, 0,
         "picture of 25 rows of 256 columns: needs 1 to 255 columns and at least one row"},
        {25, 80, 16, 9, 3999, "picture of 25 x 80 cells: 3999 bytes of cells"},
        {2049, 80, 16, 9, 0,
         "picture of 720 x 32784 pixels is over the limit of 32768 pixels high and "
         "23592960 pixels"},
        {1000, 255, 16, 9, 0,
         "picture of 2295 x 16000 pixels is over the limit of 32768 pixels high and "
         "23592960 pixels"},
        {25, 80, 12, 9, 0, "no PC font of glyph height 12 (8, 14 or 16)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rows << "x" << c.cols << " h" << c.height);
        TextCells t;
        t.rows = c.rows;
        t.cols = c.cols;
        t.glyph_height = c.height;
        t.bytes.assign(c.bytes ? c.bytes : size_t(c.rows) * size_t(c.cols) * 2, 0xDB);
        PictureOptions o;
        o.dots = c.dots;
        Image image;
        std::string err;
        EXPECT_EQ(out::render_cells(t, o, image, err), c.err == nullptr) << err;
        if (c.err) {
            EXPECT_EQ(err, c.err);
            EXPECT_TRUE(image.rgb.empty());
        } else {
            EXPECT_EQ(image.width, c.cols * c.dots);
            EXPECT_EQ(image.height, c.rows * c.height);
            EXPECT_EQ(image.rgb.size(), size_t(image.width) * size_t(image.height) * 3);
        }
    }
}

TEST(PictureFonts, EachHeightComesFromItsPackage) {
    struct Case {
        int height;
        const char* path;
        const char* package;
    };
    const Case cases[] = {
        {16, "/usr/share/fonts/pc/Px_IBM_VGA8.ttf", "fonts-pc"},
        {14, "/usr/share/fonts/pc/Px_IBM_EGA8.ttf", "fonts-pc"},
        {8, "/usr/share/fonts/pc/Px_IBM_BIOS.ttf", "fonts-pc-extra"},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(out::font_path(c.height), c.path);
        EXPECT_STREQ(out::font_package(c.height), c.package);
        std::string err;
        const out::Font* f = out::pc_font(c.height, err);
        ASSERT_NE(f, nullptr) << err;
        EXPECT_EQ(f->height, c.height);
    }
    EXPECT_EQ(out::font_path(12), nullptr);
}

TEST(PicturePng, FailuresNameTheFileAndLeaveNothing) {
    testutil::TempDir dir;
    Image image;
    image.width = 2;
    image.height = 1;
    image.rgb.assign(6, 0x80);
    std::string err;
    const std::string missing = dir.file("no/such/p.png");
    EXPECT_FALSE(out::write_png(missing, image, err));
    EXPECT_EQ(err, missing + ": No such file or directory");
    // A full device: the write fails, and the device stays.
    err.clear();
    struct stat st;
    if (stat("/dev/full", &st) == 0) {
        EXPECT_FALSE(out::write_png("/dev/full", image, err));
        EXPECT_EQ(err, "/dev/full: No space left on device");
        EXPECT_EQ(stat("/dev/full", &st), 0);
    }
    // No picture at all.
    err.clear();
    EXPECT_FALSE(out::write_png(dir.file("e.png"), Image{}, err));
    EXPECT_EQ(err, dir.file("e.png") + ": no picture to write");
    EXPECT_FALSE(testutil::file_exists(dir.file("e.png")));
}

}  // namespace
