// Job control from an interactive shell on a real terminal (tmux): a stopped seqfilter
// continued with bg goes on in the background, without stopping again and without touching
// the terminal, and ends there in order; brought back with fg it has raw mode and its
// screen again.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>

#include "support/testutil.h"
#include "support/tmux.h"

namespace {

using testutil::shell_out;
using testutil::shell_quote;

bool wait_until(const std::function<bool()>& done, int seconds) {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// The state letter of a process in /proc (R, S, T, Z, ...); 0 once it is gone.
char proc_state(pid_t pid) {
    std::string stat = testutil::read_file("/proc/" + std::to_string(pid) + "/stat");
    size_t paren = stat.rfind(')');
    return paren == std::string::npos || paren + 2 >= stat.size() ? 0 : stat[paren + 2];
}
bool ended(pid_t pid) {
    char s = proc_state(pid);
    return s == 0 || s == 'Z';
}
// True when the process is not stopped at any time during the next ms milliseconds. A job
// that stops again does so at once: at its first change of the terminal's modes or its
// first frame drawn in the background (a frame is due every 16 ms).
bool stays_running(pid_t pid, int ms) {
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < until) {
        if (proc_state(pid) == 'T') return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// An interactive bash in a pane of a tmux server of our own.
class Shell {
  public:
    explicit Shell(const testutil::TempDir& dir)
        : tmux_("env -u TMUX -u TMUX_TMPDIR tmux -u -S " +
                shell_quote(dir.file("tmux-" + std::to_string(++count_))) + " -f /dev/null ") {
        const std::string bash = "cd " + shell_quote(dir.path()) +
                                 " && exec env PS1='$ ' HISTFILE=/dev/null ULVERIN_DISPLAY=tty "
                                 "bash --norc --noprofile -i";
        int status = -1;
        std::string out =
            shell_out(tmux_ + "new-session -d -x 100 -y 40 -s t " + shell_quote(bash), &status);
        ok_ = status == 0 && wait_for("$");
        if (!ok_) error_ = out + screen();
        tty_ = shell_out(tmux_ + "display -p -t t '#{pane_tty}'");
        while (!tty_.empty() && tty_.back() == '\n') tty_.pop_back();
    }
    ~Shell() { shell_out(tmux_ + "kill-server"); }
    bool ok() const { return ok_; }
    const std::string& error() const { return error_; }

    void type(const std::string& line) const {
        shell_out(tmux_ + "send-keys -t t -l " + shell_quote(line));
        shell_out(tmux_ + "send-keys -t t Enter");
    }
    void key(const std::string& name) const { shell_out(tmux_ + "send-keys -t t " + name); }
    std::string screen() const { return shell_out(tmux_ + "capture-pane -p -t t"); }
    bool wait_for(const std::string& text, int seconds = 20) const {
        return wait_until([&] { return screen().find(text) != std::string::npos; }, seconds);
    }
    // The pane's autowrap and cursor flags, "1 1" as the shell has them.
    std::string wrap_and_cursor() const {
        return shell_out(tmux_ + "display -p -t t '#{wrap_flag} #{cursor_flag}'");
    }
    // Raw mode as the virtual PC sets it: no line editing, no echo, and no extended input
    // processing, which the shell's line editor leaves on.
    bool raw() const {
        termios t{};
        return modes(t) && !(t.c_lflag & (ICANON | ECHO | IEXTEN));
    }
    // Whether the terminal's suspend key is Ctrl-Z (as while the program works) or off (as
    // while it waits for a key, which Ctrl-Z is then).
    bool suspend_key() const {
        termios t{};
        return modes(t) && t.c_cc[VSUSP] == 0x1A;
    }
    bool modes(termios& t) const {
        int fd = open(tty_.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
        bool got = fd >= 0 && tcgetattr(fd, &t) == 0;
        if (fd >= 0) close(fd);
        return got;
    }

  private:
    static inline int count_ = 0;
    std::string tmux_;
    std::string tty_;
    bool ok_ = false;
    std::string error_;
};

// Each line repeats a 100-byte pattern 255 times on the screen, so that the run takes long
// (seconds, minutes with the sanitizers); only its "x" and line end are written.
constexpr int LINES = 30000;
std::string slow_capture() {
    std::string line = "\x16\x19" + std::string(1, char(100));
    for (int i = 0; i < 50; i++) line += "ab";
    line += std::string(1, char(255)) + "x\r\n";
    std::string s;
    for (int i = 0; i < LINES; i++) s += line;
    return s;
}
std::string slow_capture_text() {
    std::string s;
    for (int i = 0; i < LINES; i++) s += "x\r\n";
    return s;
}

// Runs the command as a job of the shell; returns its process id (that of seqfilter).
pid_t start_job(const Shell& shell, const testutil::TempDir& dir, const std::string& args) {
    shell.type("sh -c 'echo $$ >pid; exec \"$0\" \"$@\"' " +
               shell_quote(testutil::bin("seqfilter")) + " " + args);
    std::string pid;
    wait_until(
        [&] {
            pid = testutil::read_file(dir.file("pid"));
            return pid.find('\n') != std::string::npos;
        },
        10);
    return pid_t(std::atoi(pid.c_str()));
}

bool have_tools() {
    int status = -1;
    shell_out("command -v tmux && command -v bash", &status);
    return status == 0;
}

TEST(SeqfilterJobs, StoppedFilterGoesOnInTheBackgroundAndEnds) {
    if (!have_tools()) GTEST_SKIP() << "tmux or bash is not installed";
    // A stop by a signal with the keyboard in raw mode, and by Ctrl-Z itself with standard
    // input elsewhere (the display alone holds the terminal).
    for (bool ctrl_z : {false, true}) {
        SCOPED_TRACE(ctrl_z ? "Ctrl-Z, input from /dev/null" : "SIGTSTP, input from the terminal");
        testutil::TempDir dir;
        testutil::write_file(dir.file("big.cap"), slow_capture());
        Shell shell(dir);
        ASSERT_TRUE(shell.ok()) << shell.error();
        // With tostop, a write to the terminal from the background stops the job too.
        shell.type("stty tostop");
        pid_t pid =
            start_job(shell, dir, ctrl_z ? "big.cap out.txt </dev/null" : "big.cap out.txt");
        ASSERT_GT(pid, 0) << shell.screen();
        ASSERT_TRUE(shell.wait_for("abab")) << shell.screen();
        EXPECT_EQ(shell.raw(), !ctrl_z);

        if (ctrl_z)
            shell.key("C-z");
        else
            kill(pid, SIGTSTP);
        ASSERT_TRUE(shell.wait_for("Stopped")) << shell.screen();
        EXPECT_EQ(proc_state(pid), 'T');
        // The terminal is the shell's while the job is stopped.
        EXPECT_FALSE(shell.raw());
        EXPECT_EQ(shell.wrap_and_cursor(), "1 1\n");

        shell.type("bg");
        shell.type("jobs -l");
        ASSERT_TRUE(shell.wait_for("Running")) << shell.screen();
        ASSERT_TRUE(stays_running(pid, 300)) << shell.screen();
        EXPECT_FALSE(shell.raw());
        // Ended (as Ctrl-C ends it) in the background, it leaves the terminal alone: no
        // stop on the way out either.
        kill(pid, SIGINT);
        ASSERT_TRUE(wait_until([&] { return ended(pid) || proc_state(pid) == 'T'; }, 60))
            << shell.screen();
        ASSERT_TRUE(ended(pid)) << "stopped on its way out\n" << shell.screen();
        EXPECT_FALSE(shell.raw());
        shell.type("jobs");
        EXPECT_TRUE(shell.wait_for("Done")) << shell.screen();
        const std::string out = testutil::read_file(dir.file("out.txt"));
        EXPECT_FALSE(out.empty());
        EXPECT_EQ(out, slow_capture_text().substr(0, out.size()));
    }
}

TEST(SeqfilterJobs, ForegroundAgainBringsRawModeAndTheScreenBack) {
    if (!have_tools()) GTEST_SKIP() << "tmux or bash is not installed";
    testutil::TempDir dir;
    testutil::write_file(dir.file("in.cap"), "text\r\n");
    Shell shell(dir);
    ASSERT_TRUE(shell.ok()) << shell.error();
    pid_t pid = start_job(shell, dir, "in.cap");
    ASSERT_GT(pid, 0) << shell.screen();
    ASSERT_TRUE(shell.wait_for("View File? (Y/n)")) << shell.screen();
    ASSERT_TRUE(shell.raw());

    auto back_in_front = [&](const char* how) {
        SCOPED_TRACE(how);
        ASSERT_TRUE(wait_until([&] { return shell.raw(); }, 10)) << shell.screen();
        // Drawn again from scratch: the shell's lines are out of sight, the prompt is
        // there, autowrap is off again.
        ASSERT_TRUE(
            wait_until([&] { return shell.screen().find("Stopped") == std::string::npos; }, 10))
            << shell.screen();
        EXPECT_NE(shell.screen().find("View File? (Y/n)"), std::string::npos) << shell.screen();
        EXPECT_EQ(shell.wrap_and_cursor(), "0 1\n");
    };

    // Stopped, then fg (which continues it).
    kill(pid, SIGTSTP);
    ASSERT_TRUE(shell.wait_for("Stopped")) << shell.screen();
    EXPECT_FALSE(shell.raw());
    EXPECT_EQ(shell.wrap_and_cursor(), "1 1\n");
    shell.type("fg");
    ASSERT_NO_FATAL_FAILURE(back_in_front("fg of a stopped job"));

    // Stopped, bg, then fg of the running job (no signal tells it).
    kill(pid, SIGTSTP);
    ASSERT_TRUE(shell.wait_for("Stopped")) << shell.screen();
    shell.type("bg");
    ASSERT_TRUE(shell.wait_for("in.cap &")) << shell.screen();
    EXPECT_NE(proc_state(pid), 'T');
    EXPECT_FALSE(shell.raw());
    shell.type("fg");
    ASSERT_NO_FATAL_FAILURE(back_in_front("fg of a job running in the background"));

    // The prompt still takes its key: "n" ends the program, the terminal is the shell's.
    shell.key("n");
    ASSERT_TRUE(wait_until([&] { return ended(pid); }, 10)) << shell.screen();
    EXPECT_FALSE(shell.raw());
    EXPECT_EQ(shell.wrap_and_cursor(), "1 1\n");
}

// At 2400 baud the replay of 720 bytes takes 3 s of line time. Ctrl-Z stops it as it
// stops any full-screen program, fg brings raw mode and the screen back, and the replay
// goes on from where the line was: its time is the line's time and the time stopped. At
// the prompt, where a key is awaited, Ctrl-Z is the PC's key 1Ah, which answers it.
TEST(SeqfilterJobs, CtrlZStopsAReplayAndIsAKeyAtThePrompt) {
    if (!have_tools()) GTEST_SKIP() << "tmux or bash is not installed";
    using Clock = std::chrono::steady_clock;
    auto seconds = [](Clock::duration d) { return std::chrono::duration<double>(d).count(); };
    testutil::TempDir dir;
    std::string text;
    for (int i = 0; i < 80; i++)
        text += "line " + std::string(i < 10 ? "0" : "") + std::to_string(i) + "\r\n";
    ASSERT_EQ(text.size(), 720u);
    testutil::write_file(dir.file("slow.cap"), text);
    const double line_time = 720 * 10 / 2400.0;
    Shell shell(dir);
    ASSERT_TRUE(shell.ok()) << shell.error();
    shell.type("export ULVERIN_BAUD=2400");

    const Clock::time_point start = Clock::now();
    pid_t pid = start_job(shell, dir, "slow.cap out.txt");
    ASSERT_GT(pid, 0) << shell.screen();
    ASSERT_TRUE(shell.wait_for("line 03")) << shell.screen();
    EXPECT_TRUE(shell.raw());
    EXPECT_TRUE(shell.suspend_key());
    shell.key("C-z");
    ASSERT_TRUE(shell.wait_for("Stopped")) << shell.screen();
    const Clock::time_point stopped = Clock::now();
    EXPECT_EQ(proc_state(pid), 'T');
    EXPECT_FALSE(shell.raw());
    EXPECT_EQ(shell.wrap_and_cursor(), "1 1\n");
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    EXPECT_EQ(proc_state(pid), 'T');
    const Clock::time_point resumed = Clock::now();
    shell.type("fg");
    ASSERT_TRUE(wait_until([&] { return shell.raw() || ended(pid); }, 10)) << shell.screen();
    // Drawn again from scratch: the shell's lines are out of sight.
    EXPECT_TRUE(wait_until([&] { return shell.screen().find("Stopped") == std::string::npos; }, 10))
        << shell.screen();
    ASSERT_TRUE(wait_until([&] { return ended(pid); }, 30)) << shell.screen();
    const double took = seconds(Clock::now() - start), pause = seconds(resumed - stopped);
    EXPECT_GE(took, line_time + pause - 0.3) << took << " s, stopped " << pause << " s";
    EXPECT_LE(took, line_time + pause + 2.0) << took << " s, stopped " << pause << " s";
    EXPECT_EQ(testutil::read_file(dir.file("out.txt")), text);

    // The prompt: Ctrl-Z is a key there, any key but Y and Enter ends the program.
    pid = start_job(shell, dir, "slow.cap");
    ASSERT_GT(pid, 0) << shell.screen();
    ASSERT_TRUE(shell.wait_for("View File? (Y/n)")) << shell.screen();
    ASSERT_TRUE(wait_until([&] { return !shell.suspend_key(); }, 10));
    EXPECT_TRUE(shell.raw());
    shell.key("C-z");
    ASSERT_TRUE(wait_until([&] { return ended(pid) || proc_state(pid) == 'T'; }, 10))
        << shell.screen();
    EXPECT_TRUE(ended(pid)) << shell.screen();
    // The modes the program left, as the shell's next command gets them (the shell's own
    // line editing turns echo and canonical input off while it reads a line).
    shell.type("stty -a > modes.txt");
    ASSERT_TRUE(wait_until(
        [&] {
            return testutil::read_file(dir.file("modes.txt")).find("icanon") != std::string::npos;
        },
        10))
        << shell.screen();
    const std::string modes = testutil::read_file(dir.file("modes.txt"));
    EXPECT_EQ(modes.find("-icanon"), std::string::npos) << modes;
    EXPECT_EQ(modes.find("-echo "), std::string::npos) << modes;
}

}  // namespace
