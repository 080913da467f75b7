// The outputs library on its own: one look of an attribute in every output, the palette in
// both numberings, the transcript streamed as the rows leave, the picture of the last page
// that has rows, and a stop that cuts the writing at the end short.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "out/look.h"
#include "out/outfile.h"
#include "out/picture.h"
#include "out/session.h"
#include "out/sink.h"
#include "out/terminal.h"
#include "out/textform.h"
#include "out/transcript.h"
#include "support/testutil.h"

namespace {

using out::u8;

// One row of 80 cells: the text, then blanks, all in one attribute.
std::vector<u8> row_cells(const std::string& text, u8 attr = 0x07) {
    std::vector<u8> cells;
    for (int c = 0; c < 80; c++) {
        cells.push_back(c < int(text.size()) ? u8(text[size_t(c)]) : u8(' '));
        cells.push_back(attr);
    }
    return cells;
}

// A screen of 25 rows of 80 cells, the rows given at the top.
out::Cells screen_of(const std::vector<std::string>& rows, bool mono = false, u8 attr = 0x07) {
    out::Cells s;
    s.rows = 25;
    s.cols = 80;
    s.mono = mono;
    for (int r = 0; r < 25; r++) {
        const std::vector<u8> cells = row_cells(r < int(rows.size()) ? rows[size_t(r)] : "", attr);
        s.bytes.insert(s.bytes.end(), cells.begin(), cells.end());
    }
    return s;
}

TEST(Look, MonochromeUnderlinesForeground001OnBackground000Only) {
    for (int a = 0; a < 256; a++) {
        const bool want = (a & 0x77) == 0x01;
        EXPECT_EQ(out::attr_look(u8(a), true).underline, want) << "attribute " << a;
        EXPECT_FALSE(out::attr_look(u8(a), false).underline) << "attribute " << a;
    }
}

// Foreground 001 on background 001 is light on black without a line, in the terminal, the
// text forms and the picture alike; 01h is underlined in each.
TEST(Look, EveryOutputDrawsTheSameMonochromeLook) {
    struct Case {
        u8 attr;
        bool underline;
    } cases[] = {{0x01, true}, {0x11, false}, {0x09, true}, {0x19, false}, {0x81, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.attr));
        const out::Cells s = screen_of({"u"}, true, c.attr);
        std::string term;
        out::Renderer r;
        r.set_size(30, 80);
        r.render(s, term);
        EXPECT_EQ(term.find(";4m") != std::string::npos || term.find(";4;") != std::string::npos,
                  c.underline);
        out::StringSink html;
        out::FormWriter w(out::TextForm::Html, html, {"t", "screen", ""});
        w.begin();
        w.block_begin();
        w.row(out::row_of(s, 0));
        w.block_end();
        w.end();
        EXPECT_EQ(html.bytes.find("b0 underline") != std::string::npos, c.underline);
        out::Image image;
        std::string err;
        ASSERT_TRUE(out::render_cells(s, {}, image, err)) << err;
        // The last line of the second cell (a blank): lit only by the underline.
        const u8* p = &image.rgb[(size_t(15) * size_t(image.width) + 9 + 4) * 3];
        EXPECT_EQ(p[0] != 0, c.underline);
    }
}

