// A drawn capture on a real terminal: seqfilter runs in a tmux pane with the display on,
// and the pane shows the characters and the colours that the capture asks for.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <regex>
#include <string>
#include <thread>

#include "support/testutil.h"

namespace {

std::string sh(const std::string& cmd) {
    std::string out;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
    return out;
}

TEST(SeqfilterTerminal, DrawsTheCaptureInTmux) {
    if (sh("command -v tmux").empty()) GTEST_SKIP() << "no tmux";
    testutil::TempDir dir;
    const std::string input =
        "\x1b[2J\x1b[3;5H\x1b[0;1;37;44mBLUE CELL\x1b[0m plain\r\n"
        "\x16\x08\x06\x05\x16\x01\x4e"
        "AVT\x19#\x0a\x1b[0m end";
    testutil::write_file(dir.file("in.cap"), input);
    const std::string sock = "sftest" + std::to_string(getpid());
    const std::string tmux = "tmux -L " + sock + " -f /dev/null ";
    const std::string run = "cd '" + dir.path() + "' && ULVERIN_DISPLAY=tty '" +
                            testutil::bin("seqfilter") + "' in.cap out.txt; touch done; sleep 60";
    sh(tmux + "new-session -d -x 80 -y 30 -s sf \"" + run + "\"");

    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!testutil::file_exists(dir.file("done")) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const std::string plain = sh(tmux + "capture-pane -p -t sf");
    const std::string coloured = sh(tmux + "capture-pane -p -e -t sf");
    sh(tmux + "kill-server 2>/dev/null");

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

}  // namespace
