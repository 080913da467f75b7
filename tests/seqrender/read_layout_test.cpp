// Canvas or screen: the layout chosen by the name, the record or the drawing; the screen's
// scrolling and clears told to the listener; the drawing told as it goes; the limits.
#include <gtest/gtest.h>

#include <string>

#include "read_support.h"

namespace {

using readtest::read;
using readtest::Recorder;

std::string lines(int from, int to) {
    std::string s;
    for (int i = from; i < to; i++) s += "line " + std::to_string(i) + "\r\n";
    return s;
}

TEST(ReadLayout, AnAnimationIsChosenAsAScreen) {
    struct Case {
        const char* name;
        std::string in;
        std::string file;
        sr::Layout layout;
    } cases[] = {
        {"a clear after the art", lines(0, 5) + "\x1b[2J" + "frame 2", "a.ans", sr::Layout::Screen},
        {"a clear before the art", "\x1b[2J\x1b[H" + lines(0, 5), "a.ans", sr::Layout::Canvas},
        {"a clear after a first row", "wait...\r\n\x1b[2J" + lines(0, 5), "a.ans",
         sr::Layout::Canvas},
        {"back above a screen's height", lines(0, 40) + "\x1b[1;1HX", "a.ans", sr::Layout::Screen},
        {"back within a screen's height", lines(0, 40) + "\x1b[20;1HX", "a.ans",
         sr::Layout::Canvas},
        {"a move up without drawing", lines(0, 40) + "\x1b[1;1H", "a.ans", sr::Layout::Canvas},
        {"AVATAR form feed after the art", lines(0, 5) + "\x0c" + "frame 2", "a.avt",
         sr::Layout::Screen},
        {"PCBoard clear after the art", lines(0, 5) + "@CLS@" + "frame 2", "a.pcb",
         sr::Layout::Screen},
        {"a capture by its name", "x", "session.cap", sr::Layout::Screen},
        {"a log by its name", "x", "SESSION.LOG", sr::Layout::Screen},
        {"a SAUCE ANSiMation", "x" + readtest::sauce(2, 80), "a.ans", sr::Layout::Screen},
    };
    for (const Case& c : cases) {
        const auto r = read(c.in, c.file);
        ASSERT_TRUE(r.ok) << c.name << ": " << r.err;
        EXPECT_EQ(r.info.layout, c.layout) << c.name;
        if (c.layout == sr::Layout::Screen) {
            EXPECT_EQ(r.cells.rows, 25) << c.name;
            EXPECT_EQ(r.cells.cols, 80) << c.name;
        }
    }
    const auto anim = read(lines(0, 5) + "\x1b[2J" + "frame 2");
    EXPECT_EQ(anim.text(0), "frame 2");
    EXPECT_EQ(anim.text(1), "");
    // The option decides.
    sr::ReadOptions o;
    o.layout = sr::Layout::Canvas;
    const auto canvas = read(lines(0, 5) + "\x1b[2J" + "frame 2", "a.ans", o);
    EXPECT_EQ(canvas.info.layout, sr::Layout::Canvas);
    EXPECT_EQ(canvas.cells.rows, 1);
    o.layout = sr::Layout::Screen;
    EXPECT_EQ(read("x", "a.ans", o).cells.rows, 25);
}

TEST(ReadLayout, TheScreenScrollsAndTellsTheRowsThatLeave) {
    Recorder rec;
    const auto r = read(lines(0, 30) + "end", "a.cap", {}, &rec);
    ASSERT_TRUE(r.ok);
    // 30 lines and one more row: six rows left the top.
    ASSERT_EQ(rec.rows_left.size(), 6u);
    EXPECT_EQ(rec.rows_left[0], "line 0");
    EXPECT_EQ(rec.rows_left[5], "line 5");
    EXPECT_EQ(r.text(0), "line 6");
    EXPECT_EQ(r.text(24), "end");
    EXPECT_EQ(rec.pages, 0);
    // Absolute rows stop at the screen's foot; BS moves left on a terminal.
    const auto foot = read(
        "\x1b[99;1HA\x08"
        "B",
        "a.log");
    EXPECT_EQ(foot.text(24), "B");
    // An AVATAR area cleared past the foot clears only what is on the screen.
    sr::ReadOptions o;
    o.layout = sr::Layout::Screen;
    const auto area =
        read(std::string("\x16\x08\x19\x01x\x16\x08\x19\x01\x16\x0c\x1f\x05\x4f", 14), "a.avt", o);
    ASSERT_TRUE(area.ok);
    EXPECT_EQ(area.cells.rows, 25);
    EXPECT_EQ(area.text(24), "");
    EXPECT_EQ(area.attr(24, 79), 0x1F);
}

TEST(ReadLayout, AClearHandsTheScreenOverAsAPage) {
    Recorder rec;
    const auto r = read("one\r\ntwo\r\n\x1b[2Jthree\x1b[2J\x1b[2J", "a.cap", {}, &rec);
    ASSERT_TRUE(r.ok);
    ASSERT_EQ(rec.rows_left.size(), 3u);
    EXPECT_EQ(rec.rows_left[0], "one");
    EXPECT_EQ(rec.rows_left[1], "two");
    EXPECT_EQ(rec.rows_left[2], "three");
    EXPECT_EQ(rec.pages, 2);  // a clear of a blank screen hands nothing over
    EXPECT_EQ(r.text(0), "");
}

TEST(ReadLayout, EightLineFontsGiveFiftyRows) {
    sr::ReadOptions o;
    o.font_height = 8;
    const auto r = read(lines(0, 60), "a.cap", o);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.cells.rows, 50);
    EXPECT_EQ(r.cells.glyph_height, 8);
    EXPECT_EQ(r.text(48), "line 59");
}

