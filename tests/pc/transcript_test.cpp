// The transcript recorder on its own: which rows it keeps, how pages end, its limits and
// their message, and the installed recorder written at the end.
#include "out/transcript.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "out/sink.h"
#include "pc/bios/rows.h"
#include "pc/host/options.h"
#include "pc/host/outputs.h"
#include "pc/machine.h"
#include "pc/memory.h"
#include "pc/settings.h"
#include "support/testutil.h"

namespace {

using namespace pc;
using out::TranscriptFormat;

constexpr out::RowPlace WINDOW{1, 24, false};

std::vector<u8> row_cells(const std::string& text, u8 attr = 0x07, int cols = 80) {
    std::vector<u8> cells;
    for (int c = 0; c < cols; c++) {
        cells.push_back(c < int(text.size()) ? u8(text[size_t(c)]) : u8(' '));
        cells.push_back(attr);
    }
    return cells;
}

// A transcript written into a string, ended with the machine's screen.
struct Transcript {
    out::StringSink sink;
    out::Transcript t;
    explicit Transcript(TranscriptFormat f, out::TranscriptLimits l = {}) : t(f, sink, l) {}
    void page_ended(const out::RowPlace& p) { t.page_ended(p); }
    size_t left_out() const { return t.left_out(); }
    std::string finish() {
        std::string err;
        EXPECT_TRUE(t.finish(host::final_screen(), {}, err)) << err;
        return sink.bytes;
    }
};

void leave(Transcript& t, const std::string& text, u8 attr = 0x07, out::RowPlace place = WINDOW) {
    const std::vector<u8> cells = row_cells(text, attr);
    t.t.row_left(cells.data(), 80, place);
}

// A row through the machine's row sink, as the screen writers hand it over.
void leave_screen(const std::string& text) {
    const std::vector<u8> cells = row_cells(text);
    ASSERT_NE(bios::g_row_sink, nullptr);
    bios::g_row_sink->row_left(cells.data(), 80, {1, 24, false});
}

void put_row(int row, const std::string& text) {
    const std::vector<u8> cells = row_cells(text);
    mem_write(COLOR_SEG, u16(row * 160), cells.data(), 160);
}

class TranscriptRecorder : public ::testing::Test {
  protected:
    void SetUp() override {
        pc::settings() = pc::Settings{};
        init();
    }
    static std::string txt(Transcript& t) { return t.finish(); }
};

TEST_F(TranscriptRecorder, FormatFromExtension) {
    struct Case {
        const char* path;
        TranscriptFormat f;
    } cases[] = {{"a.txt", TranscriptFormat::Txt},     {"A.TXT", TranscriptFormat::Txt},
                 {"b.ans", TranscriptFormat::Ans},     {"c.html", TranscriptFormat::Html},
                 {"c.Htm", TranscriptFormat::Html},    {"d.png", TranscriptFormat::Png},
                 {"e.bin", TranscriptFormat::Unknown}, {"dir.txt/f", TranscriptFormat::Unknown}};
    for (const Case& c : cases) EXPECT_EQ(out::transcript_format(c.path), c.f) << c.path;
}

TEST_F(TranscriptRecorder, PagesTrimmedAtTheBottomThenTheWindowOfTheFinalScreen) {
    Transcript t(TranscriptFormat::Txt);
    // Rows that leave, blank ones among them; blank rows at the bottom of a page go.
    leave(t, "one");
    leave(t, "");
    leave(t, "three");
    leave(t, "");
    leave(t, "", 0x07);
    t.page_ended(WINDOW);
    // A page of blanks, and a blank row in colour that shows (it is kept).
    leave(t, "");
    t.page_ended(WINDOW);
    leave(t, "", 0x40);
    leave(t, "");
    t.page_ended(WINDOW);
    // A scroll of an area inside the window: its rows stay on the screen.
    leave(t, "area", 0x07, {5, 10, false});
    leave(t, "four");
    // The final screen: the window's rows (row 0 is not the window's).
    put_row(0, "status");
    put_row(1, "five");
    put_row(3, "six");
    EXPECT_EQ(txt(t), "one\n\nthree\n\f\n\ffour\nfive\n\nsix\n");
    EXPECT_EQ(t.left_out(), 0u);
}

TEST_F(TranscriptRecorder, WithoutAnyRowTheFinalScreenIsTheWholeScreen) {
    Transcript t(TranscriptFormat::Txt);
    put_row(0, "top");
    put_row(2, "two");
    EXPECT_EQ(txt(t), "top\n\ntwo\n");
}

TEST_F(TranscriptRecorder, ThePictureKeepsTheLastPageOnly) {
    Transcript t(TranscriptFormat::Png);
    leave(t, "old");
    t.page_ended(WINDOW);
    leave(t, "new");
    put_row(1, "screen");
    t.finish();
    const out::TranscriptPage& page = t.t.picture_page();
    ASSERT_EQ(page.size(), 2u);
    EXPECT_EQ(page[0].cells[0], 'n');
    EXPECT_EQ(t.left_out(), 0u);
}

TEST_F(TranscriptRecorder, LimitsOfRowsAPagePagesAndRowsInAll) {
    struct Case {
        out::TranscriptLimits limits;
        const char* want;
        size_t left_out;
    } cases[] = {
        // 2 rows a page: "c" of the first page and "f" of the second go.
        {{2, 100, 100}, "a\nb\n\fd\ne\n\fg\nlast\n", 2},
        // 2 pages: the last page's room is kept; the second page goes.
        {{100, 2, 100}, "a\nb\nc\n\fg\nlast\n", 3},
        // 4 rows in all.
        {{100, 100, 4}, "a\nb\nc\n\fd\n\flast\n", 3},
    };
    for (const Case& c : cases) {
        Transcript t(TranscriptFormat::Txt, c.limits);
        for (const char* r : {"a", "b", "c"}) leave(t, r);
        t.page_ended(WINDOW);
        for (const char* r : {"d", "e", "f"}) leave(t, r);
        t.page_ended(WINDOW);
        leave(t, "g");
        put_row(1, "last");
        EXPECT_EQ(txt(t), c.want);
        EXPECT_EQ(t.left_out(), c.left_out);
    }
}

TEST_F(TranscriptRecorder, InstalledFromTheSettingAndWrittenAtTheEndWithTheLimitsMessage) {
    testutil::TempDir dir;
    host::host_options() = host::HostOptions{};
    host::host_options().display = host::DisplayMode::None;
    host::host_options().transcript = dir.file("t.txt");
    host::set_transcript_limits({1, 10, 10});
    host::outputs_start();
    host::set_transcript_limits({});
    ASSERT_TRUE(bios::rows_listened());
    leave_screen("kept");
    leave_screen("dropped");
    put_row(1, "end");
    // Standard error into a file for the message.
    const std::string errfile = dir.file("err");
    std::fflush(stderr);
    const int saved = dup(2);
    std::FILE* f = std::fopen(errfile.c_str(), "w");
    ASSERT_NE(f, nullptr);
    dup2(fileno(f), 2);
    host::outputs_finish();
    host::outputs_finish();  // once only
    std::fflush(stderr);
    dup2(saved, 2);
    close(saved);
    std::fclose(f);
    EXPECT_FALSE(bios::rows_listened());
    EXPECT_EQ(testutil::read_file(dir.file("t.txt")), "kept\nend\n");
    EXPECT_EQ(testutil::read_file(errfile),
              std::string(program_invocation_short_name) + ": transcript " + dir.file("t.txt") +
                  ": 1 row left out; a transcript holds at most 1 rows a page, 10 pages and "
                  "10 rows in all\n");
}

TEST_F(TranscriptRecorder, TheColouredFormsKeepTheLook) {
    auto feed = [](Transcript& t) {
        leave(t, "red", 0x0C);
        t.page_ended(WINDOW);
        leave(t, "<&>", 0x1F);
        return t.finish();
    };
    Transcript a(TranscriptFormat::Ans), h(TranscriptFormat::Html);
    const std::string ans = feed(a);
    EXPECT_EQ(ans.substr(0, 1), "\x1b");
    EXPECT_NE(ans.find("red\x1b[0m\n\f"), std::string::npos) << ans;
    const std::string html = feed(h);
    EXPECT_NE(html.find("&lt;&amp;&gt;"), std::string::npos);
    // The blue background of the second row runs the width of the screen.
    EXPECT_NE(html.find("b4\">&lt;&amp;&gt;" + std::string(77, ' ') + "</span>"), std::string::npos)
        << html;
}

}  // namespace
