// What the host adds on the terminal at the end of a run, in tmux at 80x24 (the most common
// size, one row short of the screen): the small-terminal notice only when a row that held
// text was never in view and the last frame did not fit; and, with the display off, the
// line end after a message that left the cursor inside a line (on the terminal only, never
// into a file or a pipe). And the keys of a run whose input is standard input.
#include <gtest/gtest.h>

#include <string>

#include "support/testutil.h"
#include "support/tmux.h"

namespace {

using testutil::shell_quote;
using testutil::Tmux;

std::string notice(const std::string& program) {
    return program +
           ": the screen needs a terminal of 80 columns and 25 rows to be seen whole; a "
           "smaller one shows the part around the cursor\n";
}

// A capture whose first bytes put text on the screen's 25th row and bring the cursor back
// to the top, where the rest draws: shown after the prompt's key, it is drawn out before the
// next frame is due, so the 25th row is never in view at 80x24.
std::string bottom_row_capture() {
    std::string s = "\x1b[2J\x1b[24;1HBOTTOM ROW\x1b[1;1H";
    for (int i = 0; i < 2000; i++)
        s += "\x19"
             "a\x46\r";
    return s + "\x1b[1;1Hend";
}

struct Ended {
    std::string err;     // what the program said on standard error
    std::string screen;  // the pane once it ended
};

// Runs the shell command in tmux at cols x rows with ULVERIN_DISPLAY=tty, standard error
// kept in a file; keys (tmux key names) are sent once the text is on the screen, and the
// window resized to resize_cols x resize_rows before them when they are given.
Ended run_in_tmux(const testutil::TempDir& dir, const std::string& command, int cols, int rows,
                  const std::string& wait_for = "", const std::string& keys = "",
                  int resize_cols = 0, int resize_rows = 0) {
    const std::string run = "cd " + shell_quote(dir.path()) + " && ULVERIN_DISPLAY=tty " + command +
                            " 2>err.txt; cat err.txt; echo EXITED; sleep 60";
    Tmux tmux;
    Ended r;
    EXPECT_TRUE(tmux.start(cols, rows, run)) << tmux.error();
    if (!wait_for.empty()) {
        EXPECT_TRUE(tmux.wait_for(wait_for)) << tmux.screen();
        if (resize_cols) {
            EXPECT_TRUE(tmux.resize(resize_cols, resize_rows));
            // The prompt is drawn again on the larger terminal.
            EXPECT_TRUE(Tmux::wait_until(
                [&] {
                    return tmux.run("display -p -t t '#{window_height}'").out ==
                           std::to_string(resize_rows) + "\n";
                },
                10));
        }
        tmux.run("send-keys -t t " + keys);
    }
    EXPECT_TRUE(tmux.wait_for("EXITED", 60)) << tmux.history();
    r.err = testutil::read_file(dir.file("err.txt"));
    r.screen = tmux.run("capture-pane -p -J -S - -t t").out;
    return r;
}

TEST(SmallTerminalNotice, SaidOnlyForARowNeverInView) {
    if (!testutil::tmux_installed())
        GTEST_SKIP() << "tmux is not installed (make deps installs it)";
    const std::string vrk = shell_quote(testutil::bin("vrk"));
    const std::string sf = shell_quote(testutil::bin("seqfilter"));
    {
        SCOPED_TRACE("vrk with no argument");
        testutil::TempDir dir;
        Ended r = run_in_tmux(dir, vrk, 80, 24);
        EXPECT_EQ(r.err, "");
        EXPECT_NE(r.screen.find("Parameter ?"), std::string::npos) << r.screen;
    }
    {
        SCOPED_TRACE("seqfilter on one screen of text");
        testutil::TempDir dir;
        std::string text;
        for (int i = 1; i <= 12; i++)
            text +=
                "\x1b[1;3" + std::to_string(i % 8) + "mline " + std::to_string(i) + "\x1b[0m\r\n";
        testutil::write_file(dir.file("one.ans"), text);
        Ended r = run_in_tmux(dir, sf + " one.ans out.txt", 80, 24);
        EXPECT_EQ(r.err, "");
        EXPECT_NE(r.screen.find("line 12"), std::string::npos) << r.screen;
    }
    testutil::TempDir dir;
    testutil::write_file(dir.file("bottom.cap"), bottom_row_capture());
    {
        SCOPED_TRACE("the 25th row held text, never in view");
        Ended r = run_in_tmux(dir, sf + " bottom.cap", 80, 24, "View File? (Y/n)", "y");
        EXPECT_EQ(r.err, notice("seqfilter"));
        // Once, below the final screen (which the terminal's history holds whole).
        const std::string said = notice("seqfilter");
        const size_t at = r.screen.find(said.substr(0, said.size() - 1));
        ASSERT_NE(at, std::string::npos) << r.screen;
        EXPECT_EQ(r.screen.find(said.substr(0, 40), at + 1), std::string::npos) << r.screen;
        EXPECT_LT(r.screen.find("BOTTOM ROW"), at) << r.screen;
    }
    {
        SCOPED_TRACE("the same, resized to 100x40 before its end");
        Ended r = run_in_tmux(dir, sf + " bottom.cap", 80, 24, "View File? (Y/n)", "y", 100, 40);
        EXPECT_EQ(r.err, "");
        EXPECT_NE(r.screen.find("BOTTOM ROW"), std::string::npos) << r.screen;
    }
}

// With the display off the programs' messages go to the terminal as they are; the ones
// that end without a line end have the shell's next output at the start of the next row.
TEST(EndOfLine, TheShellsNextOutputStartsARow) {
    if (!testutil::tmux_installed())
        GTEST_SKIP() << "tmux is not installed (make deps installs it)";
    const std::string vrk = shell_quote(testutil::bin("vrk"));
    const std::string sf = shell_quote(testutil::bin("seqfilter"));
    testutil::TempDir dir;
    testutil::write_file(dir.file("last.asc"), "F1 hello\nF3 last line");
    struct Case {
        const char* what;
        std::string command;
        std::string row;  // the row the message ends on
    };
    const Case cases[] = {
        {"seqfilter, no such file", sf + " nosuch.ans o.txt", "File Not Found nosuch.ans"},
        {"vrk, no such file", vrk + " nosuch", "Unable to find: NOSUCH.ASC"},
        {"vrk, a last line without a line end", vrk + " last",
         "The last line has no line end and was not compiled => F3 last line"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const std::string run = "cd " + shell_quote(dir.path()) + " && ULVERIN_DISPLAY=none " +
                                k.command + "; echo rc=$?; sleep 60";
        Tmux tmux;
        ASSERT_TRUE(tmux.start(80, 24, run)) << tmux.error();
        ASSERT_TRUE(tmux.wait_for("rc=0")) << tmux.screen();
        const std::string shown = tmux.screen();
        EXPECT_NE(shown.find(k.row + "\nrc=0\n"), std::string::npos) << shown;
    }
    // Into a file or a pipe the program's bytes alone.
    for (const char* to : {">out.txt 2>&1", "2>&1 | cat >out.txt"}) {
        SCOPED_TRACE(to);
        int status = -1;
        testutil::shell_out("cd " + shell_quote(dir.path()) + " && ULVERIN_DISPLAY=none " + sf +
                                " nosuch.ans o.txt " + to,
                            &status);
        EXPECT_EQ(status, 0);
        const std::string out = testutil::read_file(dir.file("out.txt"));
        EXPECT_EQ(out.substr(out.size() - 25), "File Not Found nosuch.ans");
    }
}

// With a pipe as the input (-) the prompt's key comes from the terminal, and the pipe's
// first bytes stay the file's.
TEST(DashInput, ThePromptsKeyComesFromTheTerminal) {
    if (!testutil::tmux_installed())
        GTEST_SKIP() << "tmux is not installed (make deps installs it)";
    testutil::TempDir dir;
    const std::string sf = shell_quote(testutil::bin("seqfilter"));
    const Ended r = run_in_tmux(dir, "printf 'Yes, from the pipe\\r\\n' | " + sf + " -", 80, 25,
                                "View File? (Y/n)", "y");
    EXPECT_EQ(r.err, "");
    EXPECT_NE(r.screen.find("[ Top Line ][ Yes, from the pipe"), std::string::npos) << r.screen;
}

}  // namespace
