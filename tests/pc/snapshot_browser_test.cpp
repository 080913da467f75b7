// The HTML snapshot as a person sees it: headless Chromium draws the page, and the screenshot
// shows each coloured area without a line of another colour between its rows, at the device
// scale factors where such lines showed, and blocks drawn in one column meeting row to row.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "pc/bios.h"
#include "pc/bios/video.h"
#include "pc/host/outputs.h"
#include "pc/machine.h"
#include "pc/memory.h"
#include "pc/settings.h"
#include "support/browser.h"
#include "support/testutil.h"

namespace {

using namespace pc;

using browser::hex;
using browser::Picture;
using browser::Rgb;

void fill(int top, int bottom, int left, int right, u8 ch, u8 attr) {
    for (int r = top; r <= bottom; r++)
        for (int c = left; c <= right; c++)
            ww(COLOR_SEG, u16((r * 80 + c) * 2), u16(ch | attr << 8));
}

void put_text(int row, int col, const char* s, u8 attr) {
    for (int i = 0; s[i]; i++)
        ww(COLOR_SEG, u16((row * 80 + col + i) * 2), u16(u8(s[i]) | attr << 8));
}

// One area of one background colour, across a half of the screen from row top to row bottom.
struct Area {
    int top, bottom;
    u8 attr;
    Rgb bg;
};

constexpr Rgb kBlue{0x00, 0x00, 0xaa}, kRed{0xaa, 0x00, 0x00}, kGreen{0x00, 0xaa, 0x00},
    kCyan{0x00, 0xaa, 0xaa}, kMagenta{0xaa, 0x00, 0xaa}, kYellow{0xff, 0xff, 0x55};
const std::vector<Area> kLeft = {{0, 7, 0x1F, kBlue}, {8, 16, 0x4F, kRed}, {17, 24, 0x2F, kGreen}};
const std::vector<Area> kRight = {{0, 11, 0x3F, kCyan}, {12, 24, 0x5F, kMagenta}};
// A column of full blocks in yellow, rows 2 to 22, and a bar of them in bright green along
// row 24, clear of the column and of the middle of the right half.
constexpr int kBlockCol = 74, kBlockTop = 2, kBlockBottom = 22;
constexpr int kBarRow = 24, kBarLeft = 62, kBarRight = 72;
constexpr Rgb kLime{0x55, 0xff, 0x55};

// The areas, with bright white text here and there (never in the middle of a half) and the
// column of blocks.
void draw_screen() {
    for (const Area& a : kLeft) fill(a.top, a.bottom, 0, 39, ' ', a.attr);
    for (const Area& a : kRight) fill(a.top, a.bottom, 40, 79, ' ', a.attr);
    for (int r = 0; r < 25; r++) {
        const u8 left = kLeft[r < 8 ? 0 : r < 17 ? 1 : 2].attr;
        const u8 right = kRight[r < 12 ? 0 : 1].attr;
        if (r % 2 == 0) put_text(r, 1, "\xC9\xCD\xCD Text jg|", left);
        if (r % 3 == 0) put_text(r, 28, "Qy\xB3\xBA end", left);
        if (r % 2 == 1) put_text(r, 42, "more gyp\xDB\xB1", right);
        if (r >= kBlockTop && r <= kBlockBottom)
            fill(r, r, kBlockCol, kBlockCol, 0xDB, u8((right & 0xF0) | 0x0E));
    }
    fill(kBarRow, kBarRow, kBarLeft, kBarRight, 0xDB, u8((kRight.back().attr & 0xF0) | 0x0A));
}

// The box of the pixels of exactly one colour.
struct Box {
    int left = -1, top = -1, right = -1, bottom = -1;
};
Box box_of(const Picture& pic, Rgb c) {
    Box b;
    for (int y = 0; y < pic.height; y++)
        for (int x = 0; x < pic.width; x++) {
            if (!(pic.at(x, y) == c)) continue;
            if (b.left < 0 || x < b.left) b.left = x;
            if (x > b.right) b.right = x;
            if (b.top < 0) b.top = y;
            b.bottom = y;
        }
    return b;
}

// Down the middle of a half of the screen, from its first area's top to its last area's
// bottom, each pixel row has the colour of its area, and the areas are as tall as their rows.
void check_column(const Picture& pic, const std::vector<Area>& areas) {
    Box first = box_of(pic, areas.front().bg), last = box_of(pic, areas.back().bg);
    ASSERT_GE(first.left, 0) << "no " << hex(areas.front().bg) << " area on the page";
    ASSERT_GE(last.left, 0) << "no " << hex(areas.back().bg) << " area on the page";
    const int x = (first.left + first.right) / 2;
    int top = 0, bottom = pic.height - 1;
    while (top < pic.height && !(pic.at(x, top) == areas.front().bg)) top++;
    while (bottom > top && !(pic.at(x, bottom) == areas.back().bg)) bottom--;
    const double row_height = double(bottom - top + 1) / 25;
    // The runs of one colour down the column.
    std::vector<std::pair<Rgb, int>> runs;
    std::string seen;
    for (int y = top; y <= bottom; y++) {
        if (runs.empty() || !(runs.back().first == pic.at(x, y))) {
            runs.push_back({pic.at(x, y), 0});
            if (runs.size() <= 40) seen += " y=" + std::to_string(y) + ":" + hex(pic.at(x, y));
        }
        runs.back().second++;
    }
    ASSERT_EQ(runs.size(), areas.size())
        << "at x=" << x << ", colours from y=" << top << ":" << seen;
    for (size_t i = 0; i < areas.size(); i++) {
        EXPECT_EQ(runs[i].first, areas[i].bg) << hex(runs[i].first);
        EXPECT_NEAR(runs[i].second, (areas[i].bottom - areas[i].top + 1) * row_height, 2.0)
            << hex(areas[i].bg);
    }
}

// Down the middle of the column of full blocks, every pixel row is near their colour.
void check_blocks(const Picture& pic) {
    Box b = box_of(pic, kYellow);
    ASSERT_GE(b.left, 0) << "no blocks on the page";
    const int x = (b.left + b.right) / 2;
    int off = 0, first_off = -1;
    for (int y = b.top; y <= b.bottom; y++) {
        Rgb p = pic.at(x, y);
        if (std::abs(p.r - kYellow.r) + std::abs(p.g - kYellow.g) + std::abs(p.b - kYellow.b) >
            48) {
            off++;
            if (first_off < 0) first_off = y;
        }
    }
    // The blocks fill the rows in the page's first font, DejaVu Sans Mono; fallback fonts
    // draw them shorter.
    EXPECT_EQ(off, 0) << "between the blocks at x=" << x << ", first at y=" << first_off << ": "
                      << hex(pic.at(x, first_off < 0 ? 0 : first_off))
                      << " (is the Debian package fonts-dejavu-core installed?)";
}

// Along the middle of the bar of full blocks, every pixel is near their colour: no seam
// between its cells.
void check_bar(const Picture& pic) {
    int y = pic.height - 1;
    auto yellow_in_row = [&](int row) {
        for (int x = 0; x < pic.width; x++)
            if (pic.at(x, row) == kLime) return true;
        return false;
    };
    while (y > 0 && !yellow_in_row(y)) y--;
    int bottom = y;
    while (y > 0 && yellow_in_row(y)) y--;
    y = (y + 1 + bottom) / 2;
    int left = 0, right = pic.width - 1;
    while (left < pic.width && !(pic.at(left, y) == kLime)) left++;
    while (right > left && !(pic.at(right, y) == kLime)) right--;
    ASSERT_GT(right - left, 40) << "no bar of blocks at y=" << y;
    int off = 0, first_off = -1;
    for (int x = left; x <= right; x++) {
        Rgb p = pic.at(x, y);
        if (std::abs(p.r - kLime.r) + std::abs(p.g - kLime.g) + std::abs(p.b - kLime.b) > 48) {
            off++;
            if (first_off < 0) first_off = x;
        }
    }
    EXPECT_EQ(off, 0) << "seams in the bar at y=" << y << ", first at x=" << first_off;
}

class SnapshotInBrowser : public ::testing::TestWithParam<double> {
  protected:
    void SetUp() override {
        pc::settings() = pc::Settings{};
        init();
    }
    testutil::TempDir dir;
};

TEST_P(SnapshotInBrowser, ColouredAreasHaveNoGapBetweenRows) {
    draw_screen();
    const std::string page = dir.file("screen.html");
    ASSERT_TRUE(host::write_snapshot(page));
    Picture pic;
    const std::string why = browser::screenshot(dir, page, GetParam(), "1000,600", pic);
    ASSERT_EQ(why, "");
    {
        SCOPED_TRACE("left half");
        check_column(pic, kLeft);
    }
    {
        SCOPED_TRACE("right half");
        check_column(pic, kRight);
    }
    check_blocks(pic);
    check_bar(pic);
}

// Device scale factors of common screens and zooms: fractional ones put row edges inside
// device pixels, where lines between the rows showed.
INSTANTIATE_TEST_SUITE_P(Scale, SnapshotInBrowser,
                         ::testing::Values(0.75, 0.9, 1.0, 1.1, 1.25, 1.5, 2.0),
                         [](const ::testing::TestParamInfo<double>& i) {
                             return "x" + std::to_string(std::lround(i.param * 100));
                         });

}  // namespace
