// A drawn capture on a real terminal: seqfilter runs in a tmux pane with the display on,
// and the pane shows the characters and the colours that the capture asks for.
#include "support/tmux.h"

#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <string>
#include <thread>

#include "support/testutil.h"

namespace {

TEST(SeqfilterTerminal, DrawsTheCaptureInTmux) {
    if (!testutil::tmux_installed())
        GTEST_SKIP() << "tmux is not installed (make deps installs it)";
    testutil::TempDir dir;
    const std::string input =
        "\x1b[2J\x1b[3;5H\x1b[0;1;37;44mBLUE CELL\x1b[0m plain\r\n"
        "\x16\x08\x06\x05\x16\x01\x4e"
        "AVT\x19#\x0a\x1b[0m end";
    testutil::write_file(dir.file("in.cap"), input);
    const std::string run = "cd " + testutil::shell_quote(dir.path()) + " && ULVERIN_DISPLAY=tty " +
                            testutil::shell_quote(testutil::bin("seqfilter")) +
                            " in.cap out.txt; touch done; sleep 60";
    testutil::Tmux tmux;
    ASSERT_TRUE(tmux.start(80, 30, run)) << tmux.error();
    testutil::Tmux::wait_until([&] { return testutil::file_exists(dir.file("done")); });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const std::string plain = tmux.screen();
    const std::string coloured = tmux.screen(true);

    ASSERT_TRUE(testutil::file_exists(dir.file("done"))) << plain;
    EXPECT_EQ(testutil::read_file(dir.file("out.txt")), "BLUE CELL plain\r\nAVT end");
    EXPECT_NE(plain.find("    BLUE CELL plain"), std::string::npos) << plain;
    EXPECT_NE(plain.find("    AVT##########"), std::string::npos) << plain;
    // Blue background on the bright white text; red background under the AVATAR text.
    const std::regex blue("\x1b\\[[0-9;]*(44|48;5;4|48;2;0;0;1[0-9][0-9])[;m][^\n]*BLUE CELL");
    EXPECT_TRUE(std::regex_search(coloured, blue)) << coloured;
    const std::regex red("\x1b\\[[0-9;]*(41|48;5;1|48;2;1[0-9][0-9];0;0)[;m][^\n]*AVT");
    EXPECT_TRUE(std::regex_search(coloured, red)) << coloured;
}

// A refused output ends the program before the display starts: the terminal keeps what it
// showed, the message follows it, and the shell goes on below with status 2.
TEST(SeqfilterTerminal, ARefusedOutputLeavesTheTerminalAlone) {
    if (!testutil::tmux_installed())
        GTEST_SKIP() << "tmux is not installed (make deps installs it)";
    testutil::TempDir dir;
    testutil::write_file(dir.file("in.ans"), "\x1b[2J\x1b[1;44mART\r\n");
    const std::string run = "cd " + testutil::shell_quote(dir.path()) +
                            " && echo before the run && ULVERIN_DISPLAY=tty "
                            "ULVERIN_TRANSCRIPT=in.ans " +
                            testutil::shell_quote(testutil::bin("seqfilter")) +
                            " in.ans out.txt; echo status $?; touch done; sleep 60";
    testutil::Tmux tmux;
    ASSERT_TRUE(tmux.start(80, 25, run)) << tmux.error();
    testutil::Tmux::wait_until([&] { return testutil::file_exists(dir.file("done")); });
    ASSERT_TRUE(tmux.wait_for("status 2")) << tmux.screen();
    const std::string plain = tmux.screen();
    EXPECT_EQ(plain.rfind("before the run\n"
                          "seqfilter: ULVERIN_TRANSCRIPT=\"in.ans\" is refused: it is the same "
                          "file as in.ans\n"
                          "status 2\n",
                          0),
              0u)
        << plain;
    EXPECT_EQ(plain.find("ART"), std::string::npos) << plain;
    EXPECT_EQ(testutil::read_file(dir.file("in.ans")), "\x1b[2J\x1b[1;44mART\r\n");
    EXPECT_FALSE(testutil::file_exists(dir.file("out.txt")));
}

}  // namespace
