// The compiler on a real terminal (tmux): the cleared screen with the reading line, the
// not-found message, the writing line and the reminder.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "support/testutil.h"

namespace {

std::string quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Runs a shell command; returns its standard output, or nothing when it failed.
bool shell(const std::string& cmd, std::string* out = nullptr) {
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return false;
    char buf[4096];
    size_t n;
    std::string s;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) s.append(buf, n);
    const int rc = pclose(p);
    if (out) *out = s;
    return rc == 0;
}

TEST(VrkTerminal, ShowsReadingAndWritingLines) {
    if (!shell("command -v tmux >/dev/null 2>&1")) GTEST_SKIP() << "tmux is not installed";
    testutil::TempDir d;
    testutil::write_file(d.file("ANSI.ASC"), "F1 ATDT\r\nnokey here\r\n");
    const std::string tmux = "tmux -S " + quote(d.file("tmux.sock"));
    const std::string inner = "cd " + quote(d.path()) + " && ULVERIN_DISPLAY=tty " +
                              quote(testutil::bin("vrk")) + " ansi; echo; echo vrk-ended; sleep 60";
    if (!shell(tmux + " -f /dev/null new-session -d -x 100 -y 30 " + quote(inner) + " 2>/dev/null"))
        GTEST_SKIP() << "tmux cannot start a session here";

    std::string screen;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        shell(tmux + " capture-pane -p 2>/dev/null", &screen);
        if (screen.find("vrk-ended") != std::string::npos) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    shell(tmux + " kill-server 2>/dev/null");

    SCOPED_TRACE(screen);
    ASSERT_NE(screen.find("vrk-ended"), std::string::npos) << "vrk did not end";
    const size_t reading = screen.find("Reading: ANSI.ASC");
    const size_t notfound = screen.find("Key Press Description not found => NOKEY here");
    const size_t writing = screen.find("Writing: ANSI.BIN");
    const size_t reminder =
        screen.find("Remember to rename the .BIN file using the .VRK extension");
    ASSERT_NE(reading, std::string::npos);
    ASSERT_NE(notfound, std::string::npos);
    ASSERT_NE(writing, std::string::npos);
    ASSERT_NE(reminder, std::string::npos);
    EXPECT_LT(reading, notfound);
    EXPECT_LT(notfound, writing);
    EXPECT_LT(writing, reminder);
    // The screen was cleared first: nothing stands above the reading line but blank rows.
    EXPECT_EQ(screen.substr(0, reading).find_first_not_of(" \n"), std::string::npos);
    EXPECT_EQ(testutil::read_file(d.file("ANSI.BIN")).size(), 18u);
}

}  // namespace
