// The compiler on a real terminal (tmux): the cleared screen with the reading line, the
// not-found message, the writing line and the reminder.
#include <gtest/gtest.h>

#include <string>

#include "support/testutil.h"
#include "support/tmux.h"

namespace {

TEST(VrkTerminal, ShowsReadingAndWritingLines) {
    if (!testutil::tmux_installed())
        GTEST_SKIP() << "tmux is not installed (make deps installs it)";
    testutil::TempDir d;
    testutil::write_file(d.file("ANSI.ASC"), "F1 ATDT\r\nnokey here\r\n");
    const std::string inner = "cd " + testutil::shell_quote(d.path()) + " && ULVERIN_DISPLAY=tty " +
                              testutil::shell_quote(testutil::bin("vrk")) +
                              " ansi; echo; echo vrk-ended; sleep 60";
    testutil::Tmux tmux;
    ASSERT_TRUE(tmux.start(100, 30, inner)) << tmux.error();
    tmux.wait_for("vrk-ended");
    const std::string screen = tmux.screen();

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
