// A prompt that went to a file: `seqfilter in.cap > out.txt` in a terminal (tmux) waits for
// the answer to "View File? (Y/n)", which the user never saw. The wait is told once on
// standard error, quoting the prompt; standard output gets the same bytes as before. With
// the prompt on the screen, or keys from a pipe, nothing is told.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>

#include "seqfilter/seqfilter.h"
#include "support/testutil.h"
#include "support/tmux.h"

namespace {

using testutil::TempDir;

const std::string BANNER(BANNER_TEXT, BANNER_LEN);
const std::string PROMPT(PROMPT_TEXT, sizeof PROMPT_TEXT - 1);
const std::string NOTICE = "seqfilter: waiting for a key: View File? (Y/n)\n";
const std::string CAPTURE = "Hello \x1b[1;33mworld\x1b[0m\r\nsecond line\r\n";

using testutil::shell_out;
using testutil::shell_quote;

bool wait_until(const std::function<bool()>& done, int seconds = 20) {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// A command in a pane of a tmux server of our own, 80 by 30, from the directory.
class Pane {
  public:
    Pane(const TempDir& dir, const std::string& command)
        : tmux_("env -u TMUX -u TMUX_TMPDIR tmux -u -S " + shell_quote(dir.file("tmux")) +
                " -f /dev/null ") {
        const std::string run = "cd " + shell_quote(dir.path()) + " && " + command +
                                "; echo $? > status; exec sleep 60";
        int status = -1;
        error_ = shell_out(tmux_ + "new-session -d -x 80 -y 30 -s t " + shell_quote(run), &status);
        ok_ = status == 0;
    }
    ~Pane() { shell_out(tmux_ + "kill-server"); }
    bool ok() const { return ok_; }
    const std::string& error() const { return error_; }
    void key(const std::string& name) const { shell_out(tmux_ + "send-keys -t t " + name); }
    std::string screen() const { return shell_out(tmux_ + "capture-pane -p -t t"); }
    bool shows(const std::string& text) const {
        return wait_until([&] { return screen().find(text) != std::string::npos; });
    }

  private:
    std::string tmux_, error_;
    bool ok_ = false;
};

struct Fixture {
    TempDir dir;
    Fixture() { testutil::write_file(dir.file("in.cap"), CAPTURE); }
    std::string file(const std::string& name) const { return dir.file(name); }
    bool ended() const {
        return wait_until([&] { return testutil::file_exists(dir.file("status")); });
    }
    std::string status() const { return testutil::read_file(dir.file("status")); }
};

const std::string SEQFILTER = shell_quote(testutil::bin("seqfilter"));

TEST(SeqfilterWaitNotice, APromptInAFileIsToldOnStandardError) {
    if (shell_out("command -v tmux").empty()) GTEST_SKIP() << "no tmux";
    Fixture s;
    // The display draws on the terminal; standard error is kept in a file here.
    Pane pane(s.dir, SEQFILTER + " in.cap > out.txt 2> err.txt");
    ASSERT_TRUE(pane.ok()) << pane.error();
    ASSERT_TRUE(wait_until([&] { return testutil::read_file(s.file("err.txt")) == NOTICE; }))
        << testutil::read_file(s.file("err.txt"));
    EXPECT_TRUE(pane.shows("[ Top Line ]")) << pane.screen();
    pane.key("y");
    ASSERT_TRUE(s.ended()) << pane.screen();
    EXPECT_EQ(s.status(), "0\n");
    EXPECT_TRUE(pane.shows("[ Top Line ][ Top Line ][ Top Line ][ Hello world\nsecond line"))
        << pane.screen();
    EXPECT_EQ(testutil::read_file(s.file("out.txt")), BANNER + PROMPT);
    EXPECT_EQ(testutil::read_file(s.file("err.txt")), NOTICE);
}

// Standard error on the terminal being drawn on: the notice stands on its own line of the
// screen while the program waits, and the screen is drawn whole again once the key came.
TEST(SeqfilterWaitNotice, OnTheDrawnTerminalTheScreenIsDrawnAgain) {
    if (shell_out("command -v tmux").empty()) GTEST_SKIP() << "no tmux";
    Fixture s;
    Pane pane(s.dir, SEQFILTER + " in.cap > out.txt");
    ASSERT_TRUE(pane.ok()) << pane.error();
    ASSERT_TRUE(pane.shows(NOTICE)) << pane.screen();
    pane.key("Enter");
    ASSERT_TRUE(s.ended()) << pane.screen();
    EXPECT_TRUE(pane.shows("[ Top Line ][ Top Line ][ Top Line ][ Hello world\nsecond line"))
        << pane.screen();
    EXPECT_EQ(pane.screen().find("waiting for a key"), std::string::npos) << pane.screen();
    EXPECT_EQ(testutil::read_file(s.file("out.txt")), BANNER + PROMPT);
}

TEST(SeqfilterWaitNotice, APromptOnTheScreenIsNotTold) {
    if (shell_out("command -v tmux").empty()) GTEST_SKIP() << "no tmux";
    for (const char* display : {"tty", "none"}) {
        SCOPED_TRACE(display);
        Fixture s;
        Pane pane(s.dir, std::string("ULVERIN_DISPLAY=") + display + " " + SEQFILTER +
                             " in.cap 2> err.txt");
        ASSERT_TRUE(pane.ok()) << pane.error();
        ASSERT_TRUE(pane.shows("View File? (Y/n)")) << pane.screen();
        pane.key("n");
        ASSERT_TRUE(s.ended()) << pane.screen();
        EXPECT_EQ(testutil::read_file(s.file("err.txt")), "");
    }
}

// Keys from a pipe or a file come without anyone typing them.
TEST(SeqfilterWaitNotice, KeysFromAPipeAreNotWaitedFor) {
    Fixture s;
    testutil::RunOptions o;
    o.cwd = s.dir.path();
    o.stdin_data = "y";
    auto r = testutil::run(testutil::bin("seqfilter"), {"in.cap"}, o);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, BANNER + PROMPT);
    EXPECT_EQ(r.err, "");
}

}  // namespace
