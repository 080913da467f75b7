// The GIF recording on its own, on times given by the test: the frames decoded and composed
// as a browser plays them, their delays, blinking, the size limit and its message, and a
// file that cannot be written.
#include <gif_lib.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "gif_reference.h"
#include "out/look.h"
#include "out/recording.h"
#include "pc/clock.h"
#include "pc/host/launcher.h"
#include "pc/host/options.h"
#include "pc/host/outputs.h"
#include "pc/host/screen.h"
#include "pc/machine.h"
#include "pc/memory.h"
#include "pc/settings.h"
#include "support/testutil.h"

namespace {

using out::Image;
using out::PictureOptions;
using out::Recording;
using out::RecordLimits;
using TextCells = out::Cells;
using std::uint64_t;

constexpr uint64_t T0 = 1'000'000'000;  // the clock need not start at 0
constexpr long HOLD_CS = long(out::RECORD_HOLD_US / 10000);

// A small screen: two rows of ten cells, text on row 0 in an attribute.
TextCells cells_of(const std::string& text, u8 attr = 0x07, bool mono = false) {
    TextCells t;
    t.rows = 2;
    t.cols = 10;
    t.mono = mono;
    t.glyph_height = 16;
    for (int i = 0; i < 20; i++) {
        t.bytes.push_back(i < int(text.size()) ? u8(text[size_t(i)]) : u8(' '));
        t.bytes.push_back(i < int(text.size()) ? attr : u8(0x07));
    }
    return t;
}

picref::Picture drawn(const TextCells& cells, const PictureOptions& o) {
    Image img;
    std::string err;
    EXPECT_TRUE(out::render_cells(cells, o, img, err)) << err;
    picref::Picture p;
    p.width = img.width;
    p.height = img.height;
    p.rgb = img.rgb;
    return p;
}

gifref::Recording decode(const std::string& path, std::vector<picref::Picture>* all = nullptr) {
    gifref::Recording rec;
    std::string err;
    EXPECT_TRUE(gifref::read_gif(path, rec, err, [&](size_t, const picref::Picture& p) {
        if (all) all->push_back(p);
    })) << err;
    return rec;
}

long sum_delays(const gifref::Recording& rec) {
    long s = 0;
    for (const gifref::Frame& f : rec.frames) s += f.delay_cs;
    return s;
}

TEST(Recording, GlobalPaletteLoopAndFirstAndLastFrames) {
    testutil::TempDir dir;
    const std::string path = dir.file("r.gif");
    PictureOptions o;
    const TextCells first = cells_of("first", 0x1E), last = cells_of("last one", 0x4F);
    Recording r(path);
    r.set_options(o);
    ASSERT_TRUE(r.open(T0));
    r.screen(first, T0);
    r.screen(cells_of("middle", 0x2A), T0 + 500'000);
    ASSERT_TRUE(r.finish(last, T0 + 1'000'000)) << r.error();

    const gifref::Recording rec = decode(path);
    EXPECT_EQ(rec.width, 90);
    EXPECT_EQ(rec.height, 32);
    ASSERT_EQ(rec.palette_size, 16);
    for (int i = 0; i < 16; i++) {
        const u8* c = out::palette_rgb(i);
        EXPECT_EQ(rec.palette[size_t(i)], uint32_t(c[0]) << 16 | uint32_t(c[1]) << 8 | c[2]);
    }
    EXPECT_TRUE(rec.loops_forever);
    ASSERT_EQ(rec.frames.size(), 3u);
    EXPECT_EQ(rec.frames[0].width, 90);
    EXPECT_EQ(rec.frames[0].height, 32);
    for (const gifref::Frame& f : rec.frames) EXPECT_EQ(f.disposal, DISPOSE_DO_NOT);
    // Row 1 never changes: the later frames cover row 0 only.
    EXPECT_LE(rec.frames[1].top + rec.frames[1].height, 16);
    EXPECT_LE(rec.frames[2].top + rec.frames[2].height, 16);
    EXPECT_EQ(picref::difference(rec.first, drawn(first, o)), "");
    EXPECT_EQ(picref::difference(rec.last, drawn(last, o)), "");
    EXPECT_EQ(rec.frames[0].delay_cs, 50);
    EXPECT_EQ(rec.frames[1].delay_cs, 50);
    EXPECT_EQ(rec.frames[2].delay_cs, HOLD_CS);
}

TEST(Recording, DelaysCarryTheRoundingAndEachFrameShowsWhenItsScreenCame) {
    struct Case {
        uint64_t interval_us;
        int screens;
    } cases[] = {{16'667, 40},         // the display's refresh: frames under 2/100 s merge
                 {10'000, 30},         // faster than a frame can show
                 {40'000, 20},         // 25 a second: 4/100 s each
                 {123'456, 15},        // a rounding carried from frame to frame
                 {700'000'000, 3},     // longer than one delay can hold
                 {1'000'005'000, 2}};  // the rounding of half a hundredth
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.interval_us));
        testutil::TempDir dir;
        const std::string path = dir.file("r.gif");
        PictureOptions o;
        o.dots = 8;
        std::vector<TextCells> screens;
        for (int i = 0; i < c.screens; i++) screens.push_back(cells_of("n" + std::to_string(i)));
        Recording r(path);
        r.set_options(o);
        ASSERT_TRUE(r.open(T0));
        for (int i = 0; i < c.screens; i++) r.screen(screens[size_t(i)], T0 + c.interval_us * i);
        const uint64_t end = T0 + c.interval_us * uint64_t(c.screens);
        const TextCells final_screen = cells_of("final");
        ASSERT_TRUE(r.finish(final_screen, end)) << r.error();

        std::vector<picref::Picture> pics;
        const gifref::Recording rec = decode(path, &pics);
        ASSERT_FALSE(rec.frames.empty());
        // The sum is the true time, to the hundredth; no frame is too short to be seen.
        const long total = long(std::llround(double(end - T0 + out::RECORD_HOLD_US) / 1e4));
        EXPECT_EQ(sum_delays(rec), total);
        for (const gifref::Frame& f : rec.frames) EXPECT_GE(f.delay_cs, 2);
        // Each frame shows a screen no later than it came and at most 2/100 s before it came.
        std::vector<picref::Picture> want;
        for (const TextCells& s : screens) want.push_back(drawn(s, o));
        want.push_back(drawn(final_screen, o));
        long at = 0;
        int seen = -1;
        for (size_t k = 0; k < pics.size(); k++) {
            int which = -1;
            for (size_t i = 0; i < want.size(); i++)
                if (pics[k].rgb == want[i].rgb) which = int(i);
            ASSERT_GE(which, 0) << "frame " << k << " shows no screen";
            ASSERT_GE(which, seen) << "frame " << k << " goes back";
            if (which != seen) {
                const double came_cs = double(c.interval_us) * which / 1e4;
                EXPECT_LE(double(at), came_cs + 0.5) << "frame " << k;
                EXPECT_GE(double(at), came_cs - 2.5) << "frame " << k;
            }
            seen = which;
            at += rec.frames[k].delay_cs;
        }
        EXPECT_EQ(seen, c.screens);
        EXPECT_EQ(picref::difference(rec.last, want.back()), "");
    }
}

TEST(Recording, AScreenThatDoesNotChangeMakesNoFrame) {
    testutil::TempDir dir;
    const std::string path = dir.file("r.gif");
    Recording r(path);
    r.set_options({});
    ASSERT_TRUE(r.open(T0));
    for (int i = 0; i < 100; i++) r.screen(cells_of("still"), T0 + uint64_t(i) * 16'667);
    ASSERT_TRUE(r.finish(cells_of("still"), T0 + 2'000'000)) << r.error();
    const gifref::Recording rec = decode(path);
    ASSERT_EQ(rec.frames.size(), 1u);
    EXPECT_EQ(rec.frames[0].delay_cs, 200 + HOLD_CS);
}

// The cell at column c of row 0 in one colour only.
bool cell_is_plain(const picref::Picture& p, int col, int dots, uint32_t colour) {
    for (int y = 0; y < 16; y++)
        for (int x = col * dots; x < (col + 1) * dots; x++)
            if (p.at(x, y) != colour) return false;
    return true;
}

TEST(Recording, BlinkingCellsChangePhaseAbout023SecondsApartWhileTheScreenStandsStill) {
    struct Case {
        const char* name;
        bool ice, cursor, mono;
        u8 attr;
        long phase_cs;  // 0: nothing blinks
        size_t frames;  // the phases in the run and the hold
        long total_cs;  // the hold ends on a phase that shows all: after 8 s or a little more
    } cases[] = {
        {"blinking text", false, false, false, 0x9E, 23, 35, 800},
        {"monochrome underline", false, false, true, 0x81, 23, 35, 800},
        {"iCE colours", true, false, false, 0x9E, 0, 1, 800},
        {"the cursor", false, true, false, 0x07, 11, 71, 811},
        {"the cursor, not drawn", false, false, false, 0x07, 0, 1, 800},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testutil::TempDir dir;
        const std::string path = dir.file("r.gif");
        PictureOptions o;
        o.ice = c.ice;
        o.cursor = c.cursor;
        TextCells s = cells_of("XXXX", c.attr, c.mono);
        s.cursor_visible = true;
        s.cursor_row = 1;
        s.cursor_col = 5;
        s.cursor_start = 6;
        s.cursor_end = 7;
        Recording r(path);
        r.set_options(o);
        ASSERT_TRUE(r.open(T0));
        r.screen(s, T0);
        ASSERT_TRUE(r.finish(s, T0 + 3'000'000)) << r.error();

        std::vector<picref::Picture> pics;
        const gifref::Recording rec = decode(path, &pics);
        EXPECT_EQ(sum_delays(rec), c.total_cs);
        EXPECT_EQ(picref::difference(rec.first, drawn(s, o)), "");
        EXPECT_EQ(picref::difference(rec.last, drawn(s, o)), "");
        // The phases alternate through the run and the hold: all of them but the last are
        // whole.
        ASSERT_EQ(rec.frames.size(), c.frames);
        if (!c.phase_cs) continue;
        for (size_t k = 0; k + 1 < rec.frames.size(); k++)
            EXPECT_NEAR(rec.frames[k].delay_cs, c.phase_cs, 1) << "frame " << k;
        for (size_t k = 0; k < pics.size(); k++)
            EXPECT_EQ(picref::difference(pics[k], pics[k % 2]), "") << "frame " << k;
        if (c.cursor) {
            // The cursor's cell: lit in the first phase, gone in the second.
            const uint32_t black = 0;
            bool lit = false;
            for (int x = 45; x < 54; x++) lit |= rec.first.at(x, 16 + 14) != black;
            EXPECT_TRUE(lit);
            for (int x = 45; x < 54; x++) EXPECT_EQ(pics[1].at(x, 16 + 14), black);
        } else {
            // The blinking cells show their background only; the rest stays.
            const uint32_t bg = c.mono ? 0 : 0x0000AA;
            for (int col = 0; col < 4; col++) {
                EXPECT_FALSE(cell_is_plain(pics[0], col, 9, bg)) << col;
                EXPECT_TRUE(cell_is_plain(pics[1], col, 9, bg)) << col;
            }
            EXPECT_LE(rec.frames[1].left + rec.frames[1].width, 4 * 9);
        }
    }
}

TEST(Recording, AtTheSizeLimitTheFramesStopAndTheFinalScreenEndsIt) {
    testutil::TempDir dir;
    const std::string path = dir.file("r.gif");
    RecordLimits lim;
    lim.bytes = 20000;
    Recording r(path, lim);
    PictureOptions o;
    r.set_options(o);
    ASSERT_TRUE(r.open(T0));
    // Screens that change everywhere and pack badly.
    uint32_t seed = 1;
    auto noise = [&] {
        TextCells t = cells_of("");
        for (u8& b : t.bytes) {
            seed = seed * 1103515245 + 12345;
            b = u8(seed >> 16);
        }
        return t;
    };
    const int screens = 300;
    for (int i = 0; i < screens; i++) r.screen(noise(), T0 + uint64_t(i) * 50'000);
    const TextCells final_screen = cells_of("the end", 0x4E);
    ASSERT_TRUE(r.finish(final_screen, T0 + uint64_t(screens) * 50'000)) << r.error();
    EXPECT_TRUE(r.full());
    EXPECT_GT(r.frames(), 1u);
    EXPECT_LT(r.frames(), size_t(screens));

    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_LE(uint64_t(st.st_size), lim.bytes);
    const gifref::Recording rec = decode(path);
    EXPECT_EQ(rec.frames.size(), r.frames());
    EXPECT_EQ(picref::difference(rec.last, drawn(final_screen, o)), "");
    // The final screen shows from where the frames stopped, for the hold.
    EXPECT_EQ(rec.frames.back().delay_cs, HOLD_CS);
    EXPECT_EQ(sum_delays(rec) - HOLD_CS, long(r.full_at_us() / 10000));
}

// The recording the settings ask for, on the machine's screen and a clock of the test's.
struct TestClock : pc::HostClock {
    uint64_t now = T0;
    uint64_t monotonic_us() override { return now; }
    u32 seconds_since_midnight() override { return 0; }
    void timer_period(u32) override {}
    void nap() override {}
};

class RecordSetting : public ::testing::Test {
  protected:
    void SetUp() override {
        pc::host_clock().timer_period(0);
        pc::set_host_clock(&clock);
        pc::settings() = pc::Settings{};
        pc::host::host_options() = pc::host::HostOptions{};
        pc::host::host_options().display = pc::host::DisplayMode::None;
        pc::init();
    }
    void TearDown() override {
        pc::host::set_record_limits({});
        pc::host::install();
    }
    static void put_text(const std::string& text) {
        std::vector<u8> cells;
        for (char ch : text) {
            cells.push_back(u8(ch));
            cells.push_back(0x1F);
        }
        pc::mem_write(pc::COLOR_SEG, 0, cells.data(), u32(cells.size()));
    }
    // The whole screen changed, in cells that pack badly.
    void put_noise() {
        std::vector<u8> cells(80 * 25 * 2);
        for (u8& b : cells) {
            seed = seed * 1103515245 + 12345;
            b = u8(seed >> 16);
        }
        pc::mem_write(pc::COLOR_SEG, 0, cells.data(), u32(cells.size()));
    }
    uint32_t seed = 1;
    TestClock clock;
};

TEST_F(RecordSetting, FramesWhenDueTheFinalScreenAndTheLimitsMessage) {
    testutil::TempDir dir;
    const std::string path = dir.file("screen.gif");
    pc::host::host_options().record = path;
    RecordLimits lim;
    lim.bytes = 2 << 20;
    pc::host::set_record_limits(lim);
    pc::host::outputs_start();
    ASSERT_TRUE(pc::host::recording());
    for (int i = 0; i < 400 && pc::host::recording(); i++) {
        put_noise();
        // Not yet due, then due.
        clock.now += 10'000;
        pc::host::outputs_frame_due();
        clock.now += 10'000;
        pc::host::outputs_frame_due();
    }
    EXPECT_FALSE(pc::host::recording());
    put_text("final screen");
    testing::internal::CaptureStderr();
    pc::host::outputs_finish();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find(std::string(program_invocation_short_name) + ": recording " + path +
                       ": the size limit of 2 MiB was reached at "),
              std::string::npos)
        << err;
    EXPECT_NE(err.find(" s; the frames after it are left out and the last frame shows the "
                       "final screen\n"),
              std::string::npos)
        << err;

    const gifref::Recording rec = decode(path);
    ASSERT_GT(rec.frames.size(), 2u);
    EXPECT_EQ(picref::difference(rec.last, drawn(pc::host::screen_cells(), PictureOptions{})), "");
    // The first frame shows from the start; the others each a refresh later.
    for (size_t k = 1; k + 1 < rec.frames.size(); k++)
        EXPECT_EQ(rec.frames[k].delay_cs, 2) << "frame " << k;
}

TEST_F(RecordSetting, AFileThatCannotBeWrittenIsNamedAndTheRunGoesOn) {
    testutil::TempDir dir;
    struct Case {
        std::string path, reason;
    } cases[] = {
        {dir.file("no/such/dir/r.gif"), "No such file or directory"},
        {"/dev/full", "No space left on device"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        pc::host::host_options().record = c.path;
        pc::host::outputs_start();
        put_text("something");
        clock.now += 100'000;
        pc::host::outputs_flush();
        testing::internal::CaptureStderr();
        pc::host::outputs_finish();
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  std::string(program_invocation_short_name) + ": recording " + c.path + ": " +
                      c.reason + "\n");
        EXPECT_FALSE(pc::host::recording());
    }
    EXPECT_FALSE(testutil::file_exists(dir.file("no")));
}

}  // namespace
