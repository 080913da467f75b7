// The HTML transcript as a person sees it in headless Chromium: a page taller than the
// screen drawn with its coloured bands meeting row to row, in the order and proportions the
// .png transcript draws them, and the page break a gap of the page's background.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "out/look.h"
#include "out/picture.h"
#include "out/sink.h"
#include "out/transcript.h"
#include "pc/machine.h"
#include "pc/settings.h"
#include "support/browser.h"
#include "support/testutil.h"

namespace {

using browser::Rgb;

using out::u8;

struct Band {
    int rows;
    u8 attr;
};
// The first page: 40 rows in three bands, text in the middle of some rows; the second: 5.
const std::vector<Band> kFirst = {{14, 0x1F}, {14, 0x4E}, {12, 0x2F}};
const std::vector<Band> kSecond = {{5, 0x3F}};

out::TranscriptPage page_of(const std::vector<Band>& bands) {
    out::TranscriptPage page;
    for (const Band& b : bands)
        for (int r = 0; r < b.rows; r++) {
            out::TranscriptRow row;
            for (int c = 0; c < 80; c++) {
                const bool text = r % 3 == 0 && c >= 2 && c < 12;
                row.cells.push_back(text ? u8("gyp|Text\xDB\xB1j"[c - 2]) : u8(' '));
                row.cells.push_back(b.attr);
            }
            page.push_back(row);
        }
    return page;
}

Rgb colour_of(u8 attr) {
    const std::string h = out::palette_hex(out::attr_look(attr, false).bg);
    return {std::stoi(h.substr(1, 2), nullptr, 16), std::stoi(h.substr(3, 2), nullptr, 16),
            std::stoi(h.substr(5, 2), nullptr, 16)};
}

// The runs of one colour down column x, from the first pixel of colour `from` on.
std::vector<std::pair<Rgb, int>> runs_down(int height, int x, Rgb from,
                                           const std::function<Rgb(int, int)>& at) {
    std::vector<std::pair<Rgb, int>> runs;
    int y = 0;
    while (y < height && !(at(x, y) == from)) y++;
    for (; y < height; y++) {
        if (runs.empty() || !(runs.back().first == at(x, y))) runs.push_back({at(x, y), 0});
        runs.back().second++;
    }
    return runs;
}

TEST(TranscriptBrowser, BandsMeetRowToRowAsInThePictureAndPagesAreApart) {
    pc::settings() = pc::Settings{};
    pc::init();
    const std::vector<out::TranscriptPage> pages = {page_of(kFirst), page_of(kSecond)};
    testutil::TempDir dir;
    const std::string path = dir.file("t.html");
    {
        // The pages as they leave the screen, and a blank screen after them.
        out::StringSink html;
        out::Transcript t(out::TranscriptFormat::Html, html);
        const out::RowPlace window{0, 24, false};
        for (const out::TranscriptPage& page : pages) {
            for (const out::TranscriptRow& row : page)
                t.row_left(row.cells.data(), int(row.cells.size() / 2), window);
            t.page_ended(window);
        }
        out::Cells blank;
        blank.rows = 25;
        blank.cols = 80;
        blank.bytes.assign(25 * 80 * 2, 0);
        std::string err;
        ASSERT_TRUE(t.finish(blank, {}, err)) << err;
        testutil::write_file(path, html.bytes);
    }

    // The picture of the first page, as the .png transcript draws it.
    out::Cells cells;
    cells.rows = 40;
    cells.cols = 80;
    for (const out::TranscriptRow& row : pages[0])
        cells.bytes.insert(cells.bytes.end(), row.cells.begin(), row.cells.end());
    out::Image image;
    std::string err;
    ASSERT_TRUE(out::render_cells(cells, {}, image, err)) << err;
    const Rgb first = colour_of(kFirst[0].attr);
    const int px = 9 * 40;  // a column with no text in it
    auto png_at = [&](int x, int y) {
        const u8* p = &image.rgb[(size_t(y) * size_t(image.width) + size_t(x)) * 3];
        return Rgb{p[0], p[1], p[2]};
    };
    const auto png_runs = runs_down(image.height, px, first, png_at);

    for (double scale : {1.0, 1.25, 1.5}) {
        SCOPED_TRACE("scale " + std::to_string(scale));
        browser::Picture shot;
        const std::string why = browser::screenshot(dir, path, scale, "1000,1100", shot);
        ASSERT_EQ(why, "");
        // A column through the middle of the rows, clear of the text.
        int x = -1;
        for (int i = 0; i < shot.width && x < 0; i++)
            for (int y = 0; y < shot.height && x < 0; y++)
                if (shot.at(i, y) == first) x = i;
        ASSERT_GE(x, 0) << "no " << browser::hex(first) << " on the page";
        x += int(40 * 9.6 * scale);
        const auto runs =
            runs_down(shot.height, x, first, [&](int cx, int cy) { return shot.at(cx, cy); });
        // The first page's bands without a line of another colour between rows, then the
        // page's background, then the second page.
        std::string seen;
        for (const auto& r : runs)
            seen += " " + browser::hex(r.first) + "x" + std::to_string(r.second);
        ASSERT_GE(runs.size(), 5u) << seen;
        for (size_t i = 0; i < kFirst.size(); i++) {
            EXPECT_EQ(runs[i].first, colour_of(kFirst[i].attr)) << seen;
            // In the same order and proportion as the picture draws them.
            EXPECT_EQ(png_runs[i].first, runs[i].first);
            EXPECT_NEAR(double(runs[i].second) / runs[0].second,
                        double(png_runs[i].second) / png_runs[0].second, 0.05)
                << seen;
        }
        EXPECT_EQ(runs[3].first, (Rgb{0x20, 0x20, 0x20})) << seen;
        EXPECT_GT(runs[3].second, 4) << seen;
        EXPECT_EQ(runs[4].first, colour_of(kSecond[0].attr)) << seen;
        EXPECT_NEAR(runs[4].second, runs[0].second * 5.0 / 14, 2.0) << seen;
    }
}

}  // namespace
