// The built seqfilter with ULVERIN_TRANSCRIPT: a capture of numbered lines many screens
// long, with clears of the window between some, comes out whole and in order, each page
// ending as the .txt snapshot of the screen showed it just before the clear; page breaks in
// each form; the limit of rows a page and its message; a file that cannot be written.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "support/png_file.h"
#include "support/testutil.h"

using testutil::TempDir;

namespace {

// The window's first row after the filter has set it up, trailing blanks removed.
const std::string TOP_LINE = "[ Top Line ][ Top Line ][ Top Line ][";

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    std::stringstream in(text);
    std::string line;
    while (std::getline(in, line)) out.push_back(line);
    return out;
}

std::vector<std::string> split_pages(const std::string& text) {
    std::vector<std::string> pages;
    size_t from = 0;
    for (size_t ff; (ff = text.find('\f', from)) != std::string::npos; from = ff + 1)
        pages.push_back(text.substr(from, ff - from));
    pages.push_back(text.substr(from));
    return pages;
}

testutil::RunResult filter(const TempDir& dir, const std::string& input,
                           const std::vector<std::string>& env) {
    testutil::write_file(dir.file("in.cap"), input);
    testutil::RunOptions o;
    o.cwd = dir.path();
    o.env = env;
    return testutil::run(testutil::bin("seqfilter"), {"in.cap", "out.txt"}, o);
}

// The window's rows (screen rows 1 to 24) of the .txt snapshot after the filter has taken
// the input, blank rows at the bottom left out.
std::vector<std::string> window_after(const TempDir& dir, const std::string& input) {
    testutil::RunResult r = filter(dir, input, {"ULVERIN_SNAPSHOT=" + dir.file("screen.txt")});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    std::vector<std::string> rows = lines_of(testutil::read_file(dir.file("screen.txt")));
    EXPECT_EQ(rows.size(), 25u);
    rows.erase(rows.begin());
    while (!rows.empty() && rows.back().empty()) rows.pop_back();
    return rows;
}

std::string numbered(int page, int lines) {
    std::string s;
    for (int i = 1; i <= lines; i++)
        s += "page " + std::to_string(page) + " line " + std::to_string(i) + "\r\n";
    return s;
}

// The rows the numbered lines of a page leave on the screen.
std::vector<std::string> numbered_rows(int page, int lines) {
    std::vector<std::string> rows;
    for (int i = 1; i <= lines; i++)
        rows.push_back("page " + std::to_string(page) + " line " + std::to_string(i));
    return rows;
}

TEST(SeqfilterTranscript, RowsOfEveryPageInOrderAsTheScreensShowedThem) {
    TempDir dir;
    // Page sizes around the window's 24 rows: none scrolls off, one, many; the last page
    // without a clear after it.
    const std::vector<int> sizes = {60, 10, 23, 24, 25, 130};
    std::string input;
    std::vector<std::string> before_clear;  // the input up to each clear
    for (size_t p = 0; p < sizes.size(); p++) {
        before_clear.push_back(input);
        input += "\x1b[2J" + numbered(int(p), sizes[p]);
    }
    testutil::RunResult r = filter(dir, input, {"ULVERIN_TRANSCRIPT=" + dir.file("t.txt")});
    ASSERT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.err, "");
    const std::vector<std::string> pages = split_pages(testutil::read_file(dir.file("t.txt")));
    // The first page is the window as the filter set it up, cleared by the first clear.
    ASSERT_EQ(pages.size(), sizes.size() + 1);
    EXPECT_EQ(pages[0], TOP_LINE + "\n");
    for (size_t p = 0; p < sizes.size(); p++) {
        SCOPED_TRACE("page " + std::to_string(p));
        const std::vector<std::string> got = lines_of(pages[p + 1]);
        EXPECT_EQ(got, numbered_rows(int(p), sizes[p]));
        // The page ends as the screen showed it before the next clear (or at the end).
        const std::string upto = p + 1 < sizes.size() ? before_clear[p + 1] : input;
        const std::vector<std::string> screen = window_after(dir, upto);
        ASSERT_LE(screen.size(), got.size());
        EXPECT_EQ(std::vector<std::string>(got.end() - long(screen.size()), got.end()), screen);
    }
    // The output file is what it is without a transcript.
    const std::string with = testutil::read_file(dir.file("out.txt"));
    ASSERT_EQ(filter(dir, input, {}).exit_code, 0);
    EXPECT_EQ(with, testutil::read_file(dir.file("out.txt")));
}

