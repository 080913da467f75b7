// The display on terminals smaller and larger than the screen, in tmux: the part around the
// cursor while the filter draws, the prompt kept in view across resizes, and the whole
// final screen left in the terminal (its history too) when the program ends.
#include <gtest/gtest.h>

#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "support/testutil.h"
#include "support/tmux.h"

namespace {

using testutil::shell_quote;
using testutil::Tmux;

std::vector<std::string> lines(const std::string& s) {
    std::vector<std::string> v;
    std::istringstream in(s);
    for (std::string l; std::getline(in, l);) {
        l.erase(l.find_last_not_of(' ') + 1);
        v.push_back(l);
    }
    return v;
}

// Where the rows of `want` stand, one after the other, in `have`; npos when they do not.
size_t find_rows(const std::vector<std::string>& have, const std::vector<std::string>& want) {
    for (size_t i = 0; i + want.size() <= have.size(); i++) {
        size_t k = 0;
        while (k < want.size() && have[i + k] == want[k]) k++;
        if (k == want.size()) return i;
    }
    return std::string::npos;
}

std::string message(int cols, int rows) {
    return "seqfilter: the screen needs a terminal of " + std::to_string(cols) + " columns and " +
           std::to_string(rows) +
           " rows to be seen whole; a smaller one shows the part around the cursor";
}

// A capture that draws for a while (repeated patterns that scroll the window, the cursor on
// its last row), then rows of text, one as wide as the screen, and the last row (the
// window has every row but the top one).
std::string capture(int screen_rows) {
    std::string unit = "\x16\x19" + std::string(1, char(100));
    for (int i = 0; i < 50; i++) unit += "ab";
    unit += char(255);
    std::string s;
    for (int i = 0; i < 50000; i++) s += unit;
    s += "\x1b[2J";
    for (int r = 1; r <= 20; r += 3)
        s += "\x1b[" + std::to_string(r) + ";1Hwindow row " + std::to_string(r);
    s += "\x1b[12;1H";
    for (int i = 0; i < 8; i++) s += "<-wide-->";
    s += "12345678";
    return s + "\x1b[" + std::to_string(screen_rows - 1) + ";1HLAST SCREEN ROW";
}

struct Size {
    int cols, rows;   // the terminal
    int screen_rows;  // ULVERIN_ROWS
    // The small-terminal notice is said: a row that held text was never in view whole. At
    // 80x24 every row was (the top one while the window started, the others as it scrolled);
    // at 40x10 the wide row never is, nor are the rows the cursor never came near on 50.
    bool notice;
};
void PrintTo(const Size& s, std::ostream* os) {
    *os << s.cols << "x" << s.rows << " terminal, " << s.screen_rows << " screen rows"
        << (s.notice ? ", notice" : "");
}

class FitTest : public ::testing::TestWithParam<Size> {};

TEST_P(FitTest, CursorRowInViewThenTheWholeScreenKept) {
    if (!testutil::tmux_installed())
        GTEST_SKIP() << "tmux is not installed (make deps installs it)";
    const Size size = GetParam();
    const bool fits = size.cols >= 80 && size.rows >= size.screen_rows;
    testutil::TempDir dir;
    testutil::write_file(dir.file("in.cap"), capture(size.screen_rows));
    const std::string run =
        "cd " + shell_quote(dir.path()) +
        " && ULVERIN_DISPLAY=tty ULVERIN_ROWS=" + std::to_string(size.screen_rows) +
        " ULVERIN_SNAPSHOT=final.txt " + shell_quote(testutil::bin("seqfilter")) +
        " in.cap out.txt 2>err.txt; cat err.txt; echo EXITED; sleep 60";
    Tmux tmux;
    ASSERT_TRUE(tmux.start(size.cols, size.rows, run)) << tmux.error();

    // While it draws: the cursor is seen on the last screen row, where the window scrolls.
    const int last = (fits ? size.screen_rows : size.rows) - 1;
    std::string seen;
    EXPECT_TRUE(Tmux::wait_until(
        [&] {
            seen = tmux.run("display -p -t t '#{cursor_flag} #{cursor_y}'").out;
            std::vector<std::string> now = lines(tmux.screen());
            return seen == "1 " + std::to_string(last) + "\n" && int(now.size()) > last &&
                   now[size_t(last)].find("ab") != std::string::npos;
        },
        30))
        << seen << tmux.screen();

    ASSERT_TRUE(tmux.wait_for("EXITED", 120)) << tmux.history();
    // Every row of the final screen, in order, then what came on standard error.
    std::vector<std::string> final_rows = lines(testutil::read_file(dir.file("final.txt")));
    final_rows.resize(size_t(size.screen_rows));
    std::vector<std::string> all = lines(tmux.run("capture-pane -p -J -S - -t t").out);
    size_t at = find_rows(all, final_rows);
    ASSERT_NE(at, std::string::npos) << tmux.run("capture-pane -p -J -S - -t t").out;
    size_t after = at + final_rows.size();
    ASSERT_LT(after + 1, all.size());
    if (!size.notice) {
        EXPECT_EQ(testutil::read_file(dir.file("err.txt")), "");
        EXPECT_EQ(all[after], "EXITED");
    } else {
        EXPECT_EQ(testutil::read_file(dir.file("err.txt")), message(80, size.screen_rows) + "\n");
        EXPECT_EQ(all[after], message(80, size.screen_rows));
        EXPECT_EQ(all[after + 1], "EXITED");
    }
    EXPECT_NE(final_rows[12].find("<-wide-->"), std::string::npos);
    EXPECT_EQ(final_rows[size_t(size.screen_rows - 1)], "LAST SCREEN ROW");
}

INSTANTIATE_TEST_SUITE_P(Terminals, FitTest,
                         ::testing::Values(Size{80, 24, 25, false}, Size{80, 25, 25, false},
                                           Size{100, 40, 25, false}, Size{40, 10, 25, true},
                                           Size{80, 25, 50, true}),
                         [](const testing::TestParamInfo<Size>& p) {
                             return std::to_string(p.param.cols) + "x" +
                                    std::to_string(p.param.rows) + "_screen" +
                                    std::to_string(p.param.screen_rows);
                         });

TEST(FitResize, PromptStaysInViewWhileItWaits) {
    if (!testutil::tmux_installed())
        GTEST_SKIP() << "tmux is not installed (make deps installs it)";
    testutil::TempDir dir;
    testutil::write_file(dir.file("in.cap"), "shown\r\n");
    const std::string run = "cd " + shell_quote(dir.path()) + " && ULVERIN_DISPLAY=tty " +
                            shell_quote(testutil::bin("seqfilter")) +
                            " in.cap; echo EXITED; sleep 60";
    Tmux tmux;
    ASSERT_TRUE(tmux.start(80, 25, run)) << tmux.error();
    const std::string prompt = "View File? (Y/n)";
    ASSERT_TRUE(tmux.wait_for(prompt)) << tmux.screen();
    std::vector<std::string> shown = lines(tmux.screen());
    int prompt_row = -1;
    for (size_t r = 0; r < shown.size(); r++)
        if (shown[r] == prompt) prompt_row = int(r);
    ASSERT_GT(prompt_row, 5) << tmux.screen();
    const int prompt_end = int(prompt.size());
    EXPECT_EQ(tmux.cursor(), std::to_string(prompt_end) + " " + std::to_string(prompt_row));

    struct Step {
        int cols, rows;
        int row;  // where the prompt is to be seen
    };
    const Step steps[] = {
        {80, 6, 5},
        {40, 4, 3},
        {30, 3, 2},            // smaller: the prompt's row at the bottom
        {80, 25, prompt_row},  // as large as the screen again
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << s.cols << "x" << s.rows);
        ASSERT_TRUE(tmux.resize(s.cols, s.rows));
        const std::string cursor = std::to_string(prompt_end < s.cols ? prompt_end : s.cols - 1) +
                                   " " + std::to_string(s.row);
        EXPECT_TRUE(Tmux::wait_until(
            [&] {
                std::vector<std::string> now = lines(tmux.screen());
                return tmux.cursor() == cursor && int(now.size()) > s.row &&
                       now[size_t(s.row)] == prompt.substr(0, size_t(s.cols));
            },
            10))
            << tmux.screen() << tmux.cursor();
    }
    tmux.run("send-keys -t t n");
    EXPECT_TRUE(tmux.wait_for("EXITED")) << tmux.screen();
}

}  // namespace