TEST(Palette, OneTableInBothNumberings) {
    // PC order: bit 0 blue, 1 green, 2 red; ANSI: bit 0 red, 1 green, 2 blue.
    const int ansi[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
    for (int i = 0; i < 16; i++) {
        EXPECT_EQ(out::ansi_of(i), ansi[i]) << i;
        const u8* rgb = out::palette_rgb(i);
        char hex[8];
        std::snprintf(hex, sizeof hex, "#%02x%02x%02x", rgb[0], rgb[1], rgb[2]);
        EXPECT_STREQ(out::palette_hex(i), hex) << i;
    }
    EXPECT_STREQ(out::palette_hex(6), "#aa5500");  // brown
}

TEST(TranscriptStream, EachRowIsWrittenAsItLeavesAndTrailingBlanksAreHeldBack) {
    out::StringSink sink;
    out::Transcript t(out::TranscriptFormat::Txt, sink);
    const out::RowPlace window{1, 24, false};
    auto leave = [&](const std::string& text) {
        const std::vector<u8> cells = row_cells(text);
        t.row_left(cells.data(), 80, window);
    };
    leave("one");
    EXPECT_EQ(sink.bytes, "one\n");
    leave("");
    EXPECT_EQ(sink.bytes, "one\n");  // held: a blank row at the bottom of a page is trimmed
    leave("two");
    EXPECT_EQ(sink.bytes, "one\n\ntwo\n");
    leave("");
    t.page_ended(window);
    t.page_ended(window);  // an empty page: none, not even a form feed
    EXPECT_EQ(sink.bytes, "one\n\ntwo\n");
    leave("three");
    EXPECT_EQ(sink.bytes, "one\n\ntwo\n\fthree\n");
    std::string err;
    ASSERT_TRUE(t.finish(screen_of({"", "end"}), {}, err)) << err;
    EXPECT_EQ(sink.bytes, "one\n\ntwo\n\fthree\nend\n");
}

TEST(TranscriptStream, TheHtmlPageIsWholeWithTheClassesOfItsLooksAfterTheRows) {
    out::StringSink sink;
    out::Transcript t(out::TranscriptFormat::Html, sink);
    const std::vector<u8> cells = row_cells("red", 0x4F);
    t.row_left(cells.data(), 80, {1, 24, false});
    const size_t head = sink.bytes.size();
    EXPECT_NE(sink.bytes.find("<div class=\"page\">\n<div><span class=\"f15 b1\">red"),
              std::string::npos);
    std::string err;
    ASSERT_TRUE(t.finish(screen_of({}), {}, err)) << err;
    const std::string& page = sink.bytes;
    EXPECT_EQ(page.substr(0, 15), "<!DOCTYPE html>");
    EXPECT_EQ(page.substr(page.size() - 16), "</body>\n</html>\n");
    const size_t style = page.rfind("<style>");
    ASSERT_NE(style, std::string::npos);
    EXPECT_GT(style, head);
    EXPECT_NE(page.find(".b1 { background: #aa0000; }", style), std::string::npos);
    EXPECT_NE(page.find(".f15 { color: #ffffff; }", style), std::string::npos);
    EXPECT_EQ(page.find(".b4 ", style), std::string::npos);
}

// A session that ends on a cleared window: the picture is of the last page that has rows.
TEST(TranscriptPicture, ALastPageWithoutRowsShowsThePageBefore) {
    out::StringSink sink;
    out::Transcript t(out::TranscriptFormat::Png, sink);
    const out::RowPlace window{0, 24, false};
    for (const char* text : {"hello world", "second line"}) {
        const std::vector<u8> cells = row_cells(text);
        t.row_left(cells.data(), 80, window);
    }
    t.page_ended(window);
    std::string err;
    ASSERT_TRUE(t.finish(screen_of({}), {}, err)) << err;
    ASSERT_EQ(t.picture_page().size(), 2u);
    EXPECT_EQ(t.picture_page()[0].cells[0], 'h');
    EXPECT_EQ(t.drawn(), 2u);
    EXPECT_EQ(sink.bytes.substr(1, 3), "PNG");
}

bool g_stop = false;
bool stop_now() {
    return g_stop;
}

// A stop while the outputs are written at the end: the files hold a prefix, and each says it
// was cut short.
TEST(SessionStop, AStopWhileWritingCutsTheOutputsShort) {
    testutil::TempDir dir;
    const std::string path = dir.file("t.html");
    std::vector<std::string> rows;
    for (int i = 0; i < 3000; i++) rows.push_back("row " + std::to_string(i));
    auto run = [&](bool stop) {
        out::Session s;
        s.start({"", path, ""}, {}, 0, nullptr);
        for (const std::string& r : rows) {
            const std::vector<u8> cells = row_cells(r, u8(r.size()));
            s.row_left(cells.data(), 80, {1, 24, false});
        }
        g_stop = stop;
        out::set_stop_check(stop_now);
        const std::vector<std::string> said = s.finish(screen_of({}), 0);
        out::set_stop_check(nullptr);
        g_stop = false;
        return said;
    };
    EXPECT_EQ(run(false), std::vector<std::string>{});
    const std::string whole = testutil::read_file(path);
    const std::vector<std::string> said = run(true);
    ASSERT_EQ(said.size(), 1u);
    EXPECT_EQ(said[0],
              "transcript " + path + ": cut short by a stop; it holds what was written before it");
    const std::string cut = testutil::read_file(path);
    EXPECT_LT(cut.size(), whole.size());
    EXPECT_EQ(whole.substr(0, cut.size()), cut);
}

}  // namespace