TEST(ReadLayout, TheDrawingIsToldAsItGoes) {
    Recorder rec;
    const std::string art = lines(0, 100);
    const auto r = read(art, "a.ans", {}, &rec, 100);
    ASSERT_TRUE(r.ok);
    ASSERT_GE(rec.consumed.size(), art.size() / 100);
    EXPECT_EQ(rec.consumed.back(), art.size());
    EXPECT_EQ(rec.rows_seen.back(), 100);
    for (size_t i = 1; i < rec.consumed.size(); i++) {
        EXPECT_GT(rec.consumed[i], rec.consumed[i - 1]);
        EXPECT_LE(rec.consumed[i] - rec.consumed[i - 1], 100u + 16u);
        EXPECT_GE(rec.rows_seen[i], rec.rows_seen[i - 1]);  // the canvas grows
    }
    EXPECT_EQ(rec.rows_left.size(), 0u);
    // A screen is told from the start, once, after an animation is seen.
    Recorder anim;
    const std::string frames = lines(0, 5) + "\x1b[2J" + lines(5, 10);
    ASSERT_TRUE(read(frames, "a.ans", {}, &anim, 10).ok);
    EXPECT_EQ(anim.consumed.back(), frames.size());
    for (size_t i = 1; i < anim.consumed.size(); i++)
        EXPECT_GT(anim.consumed[i], anim.consumed[i - 1]);
    EXPECT_EQ(anim.pages, 1);
    // BIN too.
    Recorder bin;
    ASSERT_TRUE(read(std::string(160 * 2 * 10, 'x'), "a.bin", {}, &bin, 640).ok);
    EXPECT_EQ(bin.consumed.back(), 3200u);
    EXPECT_GE(bin.consumed.size(), 5u);
}

TEST(ReadLayout, TheCanvasHasLimits) {
    // Rows past the limit: refused, with the reason.
    std::string tall(100001, '\n');
    tall += "x\r";
    const auto r = read(tall);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.err, "the art goes past row 100000, the limit of a canvas");
    // Cells past the limit on a wide canvas.
    sr::ReadOptions o;
    o.width = 1000;
    const auto wide = read("\x1b[20000;1Hx", "a.ans", o);
    EXPECT_FALSE(wide.ok);
    EXPECT_EQ(wide.err, "the art goes past 10000000 cells, the limit of a canvas");
    // The last row of the limit is drawn.
    const auto last = read("\x1b[100000;1Hx");
    ASSERT_TRUE(last.ok) << last.err;
    EXPECT_EQ(last.cells.rows, 100000);
    // Erasing rows below the art in black grows nothing.
    const auto erased = read("x\x1b[5000B\x1b[K\x1b[J");
    EXPECT_EQ(erased.cells.rows, 1);
}

}  // namespace

namespace {

TEST(ReadLayout, AScreenScrollsItsRegion) {
    Recorder rec;
    const auto r =
        read("\x1b[1;1Htop\x1b[2;4r\x1b[5;1Hfoot\x1b[2;1HA\r\nB\r\nC\r\nD", "a.cap", {}, &rec);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.text(0), "top");
    EXPECT_EQ(r.text(1), "B");
    EXPECT_EQ(r.text(2), "C");
    EXPECT_EQ(r.text(3), "D");
    EXPECT_EQ(r.text(4), "foot");
    EXPECT_TRUE(rec.rows_left.empty());  // nothing left the screen's top
    // A reverse line feed at the region's top scrolls it down; lines inserted stay in it.
    const auto down =
        read("\x1b[2;4r\x1b[2;1HA\r\nB\r\nC\x1b[2;1H\x1bM\x1b[5;1Hx\x1b[3;1H\x1b[L", "a.cap");
    EXPECT_EQ(down.text(1), "");
    EXPECT_EQ(down.text(2), "");
    EXPECT_EQ(down.text(3), "A");
    EXPECT_EQ(down.text(4), "x");
    // A region that is none is the whole screen.
    const auto whole = read("\x1b[9;3r" + lines(0, 26), "a.cap");
    EXPECT_EQ(whole.text(0), "line 2");
}

}  // namespace
