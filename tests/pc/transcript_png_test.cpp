// The .png transcript of the built seqfilter, decoded: art taller than the screen drawn whole,
// pixel for pixel as the picture renderer draws the same rows, and only its last page.
#include <gtest/gtest.h>
#include <png.h>

#include <string>
#include <vector>

#include "out/picture.h"
#include "support/testutil.h"

namespace {

using testutil::TempDir;

std::string art_line(int i) {
    return "line " + std::to_string(i) + " \xDB\xDB\xB1";
}

TEST(TranscriptPicture, TallArtWholeAsTheRendererDrawsItLastPageOnly) {
    TempDir dir;
    std::string input = "old page\r\n\x1b[2J";
    for (int i = 1; i <= 60; i++) input += art_line(i) + "\r\n";
    testutil::write_file(dir.file("in.ans"), input);
    testutil::RunOptions o;
    o.cwd = dir.path();
    o.env = {"ULVERIN_TRANSCRIPT=" + dir.file("t.png"), "ULVERIN_DOTS=8"};
    testutil::RunResult r = testutil::run(testutil::bin("seqfilter"), {"in.ans", "out.txt"}, o);
    ASSERT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.err, "");

    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&img, dir.file("t.png").c_str())) << img.message;
    img.format = PNG_FORMAT_RGB;
    std::vector<png_byte> got(PNG_IMAGE_SIZE(img));
    ASSERT_TRUE(png_image_finish_read(&img, nullptr, got.data(), 0, nullptr)) << img.message;

    // The 60 rows of the last page in the 80x25 screen's glyphs, 8 dots a cell, no cursor.
    out::Cells cells;
    cells.rows = 60;
    cells.cols = 80;
    cells.glyph_height = 16;
    cells.bytes.assign(60 * 80 * 2, 0);
    for (int r = 0; r < 60; r++) {
        const std::string line = art_line(r + 1);
        for (int c = 0; c < 80; c++) {
            cells.bytes[size_t(r * 80 + c) * 2] =
                c < int(line.size()) ? out::u8(line[size_t(c)]) : 0x20;
            cells.bytes[size_t(r * 80 + c) * 2 + 1] = 0x07;
        }
    }
    out::PictureOptions opt;
    opt.dots = 8;
    out::Image want;
    std::string err;
    ASSERT_TRUE(out::render_cells(cells, opt, want, err)) << err;
    ASSERT_EQ(int(img.width), want.width);
    ASSERT_EQ(int(img.height), want.height);
    EXPECT_EQ(int(img.height), 60 * 16);
    EXPECT_TRUE(std::vector<out::u8>(got.begin(), got.end()) == want.rgb);
}

}  // namespace
