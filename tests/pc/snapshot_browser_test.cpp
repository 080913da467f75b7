// The HTML snapshot as a person sees it: headless Chromium draws the page, and the screenshot
// shows each coloured area without a line of another colour between its rows, at the device
// scale factors where such lines showed, and blocks drawn in one column meeting row to row.
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "pc/bios.h"
#include "pc/bios/video.h"
#include "pc/host/snapshot.h"
#include "pc/machine.h"
#include "pc/memory.h"
#include "pc/settings.h"
#include "support/testutil.h"

namespace {

using namespace pc;

struct Rgb {
    int r = 0, g = 0, b = 0;
    bool operator==(const Rgb&) const = default;
};

std::string hex(Rgb c) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "#%02x%02x%02x", c.r, c.g, c.b);
    return buf;
}

struct Picture {
    int width = 0, height = 0;
    std::vector<png_byte> rgba;
    Rgb at(int x, int y) const {
        const png_byte* p = &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4];
        return {p[0], p[1], p[2]};
    }
};

// Reads a PNG file as 8-bit RGBA; on failure returns false with libpng's message in err.
bool read_png(const std::string& path, Picture& pic, std::string& err) {
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&img, path.c_str())) {
        err = img.message;
        return false;
    }
    img.format = PNG_FORMAT_RGBA;
    pic.rgba.resize(PNG_IMAGE_SIZE(img));
    if (!png_image_finish_read(&img, nullptr, pic.rgba.data(), 0, nullptr)) {
        err = img.message;
        png_image_free(&img);
        return false;
    }
    pic.width = int(img.width);
    pic.height = int(img.height);
    return true;
}

// The browser on PATH, or empty.
std::string find_chromium() {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "/usr/bin:/bin");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        std::string exe = (dir.empty() ? "." : dir) + "/chromium";
        if (access(exe.c_str(), X_OK) == 0) return exe;
    }
    return {};
}

// Shows the page in headless Chromium and reads back the screenshot. The browser gets a
// profile of its own in dir and is killed, with all its processes, after a minute.
void screenshot(const testutil::TempDir& dir, const std::string& page, double scale, Picture& pic) {
    const std::string chromium = find_chromium();
    ASSERT_FALSE(chromium.empty())
        << "chromium is not on PATH: this test shows the HTML snapshot in it; install the "
           "Debian package chromium";
    const std::string png = dir.file("shot.png");
    std::remove(png.c_str());
    std::vector<std::string> args = {"-k", "5", "60", chromium, "--headless"};
    if (geteuid() == 0) args.push_back("--no-sandbox");
    for (const char* a :
         {"--disable-gpu", "--hide-scrollbars", "--no-first-run", "--disable-extensions",
          "--force-color-profile=srgb", "--window-size=1000,600"})
        args.push_back(a);
    args.push_back("--user-data-dir=" + dir.file("profile"));
    args.push_back("--force-device-scale-factor=" + std::to_string(scale));
    args.push_back("--screenshot=" + png);
    args.push_back("file://" + page);
    testutil::RunOptions opt;
    opt.timeout_seconds = 75;
    testutil::RunResult r = testutil::run("/usr/bin/timeout", args, opt);
    ASSERT_TRUE(testutil::file_exists(png))
        << "no screenshot from chromium (exit " << r.exit_code << "):\n"
        << r.err;
    std::string err;
    ASSERT_TRUE(read_png(png, pic, err)) << png << ": " << err;
}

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
// A column of full blocks in yellow, rows 2 to 22.
constexpr int kBlockCol = 74, kBlockTop = 2, kBlockBottom = 22;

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
    ASSERT_NO_FATAL_FAILURE(screenshot(dir, page, GetParam(), pic));
    {
        SCOPED_TRACE("left half");
        check_column(pic, kLeft);
    }
    {
        SCOPED_TRACE("right half");
        check_column(pic, kRight);
    }
    check_blocks(pic);
}

// Device scale factors of common screens and zooms: fractional ones put row edges inside
// device pixels, where lines between the rows showed.
INSTANTIATE_TEST_SUITE_P(Scale, SnapshotInBrowser,
                         ::testing::Values(0.75, 0.9, 1.0, 1.1, 1.25, 1.5, 2.0),
                         [](const ::testing::TestParamInfo<double>& i) {
                             return "x" + std::to_string(std::lround(i.param * 100));
                         });

}  // namespace