TEST(SeqfilterTranscript, PageBreaksInEachForm) {
    TempDir dir;
    // "red" goes on the window's first row after the top line; a form feed and a clear of
    // the window it has just cleared make one page break.
    const std::string input = "\x1b[1;31mred\r\n\x1b[2Jsecond\r\n\x0c\x1b[2J\x1b[0mthird";
    struct Case {
        const char* file;
        std::string mark;  // what begins each page after the first, or each page
        size_t count;
    };
    for (const Case& c : std::vector<Case>{{"t.txt", "\f", 2},
                                           {"t.ans", "\f", 2},
                                           {"t.htm", "<div class=\"page\">", 3},
                                           {"t.HTML", "<div class=\"page\">", 3}}) {
        SCOPED_TRACE(c.file);
        testutil::RunResult r = filter(dir, input, {"ULVERIN_TRANSCRIPT=" + dir.file(c.file)});
        ASSERT_EQ(r.exit_code, 0);
        EXPECT_EQ(r.err, "");
        const std::string t = testutil::read_file(dir.file(c.file));
        size_t n = 0;
        for (size_t at = t.find(c.mark); at != std::string::npos; at = t.find(c.mark, at + 1)) n++;
        EXPECT_EQ(n, c.count) << t;
        EXPECT_NE(t.find("third"), std::string::npos);
    }
    EXPECT_EQ(testutil::read_file(dir.file("t.txt")), TOP_LINE + " red\n\fsecond\n\fthird\n");
    EXPECT_EQ(testutil::read_file(dir.file("t.ans")), "\x1b[0;37;40m" + TOP_LINE +
                                                          " \x1b[0;91;40mred\x1b[0m\n"
                                                          "\f\x1b[0;91;40msecond\x1b[0m\n"
                                                          "\f\x1b[0;37;40mthird\x1b[0m\n");
}

TEST(SeqfilterTranscript, RowsPastTheLimitOfAPageAreLeftOutAndSaidSo) {
    TempDir dir;
    const int n = 10100;
    const std::string input = "\x1b[2J" + numbered(1, n);
    testutil::RunResult r = filter(dir, input, {"ULVERIN_TRANSCRIPT=" + dir.file("t.txt")});
    ASSERT_EQ(r.exit_code, 0);
    // 10077 rows scrolled off; the first 10000 are kept, then the final screen.
    EXPECT_EQ(r.err,
              "seqfilter: transcript " + dir.file("t.txt") +
                  ": 77 rows left out; a transcript holds at most 10000 rows a page, 1000 pages "
                  "and 250000 rows in all\n");
    const std::vector<std::string> pages = split_pages(testutil::read_file(dir.file("t.txt")));
    ASSERT_EQ(pages.size(), 2u);
    const std::vector<std::string> got = lines_of(pages[1]);
    ASSERT_EQ(got.size(), 10000u + 23u);
    EXPECT_EQ(got[9999], "page 1 line 10000");
    EXPECT_EQ(got[10000], "page 1 line 10078");
    EXPECT_EQ(got.back(), "page 1 line 10100");
}

TEST(SeqfilterTranscript, AFileThatCannotBeWrittenIsNamedAndTheRunEndsAsUsual) {
    TempDir dir;
    const std::string bad = dir.file("no/such/folder/t.txt");
    testutil::RunResult r = filter(dir, "hello\r\n", {"ULVERIN_TRANSCRIPT=" + bad});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.err, "seqfilter: transcript " + bad + ": No such file or directory\n");
    EXPECT_EQ(testutil::read_file(dir.file("out.txt")), "hello\r\n");
}

