// A recording into a sink its caller owns: the GIF's bytes all reach the sink, and a sink
// that refuses them fails the recording with a reason that names no file. Each frame drawn
// from the cells that changed only is the picture of the whole screen.
#include <gtest/gtest.h>

#include <string>

#include "out/recording.h"
#include "out/sink.h"
#include "seqrender/render_fixture.h"

namespace {

out::Cells one_row(const std::string& text) {
    out::Cells c;
    c.rows = 1;
    c.cols = int(text.size());
    for (char ch : text) c.bytes.insert(c.bytes.end(), {out::u8(ch), out::u8(0x07)});
    return c;
}

class Refusing final : public out::ByteSink {
  public:
    using ByteSink::put;
    bool put(const char*, size_t) override { return false; }
};

TEST(RecordingSink, TheGifGoesToTheSink) {
    out::StringSink sink;
    out::Recording r(sink);
    r.set_options({8, false, false});
    ASSERT_TRUE(r.open(0));
    r.screen(one_row("ab"), 0);
    r.screen(one_row("cd"), 500'000);
    ASSERT_TRUE(r.finish(one_row("cd"), 1'000'000)) << r.error();
    ASSERT_GT(sink.bytes.size(), 13u);
    EXPECT_EQ(sink.bytes.substr(0, 6), "GIF89a");
    EXPECT_EQ(sink.bytes.back(), ';');  // the trailer: the file is complete
    EXPECT_EQ(r.frames(), 2u);
}

TEST(RecordingSink, ASinkThatRefusesFailsTheRecording) {
    Refusing sink;
    out::Recording r(sink);
    r.set_options({8, false, false});
    ASSERT_TRUE(r.open(0));
    r.screen(one_row("ab"), 0);
    EXPECT_FALSE(r.finish(one_row("ab"), 1'000'000));
    EXPECT_EQ(r.error(), "the output did not take the animation");
}

// Screens that change a cell here and there, in palette or own colours: each frame as
// composed is the whole screen's picture, drawn as render_cells draws it.
TEST(RecordingSink, FramesOfTheChangedCellsShowTheWholeScreen) {
    for (bool own : {false, true}) {
        out::Cells c;
        c.rows = 7;
        c.cols = 9;
        for (int i = 0; i < 63; i++) c.bytes.insert(c.bytes.end(), {out::u8('a' + i % 26), 0x07});
        if (own) c.colours.assign(63, {{0xAA, 0xAA, 0xAA}, {}});
        out::StringSink sink;
        out::Recording r(sink);
        r.set_options({9, true, false});
        r.set_own_colours(own);
        ASSERT_TRUE(r.open(0));
        std::vector<out::Cells> screens;
        unsigned seed = 7;
        for (int k = 0; k < 12; k++) {
            for (int n = 0; n < 1 + k % 3; n++) {
                seed = seed * 1103515245 + 12345;
                const size_t at = (seed >> 8) % 63;
                c.bytes[2 * at] = out::u8(seed >> 3);
                c.bytes[2 * at + 1] = out::u8(seed >> 13);
                if (own) c.colours[at] = {{0xFF, 0xFF, 0xFF}, {95, 0, 135}};
            }
            screens.push_back(c);
            r.screen(c, std::uint64_t(k) * 100'000);
        }
        ASSERT_TRUE(r.finish(c, 1'200'000)) << r.error();
        const srtest::Gif g = srtest::decode_gif(sink.bytes);
        ASSERT_TRUE(g.ok);
        ASSERT_EQ(g.canvases.size(), screens.size());
        for (size_t k = 0; k < screens.size(); k++) {
            out::Image want;
            std::string err;
            ASSERT_TRUE(out::render_cells(screens[k], {9, true, false}, want, err)) << err;
            for (size_t i = 0; i < g.canvases[k].size(); i++) {
                const std::uint32_t px = g.palette[g.canvases[k][i]];
                ASSERT_EQ(px, std::uint32_t(want.rgb[3 * i]) << 16 |
                                  std::uint32_t(want.rgb[3 * i + 1]) << 8 | want.rgb[3 * i + 2])
                    << own << " frame " << k << " pixel " << i;
            }
        }
    }
}

}  // namespace
