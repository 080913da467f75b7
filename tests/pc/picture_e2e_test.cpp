// The .png snapshot of a real run: seqfilter on a capture, headless, the final screen as a
// picture, held to the tests' own drawing of the same run's raw cells.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "picture_reference.h"
#include "support/testutil.h"

namespace {

struct Screen {
    std::vector<std::string> env;
    int width, height, rows, glyph_height;
    bool mono;
    int dots;
};

TEST(PictureSnapshot, SeqfilterWritesTheFinalScreen) {
    const Screen runs[] = {
        {{}, 720, 400, 25, 16, false, 9},
        {{"ULVERIN_ROWS=28"}, 720, 392, 28, 14, false, 9},
        {{"ULVERIN_ROWS=50", "ULVERIN_DOTS=8"}, 640, 400, 50, 8, false, 8},
        {{"ULVERIN_VIDEO=mono"}, 720, 400, 25, 16, true, 9},
        {{"ULVERIN_ICE=1"}, 720, 400, 25, 16, false, 9},
    };
    // Colours, a blinking red background, and a box line across the cells.
    const std::string capture =
        "\x1b[2J\x1b[1;33mHi\x1b[0m \x1b[5;41mblink\x1b[0m\r\n\xc4\xc4\xc4\xc2\xc4\r\n";
    for (const Screen& run : runs) {
        SCOPED_TRACE(run.env.empty() ? "default" : run.env.back());
        testutil::TempDir dir;
        testutil::write_file(dir.file("in.cap"), capture);
        testutil::RunOptions o;
        o.cwd = dir.path();
        o.env = run.env;
        o.env.push_back("ULVERIN_DISPLAY=none");
        // The same run twice: the raw cells, then the picture.
        testutil::RunOptions bin = o;
        bin.env.push_back("ULVERIN_SNAPSHOT=" + dir.file("x.bin"));
        o.env.push_back("ULVERIN_SNAPSHOT=" + dir.file("x.png"));
        testutil::RunResult r = testutil::run(testutil::bin("seqfilter"), {"in.cap", "a.txt"}, bin);
        ASSERT_EQ(r.exit_code, 0) << r.err;
        r = testutil::run(testutil::bin("seqfilter"), {"in.cap", "b.txt"}, o);
        ASSERT_EQ(r.exit_code, 0) << r.err;
        EXPECT_EQ(r.err, "");

        picref::Picture got;
        std::string err;
        ASSERT_TRUE(picref::read_png(dir.file("x.png"), got, err)) << err;
        EXPECT_EQ(got.width, run.width);
        EXPECT_EQ(got.height, run.height);

        out::Cells cells;
        cells.rows = run.rows;
        cells.cols = 80;
        cells.mono = run.mono;
        cells.glyph_height = run.glyph_height;
        const std::string raw = testutil::read_file(dir.file("x.bin"));
        ASSERT_EQ(raw.size(), size_t(run.rows) * 80 * 2);
        cells.bytes.assign(raw.begin(), raw.end());
        out::PictureOptions opt;
        opt.dots = run.dots;
        opt.ice = run.env.size() == 1 && run.env[0] == "ULVERIN_ICE=1";
        const picref::Picture want = picref::expected(cells, opt, err);
        ASSERT_NE(want.width, 0) << err;
        EXPECT_EQ(picref::difference(got, want), "");

        // Some cells as a person sees them: the filtered text starts on the second row, in
        // yellow on black ("H"), the box line runs through the 9th dots of row 3.
        int hx = -1;
        for (int c = 0; c < 80 && hx < 0; c++)
            if (raw[size_t(80 + c) * 2] == 'H') hx = c;
        ASSERT_GE(hx, 0);
        const int h = run.glyph_height, w = run.dots;
        bool yellow = false;
        for (int y = h; y < 2 * h; y++)
            for (int x = hx * w; x < hx * w + w; x++)
                yellow = yellow || got.at(x, y) == (run.mono ? 0xFFFFFFu : 0xFFFF55u);
        EXPECT_TRUE(yellow);
        EXPECT_EQ(got.at(hx * w + 2, 2 * h - 1), 0u);  // below the glyph: black
        if (w == 9) {
            bool line = false;
            for (int y = 2 * h; y < 3 * h; y++) line = line || got.at(8, y) != 0;
            EXPECT_TRUE(line);
        }
    }
}

}  // namespace
