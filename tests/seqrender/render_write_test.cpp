// The writers of one art on grids made by hand: each format's bytes or decoded pixels, the
// cells' own 24-bit colours in the picture, the page and the terminal text, the json line,
// and the animation's frames and delays at a baud.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "out/look.h"
#include "out/picture.h"
#include "out/sink.h"
#include "render_fixture.h"
#include "seqrender/write.h"

namespace {

using out::u8;
using srtest::grid;

sr::ArtInfo info_of(const out::Cells& c, int dots = 8, bool ice = false) {
    sr::ArtInfo i;
    i.width = c.cols;
    i.height = c.rows;
    i.dots = dots;
    i.ice = ice;
    i.font_height = c.glyph_height;
    i.font = "IBM VGA";
    return i;
}

std::string png_of(const out::Cells& c, const sr::ArtInfo& info) {
    out::StringSink s;
    std::string err;
    EXPECT_TRUE(sr::write_png_form(s, info, c, err)) << err;
    return s.bytes;
}

std::string text_of(const out::Cells& c, const sr::ArtInfo& info, out::TextForm form,
                    const std::string& title = "t") {
    out::StringSink s;
    std::string err;
    EXPECT_TRUE(sr::write_text_form(s, form, info, c, title, err)) << err;
    return s.bytes;
}

// The picture is the grid as render_cells draws it, on a palette of 4 bits; its size is the
// grid's in cells of the art's dots and font.
TEST(RenderWrite, PngOfSixteenColoursIsAPaletteOfTheCellsPixels) {
    for (int dots : {8, 9})
        for (int height : {16, 8}) {
            out::Cells c = grid({"Hi \xDB", "\xC4\xC4\xB0!"}, 4, 0x1E, height);
            c.bytes[3] = 0x4F;  // a cell of another colour
            const srtest::Png p = srtest::decode_png(png_of(c, info_of(c, dots)));
            EXPECT_LE(p.bit_depth, 4);    // the fewest bits that hold its colours
            EXPECT_EQ(p.colour_type, 3);  // palette
            out::Image want;
            std::string err;
            ASSERT_TRUE(out::render_cells(c, {dots, false, false}, want, err)) << err;
            EXPECT_EQ(p.width, 4 * dots);
            EXPECT_EQ(p.height, 2 * height);
            EXPECT_EQ(p.rgb, want.rgb) << dots << " dots, " << height << " lines";
        }
}

// A cell's own colours make a 24-bit picture, and its pixels are those colours.
TEST(RenderWrite, PngOfOwnColoursIsTwentyFourBitRgb) {
    out::Cells c = grid({"\xDB "}, 2, 0x07);
    c.colours = {{{0x12, 0x34, 0x56}, {0x01, 0x02, 0x03}},
                 {{0xFE, 0xDC, 0xBA}, {0x65, 0x43, 0x21}}};
    // More than 16 colours: each of 20 cells a colour of its own.
    out::Cells many = grid({std::string(20, ' ')}, 20);
    for (int i = 0; i < 20; i++) many.colours.push_back({{}, {u8(i * 10), u8(200 - i), 7}});
    for (const out::Cells* g : {&c, &many}) {
        const srtest::Png p = srtest::decode_png(png_of(*g, info_of(*g)));
        // Two colours fit a palette; twenty make RGB.
        EXPECT_EQ(p.colour_type, g == &many ? 2 : 3);
        EXPECT_EQ(p.bit_depth, g == &many ? 8 : 1);
        for (int col = 0; col < g->cols; col++) {
            // The cell's foreground where its glyph is a full block, else its background.
            const out::ColourPair& pair = g->colours[size_t(col)];
            const out::Rgb want = g->bytes[size_t(col) * 2] == 0xDB ? pair.fg : pair.bg;
            const size_t at = (size_t(5) * size_t(p.width) + size_t(col) * 8 + 3) * 3;
            EXPECT_EQ((out::Rgb{p.rgb[at], p.rgb[at + 1], p.rgb[at + 2]}), want) << col;
        }
    }
}

TEST(RenderWrite, TxtIsUtf8GlyphsWithoutTrailingBlanks) {
    const out::Cells c = grid({"A\xDB\x01 ", "", "\xC9\xCD\xBB"}, 5);
    EXPECT_EQ(text_of(c, info_of(c), out::TextForm::Txt), "A\u2588\u263A\n\n\u2554\u2550\u2557\n");
}

// Palette colours as the 16 SGR colours, iCE as bright backgrounds (no blink), own colours
// as 38;2 and 48;2; a row's invisible tail left out, but for a blank on an own colour.
TEST(RenderWrite, AnsIsUtf8WithSgrAndTwentyFourBitColours) {
    out::Cells c = grid({"AB  ", "xy  "}, 4, 0x1F);
    c.bytes[3] = 0xCF;  // B: white on red, blinking (or bright red with iCE)
    c.bytes[5] = c.bytes[7] = 0x07;
    c.bytes[13] = c.bytes[15] = 0x07;
    EXPECT_EQ(text_of(c, info_of(c), out::TextForm::Ans),
              "\x1b[0;97;44mA\x1b[0;97;41;5mB\x1b[0m\n\x1b[0;97;44mxy\x1b[0m\n");
    EXPECT_EQ(text_of(c, info_of(c, 8, true), out::TextForm::Ans),
              "\x1b[0;97;44mA\x1b[0;97;101mB\x1b[0m\n\x1b[0;97;44mxy\x1b[0m\n");
    c.colours.assign(8, {{0xAA, 0xAA, 0xAA}, {}});
    c.colours[0] = {{1, 2, 3}, {4, 5, 6}};
    c.colours[3] = {{0, 0, 0}, {250, 0, 0}};  // a blank that shows
    EXPECT_EQ(text_of(c, info_of(c), out::TextForm::Ans),
              "\x1b[0;38;2;1;2;3;48;2;4;5;6mA\x1b[0;38;2;170;170;170;48;2;0;0;0;5mB"
              "\x1b[0;38;2;170;170;170;48;2;0;0;0m \x1b[0;38;2;0;0;0;48;2;250;0;0m \x1b[0m\n"
              "\x1b[0;38;2;170;170;170;48;2;0;0;0mxy\x1b[0m\n");
}

TEST(RenderWrite, HtmlShowsOwnColoursAndEscapesTheTitle) {
    out::Cells c = grid({"<&"}, 2, 0x4E);
    c.colours = {{{0x12, 0x34, 0x56}, {0xAB, 0xCD, 0xEF}}, {{0xAA, 0xAA, 0xAA}, {}}};
    const std::string page = text_of(c, info_of(c), out::TextForm::Html, "a<b>&c\x81.ans");
    // The page is UTF-8: a stray byte of the name is its CP437 character.
    EXPECT_NE(page.find("<title>a&lt;b&gt;&amp;c\u00fc.ans</title>"), std::string::npos) << page;
    EXPECT_NE(page.find("<span style=\"color: #123456; background: #abcdef\">&lt;</span>"
                        "<span style=\"color: #aaaaaa; background: #000000\">&amp;</span>"),
              std::string::npos)
        << page;
    // The palette's cells keep their classes.
    const out::Cells p = grid({"x"}, 1, 0x4E);
    const std::string plain = text_of(p, info_of(p), out::TextForm::Html);
    EXPECT_NE(plain.find("<span class=\"f11 b1\">x</span>"), std::string::npos) << plain;
    EXPECT_NE(plain.find(".f11 { color: #ffff55; }"), std::string::npos) << plain;
}

// Every field in a fixed order; a name's UTF-8 and its stray bytes (read as CP437), and
// SAUCE text in CP437 with a quote and a control byte, all as ASCII escapes.
TEST(RenderWrite, JsonLineHasEveryFieldEscapedToAscii) {
    sr::ArtInfo info;
    info.kind = sr::Kind::Pcboard;
    info.width = 160;
    info.height = 3;
    info.dots = 9;
    info.ice = true;
    info.font = "IBM VGA50";
    info.font_height = 8;
    info.content = 1234;
    out::SauceRecord s;
    s.title = "Caf\x82 \"x\"\x01";
    s.author = "a\\b";
    s.group = "";
    s.data_type = 1;
    s.file_type = 1;
    s.tflags = 3;
    s.ice = true;
    s.dots = 9;
    s.comments = 2;
    info.sauce = s;
    const std::string line = sr::json_line("d/\xC3\xA9t\xE9\xF0\x9F\x98\x80.ans", info,
                                           {{"png", "o/x.png", 1000}, {"txt", "-", 7}});
    EXPECT_EQ(line,
              "{\"path\":\"d/\\u00e9t\\u0398\\ud83d\\ude00.ans\",\"kind\":\"pcboard\","
              "\"layout\":\"canvas\",\"width\":160,\"height\":3,\"ice\":true,\"dots\":9,"
              "\"font\":\"IBM VGA50\",\"font_height\":8,\"lf_is_crlf\":false,"
              "\"truecolour\":false,\"content_bytes\":1234,\"sauce\":{\"title\":"
              "\"Caf\\u00e9 \\\"x\\\"\\u0001\",\"author\":\"a\\\\b\",\"group\":\"\","
              "\"data_type\":1,\"file_type\":1,\"tflags\":3,\"ice\":true,\"dots\":9,"
              "\"comments\":2},\"outputs\":[{\"format\":\"png\",\"path\":\"o/x.png\","
              "\"bytes\":1000},{\"format\":\"txt\",\"path\":\"-\",\"bytes\":7}]}\n");
    info.sauce.reset();
    info.layout = sr::Layout::Screen;
    const std::string bare = sr::json_line("x", info, {});
    EXPECT_NE(bare.find("\"layout\":\"screen\""), std::string::npos);
    EXPECT_NE(bare.find("\"sauce\":null,\"outputs\":[]}\n"), std::string::npos) << bare;
}

// The drawing of a canvas that grows: every frame on the final grid's size, the delays
// summing to the line time of the bytes at the baud and the 5-second hold, the last frame
// the final grid.
TEST(RenderWrite, GifFramesOnTheFinalSizeAndDelaysSumToTheLineTime) {
    struct Case {
        std::uint32_t baud;
        std::uint64_t bytes;
        long line_cs;
    } cases[] = {{28800, 2880, 100}, {9600, 2880, 300}, {2400, 600, 250}};
    for (const Case& k : cases) {
        const out::Cells final_grid = grid({"one", "two", "six"}, 3, 0x0E);
        sr::ArtInfo info = info_of(final_grid);
        info.content = k.bytes;
        out::StringSink sink;
        auto gif = sr::gif_output(sink, info, final_grid, k.baud);
        const std::uint64_t every = sr::frame_bytes(k.baud);
        for (std::uint64_t at = every; at < k.bytes; at += every) {
            // The rows drawn so far: one more each third of the bytes.
            const int rows = int(1 + at * 3 / k.bytes);
            out::Cells partial = final_grid;
            partial.rows = std::min(rows, 3);
            partial.bytes.resize(size_t(partial.rows) * 3 * 2);
            gif->progress(at, partial);
        }
        gif->progress(k.bytes, final_grid);
        std::string err;
        ASSERT_TRUE(gif->finish(final_grid, err)) << err;
        const srtest::Gif g = srtest::decode_gif(sink.bytes);
        ASSERT_TRUE(g.ok);
        EXPECT_EQ(g.width, 3 * 8);
        EXPECT_EQ(g.height, 3 * 16);
        EXPECT_EQ(srtest::sum(g.delays), k.line_cs + 500) << k.baud;
        EXPECT_GE(g.delays.size(), 3u);
        // The final grid came with the third row, and is held from then.
        EXPECT_GE(g.delays.back(), 500);
        out::Image want;
        ASSERT_TRUE(out::render_cells(final_grid, {8, false, false}, want, err));
        for (size_t i = 0; i < g.last.size(); i++) {
            const std::uint32_t c = g.palette[g.last[i]];
            ASSERT_EQ(c, std::uint32_t(want.rgb[3 * i]) << 16 |
                             std::uint32_t(want.rgb[3 * i + 1]) << 8 | want.rgb[3 * i + 2])
                << i;
        }
    }
}

// Cells with colours of their own: a palette of 256, an xterm colour shown as itself and
// another as its nearest entry, the 16 colours as themselves.
TEST(RenderWrite, GifOfOwnColoursHasAPaletteOf256) {
    out::Cells c = grid({"   "}, 3);
    c.colours = {{{}, {95, 135, 175}}, {{}, {0xAA, 0x55, 0x00}}, {{}, {100, 130, 180}}};
    sr::ArtInfo info = info_of(c);
    info.truecolour = true;
    info.content = 10;
    out::StringSink sink;
    auto gif = sr::gif_output(sink, info, c, 28800);
    gif->progress(10, c);
    std::string err;
    ASSERT_TRUE(gif->finish(c, err)) << err;
    const srtest::Gif g = srtest::decode_gif(sink.bytes);
    ASSERT_TRUE(g.ok);
    EXPECT_EQ(g.palette.size(), 256u);
    const std::uint32_t want[3] = {0x5F87AF, 0xAA5500, 0x5F87AF};
    for (int cell = 0; cell < 3; cell++)
        EXPECT_EQ(g.palette[g.last[size_t(cell) * 8 + 2]], want[cell]) << cell;
}

TEST(RenderWrite, FrameBytesAreASixtiethOfASecondOfLineTime) {
    EXPECT_EQ(sr::frame_bytes(28800), 48u);
    EXPECT_EQ(sr::frame_bytes(300), 1u);
    EXPECT_EQ(sr::frame_bytes(0), UINT64_MAX);
    EXPECT_EQ(sr::line_time_us(1000, 0), 0u);
    EXPECT_EQ(sr::line_time_us(2880, 28800), 1'000'000u);
    EXPECT_EQ(sr::line_time_us(1, 9600), 1041u);
}

}  // namespace
