// The display in a real terminal: the drawtest program runs inside tmux, and the screen
// is read back from tmux (characters, a colour, the cursor), then once more after the
// program ended (the drawn screen stays, the shell's next line comes below it).
#include <gtest/gtest.h>

#include <set>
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
    for (std::string l; std::getline(in, l);) v.push_back(l);
    return v;
}

// The SGR parameters that stand before `text` on its line.
std::set<std::string> sgr_before(const std::string& line, const std::string& text) {
    std::set<std::string> params;
    size_t end = line.find(text);
    for (size_t i = 0; i < end && i != std::string::npos; i++) {
        if (line[i] != '\x1b' || i + 1 >= end || line[i + 1] != '[') continue;
        size_t m = line.find('m', i);
        if (m == std::string::npos || m > end) break;
        std::istringstream in(line.substr(i + 2, m - i - 2));
        for (std::string p; std::getline(in, p, ';');) params.insert(p);
        i = m;
    }
    return params;
}

TEST(TmuxDisplay, DrawtestTextColourAndCursor) {
    if (!testutil::tmux_installed())
        GTEST_SKIP() << "tmux is not installed (make deps installs it); the terminal test "
                        "cannot run here";
    // Standard output on the terminal, and redirected (the display then draws on the
    // process's terminal, and standard error is still the console).
    for (bool redirected : {false, true}) {
        SCOPED_TRACE(redirected ? "standard output redirected" : "standard output on the terminal");
        testutil::TempDir dir;
        std::string go = dir.file("go");
        std::string program = "ULVERIN_DISPLAY=auto DRAWTEST_WAIT=" + shell_quote(go) + " " +
                              shell_quote(testutil::bin("drawtest")) +
                              (redirected ? " >" + shell_quote(dir.file("out")) : "") +
                              "; echo EXITED; sleep 60";
        Tmux tmux;
        ASSERT_TRUE(tmux.start(100, 40, program)) << tmux.error();

        ASSERT_TRUE(tmux.wait_for("via handle 2")) << tmux.screen();
        std::vector<std::string> rows = lines(tmux.screen());
        ASSERT_GE(rows.size(), 6u);
        EXPECT_EQ(rows[0], "Hello from drawtest");
        EXPECT_EQ(rows[1], "");
        EXPECT_EQ(rows[2], "\u2554\u2550\u2557 box \u2190 esc");
        EXPECT_EQ(rows[3], "second line");
        EXPECT_EQ(rows[4], "via handle 2");
        // Yellow (bright) on blue, from attribute 1Eh.
        std::set<std::string> sgr = sgr_before(lines(tmux.screen(true))[0], "Hello");
        EXPECT_TRUE(sgr.count("93") && sgr.count("44"))
            << testing::PrintToString(tmux.screen(true));
        EXPECT_EQ(tmux.cursor(), "10 5");

        // The end: the screen stays, the next output comes on the row below its 25 rows.
        testutil::write_file(go, "");
        ASSERT_TRUE(tmux.wait_for("EXITED")) << tmux.screen();
        rows = lines(tmux.screen());
        ASSERT_GE(rows.size(), 26u);
        EXPECT_EQ(rows[0], "Hello from drawtest");
        EXPECT_EQ(rows[4], "via handle 2");
        EXPECT_EQ(rows[25], "EXITED");
        if (redirected) {
            EXPECT_EQ(testutil::read_file(dir.file("out")), "");
        }
    }
}

}  // namespace
