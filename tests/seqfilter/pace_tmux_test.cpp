// A capture at a line's pace on a real terminal: numbered rows at 2400 baud (ten rows a
// second) build up on the screen as they come, so that screens taken a second apart differ
// by about ten rows; at 300 baud each letter shows as it comes, though the letters are too
// few to make the display's own frames due.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <regex>
#include <string>
#include <thread>

#include "support/testutil.h"
#include "support/tmux.h"

namespace {

using Clock = std::chrono::steady_clock;

// The highest number of a whole row on the screen ("row NN" and its 15 dots), or 0.
int last_whole_row(const std::string& screen) {
    static const std::regex row("row ([0-9]{2}) \\.{15}");
    int last = 0;
    for (std::sregex_iterator i(screen.begin(), screen.end(), row), end; i != end; ++i)
        last = std::max(last, std::stoi((*i)[1]));
    return last;
}

TEST(SeqfilterPace, TheScreenBuildsUpAtTheLinesRate) {
    if (!testutil::tmux_installed())
        GTEST_SKIP() << "tmux is not installed (make deps installs it)";
    testutil::TempDir dir;
    std::string input;  // 24 bytes a row: ten rows a second at 240 bytes a second
    for (int i = 1; i <= 40; i++)
        input += "row " + std::to_string(100 + i).substr(1) + " ...............\r\n";
    testutil::write_file(dir.file("in.txt"), input);
    const std::string run =
        "cd " + testutil::shell_quote(dir.path()) + " && ULVERIN_DISPLAY=tty ULVERIN_BAUD=2400 " +
        testutil::shell_quote(testutil::bin("seqfilter")) + " in.txt out.txt; touch done; sleep 60";
    testutil::Tmux tmux;
    ASSERT_TRUE(tmux.start(80, 30, run)) << tmux.error();
    // The first row is whole 0.1 s into the line.
    ASSERT_TRUE(testutil::Tmux::wait_until([&] { return last_whole_row(tmux.screen()) >= 1; }))
        << tmux.screen();
    const auto first = Clock::now();
    // The rows on the screen at a moment after the first row, and when that was.
    auto rows_at = [&](double seconds) {
        std::this_thread::sleep_until(first + std::chrono::duration<double>(seconds));
        const auto before = Clock::now();
        const std::string screen = tmux.screen();
        const double t = std::chrono::duration<double>(before - first).count();
        const int rows = last_whole_row(screen);
        // One row at the first, then ten a second; the screen may lag a frame, and the
        // capture take its moment.
        EXPECT_NEAR(rows, 1 + 10 * t, 2.0) << "after " << t << " s:\n" << screen;
        return rows;
    };
    const int one = rows_at(1.0);
    const int two = rows_at(2.0);
    EXPECT_NEAR(two - one, 10, 2);
    EXPECT_LT(two, 40);  // not all at once
    ASSERT_TRUE(
        testutil::Tmux::wait_until([&] { return testutil::file_exists(dir.file("done")); }, 20));
    EXPECT_EQ(testutil::read_file(dir.file("out.txt")), input);
    EXPECT_EQ(last_whole_row(tmux.screen()), 40);
}

// The letters shown of the alphabet's run, from its start.
const std::string LETTERS = "abcdefghijklmnopqrstuvwxyzABCD";
size_t letters_shown(const std::string& screen) {
    for (size_t n = LETTERS.size(); n > 0; n--)
        if (screen.find(LETTERS.substr(0, n)) != std::string::npos) return n;
    return 0;
}

TEST(SeqfilterPace, AtALowRateEachLetterShowsAsItComes) {
    if (!testutil::tmux_installed())
        GTEST_SKIP() << "tmux is not installed (make deps installs it)";
    testutil::TempDir dir;
    testutil::write_file(dir.file("in.txt"), LETTERS);  // a second at 30 bytes a second
    const std::string run =
        "cd " + testutil::shell_quote(dir.path()) + " && ULVERIN_DISPLAY=tty ULVERIN_BAUD=300 " +
        testutil::shell_quote(testutil::bin("seqfilter")) + " in.txt out.txt; touch done; sleep 60";
    testutil::Tmux tmux;
    ASSERT_TRUE(tmux.start(80, 30, run)) << tmux.error();
    ASSERT_TRUE(testutil::Tmux::wait_until([&] { return letters_shown(tmux.screen()) >= 1; }))
        << tmux.screen();
    const auto first = Clock::now();
    std::this_thread::sleep_until(first + std::chrono::milliseconds(500));
    const auto before = Clock::now();
    const std::string screen = tmux.screen();
    const double t = std::chrono::duration<double>(before - first).count();
    EXPECT_NEAR(double(letters_shown(screen)), 1 + 30 * t, 4.0) << "after " << t << " s:\n"
                                                                << screen;
    ASSERT_TRUE(
        testutil::Tmux::wait_until([&] { return testutil::file_exists(dir.file("done")); }, 20));
    EXPECT_EQ(letters_shown(tmux.screen()), LETTERS.size());
}

}  // namespace