// A session whose last page is empty (a clear at its end): the picture shows the page that
// has rows, as the text forms hold it.
TEST(SeqfilterTranscript, ThePictureOfASessionEndingOnAClearIsThePageBefore) {
    TempDir dir;
    const std::string input = "hello world\r\nsecond line\r\n\x1b[2J";
    testutil::RunResult r = filter(dir, input, {"ULVERIN_TRANSCRIPT=" + dir.file("t.txt")});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const std::vector<std::string> rows = lines_of(testutil::read_file(dir.file("t.txt")));
    ASSERT_GE(rows.size(), 2u);
    EXPECT_EQ(rows[rows.size() - 2], TOP_LINE + " hello world");
    EXPECT_EQ(rows.back(), "second line");
    r = filter(dir, input, {"ULVERIN_TRANSCRIPT=" + dir.file("t.png")});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgb;
    std::string err;
    ASSERT_TRUE(testutil::read_png(dir.file("t.png"), 3, width, height, rgb, err)) << err;
    EXPECT_EQ(width, 720);
    EXPECT_EQ(height, int(rows.size()) * 16);
}

// The peak memory of seqfilter writing an .html transcript of a capture whose every cell has
// a colour of its own, in pages within the limits, stays flat: four times the capture, about
// the same.
TEST(SeqfilterTranscript, AnHtmlTranscriptTakesNoMoreMemoryForALongerCapture) {
    // Measured by time(1): a child forked from the test would count the test's own pages.
    ASSERT_TRUE(testutil::file_exists("/usr/bin/time")) << "make deps installs the package time";
    auto capture = [](size_t bytes) {
        std::string s;
        for (unsigned n = 0, rows = 0; s.size() < bytes; rows++) {
            // A clear now and then: pages within the limit of rows a page.
            if (rows % 2000 == 1999) s += "\x1b[2J";
            for (int c = 0; c < 80; c++, n++)
                s += "\x1b[" + std::to_string(30 + n % 8) + ";" + std::to_string(40 + n / 8 % 8) +
                     "m" + char('A' + n % 26);
            s += "\r\n";
        }
        return s;
    };
    auto peak_kb = [&](size_t bytes) {
        TempDir dir;
        testutil::write_file(dir.file("in.cap"), capture(bytes));
        testutil::RunOptions o;
        o.cwd = dir.path();
        o.env = {"ULVERIN_TRANSCRIPT=" + dir.file("t.html")};
#ifdef __SANITIZE_ADDRESS__
        // Freed memory is held back in quarantine, which would grow with the capture.
        o.env.push_back("ASAN_OPTIONS=quarantine_size_mb=0:abort_on_error=1");
#endif
        const testutil::RunResult r = testutil::run(
            "/usr/bin/time", {"-v", testutil::bin("seqfilter"), "in.cap", "out.txt"}, o);
        EXPECT_EQ(r.exit_code, 0) << r.err;
        EXPECT_EQ(r.err.find("left out"), std::string::npos) << r.err;
        EXPECT_GT(testutil::read_file(dir.file("t.html")).size(), bytes);
        const std::string key = "Maximum resident set size (kbytes): ";
        const size_t at = r.err.find(key);
        EXPECT_NE(at, std::string::npos) << r.err;
        return at == std::string::npos ? 0L : std::stol(r.err.substr(at + key.size()));
    };
    const long small = peak_kb(2u << 20), large = peak_kb(8u << 20);
#ifndef __SANITIZE_ADDRESS__
    EXPECT_LT(large, 16 * 1024);  // the sanitizers' own memory aside
#endif
    EXPECT_LT(large, small + 2 * 1024) << small << " KiB for 2 MiB, " << large << " KiB for 8 MiB";
}

}  // namespace
