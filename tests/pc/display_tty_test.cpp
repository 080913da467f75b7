// The display on a pseudo-terminal: what reaches the terminal, the console device, and
// the state the terminal is left in.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

#include "pc/bios.h"
#include "pc/dos/con.h"
#include "pc/host/display.h"
#include "pc/host/options.h"
#include "pc/machine.h"
#include "pc/memory.h"
#include "pc/settings.h"

namespace {

using namespace pc;

class Pty {
  public:
    Pty() {
        master_ = posix_openpt(O_RDWR | O_NOCTTY);
        if (master_ < 0 || grantpt(master_) || unlockpt(master_)) return;
        slave_ = open(ptsname(master_), O_RDWR | O_NOCTTY);
        if (slave_ < 0) return;
        termios t;
        tcgetattr(slave_, &t);
        cfmakeraw(&t);
        tcsetattr(slave_, TCSANOW, &t);
        winsize ws{};
        ws.ws_row = 30;
        ws.ws_col = 90;
        ioctl(slave_, TIOCSWINSZ, &ws);
        fcntl(master_, F_SETFL, O_NONBLOCK);
    }
    ~Pty() {
        if (slave_ >= 0) close(slave_);
        if (master_ >= 0) close(master_);
    }
    bool ok() const { return slave_ >= 0; }
    int slave() const { return slave_; }
    void resize(int rows, int cols) const {
        winsize ws{};
        ws.ws_row = u16(rows);
        ws.ws_col = u16(cols);
        ioctl(slave_, TIOCSWINSZ, &ws);
    }
    // Everything the terminal received so far, waiting briefly for it to arrive.
    std::string drain() {
        std::string got;
        char buf[4096];
        for (;;) {
            pollfd p{master_, POLLIN, 0};
            if (poll(&p, 1, 100) <= 0) break;
            ssize_t n = read(master_, buf, sizeof buf);
            if (n <= 0) break;
            got.append(buf, size_t(n));
        }
        return got;
    }

  private:
    int master_ = -1, slave_ = -1;
};

class Display : public ::testing::Test {
  protected:
    void SetUp() override {
        pc::settings() = pc::Settings{};
        init();
        if (!pty.ok()) GTEST_SKIP() << "no pseudo-terminal available";
        host::display_attach_fd(pty.slave());
        ASSERT_TRUE(host::display_active());
    }
    void TearDown() override { host::display_detach(); }
    Pty pty;
};

void say(const char* s) {
    con::write(reinterpret_cast<const u8*>(s), u16(std::string(s).size()));
}

TEST_F(Display, ConsoleTextReachesTheTerminal) {
    std::string first = pty.drain();
    // The earlier output is scrolled away (30 rows), the empty screen drawn.
    EXPECT_EQ(first.substr(0, 4), "\r\n\r\n");
    EXPECT_NE(first.find("\x1b[0;37;40m"), std::string::npos);

    EXPECT_TRUE(con::attached(pty.slave()));
    int p[2];
    ASSERT_EQ(pipe(p), 0);
    EXPECT_FALSE(con::attached(p[1]));
    close(p[0]);
    close(p[1]);

    say("Hello\r\n\x1b");
    host::display_flush();
    std::string got = pty.drain();
    EXPECT_NE(got.find("Hello"), std::string::npos);
    EXPECT_NE(got.find("\x1b[2;1H\u2190"), std::string::npos);
    // The cursor follows the BIOS cursor: row 2, column 2.
    EXPECT_EQ(got.substr(got.size() - 9), "\u2190\x1b[?25h");
    // Unchanged screen: nothing more is sent.
    host::display_flush();
    EXPECT_EQ(pty.drain(), "");
}

TEST_F(Display, PollDrawsSoonWithoutAFlush) {
    pty.drain();
    ww(COLOR_SEG, 0, 0x1F41);  // written straight into video memory
    std::string got;
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (got.find('A') == std::string::npos && std::chrono::steady_clock::now() < until) {
        for (int i = 0; i < 1000; i++) bios::video_touched();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        got += pty.drain();
    }
    EXPECT_NE(got.find("\x1b[0;97;44mA"), std::string::npos);
}

TEST_F(Display, BellRingsOnceAFrame) {
    pty.drain();
    say("\a\a\a");
    host::display_flush();
    std::string got = pty.drain();
    EXPECT_EQ(std::count(got.begin(), got.end(), '\a'), 1);
    EXPECT_EQ(rw(COLOR_SEG, 0), 0x0720);
}

TEST_F(Display, DetachLeavesTheScreenAndRestoresTheTerminal) {
    pty.drain();
    say("last words");
    bios::set_cursor(0, 5, 5);
    std::string got = pty.drain();
    host::display_detach();
    got += pty.drain();
    // The final frame, then colours reset, the cursor below the 25 drawn rows, autowrap
    // and the cursor back on; the screen is not cleared.
    EXPECT_NE(got.find("last words"), std::string::npos) << testing::PrintToString(got);
    EXPECT_NE(got.find("\x1b[0m\x1b[25;1H\r\n\x1b[?7h\x1b[?25h"), std::string::npos);
    EXPECT_EQ(got.find("\x1b[2J", got.find("last words")), std::string::npos);
    EXPECT_FALSE(host::display_active());
    EXPECT_FALSE(con::attached(pty.slave()));
    // A second detach (the orderly stop, then the process end) sends nothing.
    host::display_detach();
    EXPECT_EQ(pty.drain(), "");
}

TEST_F(Display, ModeChangeRedrawsAtTheNewSize) {
    pty.drain();
    bios::select_scanlines(2);
    bios::set_mode(3);
    bios::load_font(0x12, 0);  // 50 rows, the terminal has 30
    ww(COLOR_SEG, u16(29 * 160), 0x0742);
    ww(COLOR_SEG, u16(30 * 160), 0x0743);
    host::display_flush();
    std::string got = pty.drain();
    EXPECT_NE(got.find("\x1b[0m\x1b[1;1H\x1b[2K\x1b[2;1H\x1b[J"), std::string::npos);
    // The cursor is at the top: the terminal shows the screen's first 30 rows.
    EXPECT_NE(got.find("\x1b[30;1HB"), std::string::npos);
    EXPECT_EQ(got.find('C'), std::string::npos);
}

// The small-terminal notice, said at the end when the last frame did not fit and a row
// that held something was never in view whole. Rows scrolled up through the view were in
// view; a row written out of view that changes before it is seen was not.
TEST_F(Display, SmallTerminalNoticeOnlyForARowNeverInView) {
    const std::string notice = std::string(program_invocation_short_name) +
                               ": the screen needs a terminal of 80 columns and 25 rows to be "
                               "seen whole; a smaller one shows the part around the cursor\n";
    // What a case does: text into a row of video memory, and a frame drawn (and read
    // off the terminal, whose buffer would fill up).
    struct Screen {
        std::function<void(int, const std::string&)> text;
        std::function<void()> frame;
    };
    const Screen screen{[](int row, const std::string& text) {
                            for (size_t c = 0; c < text.size(); c++)
                                ww(COLOR_SEG, u16(row * 160 + int(c) * 2),
                                   u16(0x0700 | u8(text[c])));
                        },
                        [&] {
                            host::display_flush();
                            pty.drain();
                        }};
    struct Case {
        const char* what;
        int rows, cols;  // the terminal
        void (*run)(const Screen& s);
        bool said;
    };
    const Case cases[] = {
        {"scrolled a row a frame, the cursor on the last row", 24, 80,
         [](const Screen& s) {
             bios::set_cursor(0, 24, 0);
             for (int i = 0; i < 30; i++) {
                 say(("line " + std::to_string(i) + "\r\n").c_str());
                 s.frame();
             }
         },
         false},
        {"text on the 25th row, the cursor at the top", 24, 80,
         [](const Screen& s) {
             s.text(24, "bottom");
             bios::set_cursor(0, 0, 0);
             s.frame();
         },
         true},
        {"the 25th row changed twice out of view, last seen blank", 24, 80,
         [](const Screen& s) {
             bios::set_cursor(0, 0, 0);
             s.text(24, "first");
             s.frame();
             s.text(24, "     ");
             s.frame();
         },
         true},
        {"the 25th row in view once the cursor went there", 24, 80,
         [](const Screen& s) {
             s.text(24, "bottom");
             bios::set_cursor(0, 24, 10);
             s.frame();
             bios::set_cursor(0, 0, 0);
             s.frame();
         },
         false},
        {"a row wider than the terminal", 25, 40,
         [](const Screen& s) {
             s.text(3, std::string(60, 'w'));
             bios::set_cursor(0, 0, 0);
             s.frame();
         },
         true},
        {"the same row within the columns shown", 25, 40,
         [](const Screen& s) {
             s.text(3, std::string(30, 'w'));
             bios::set_cursor(0, 0, 0);
             s.frame();
         },
         false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        host::display_detach();
        init();
        pty.resize(k.rows, k.cols);
        host::display_attach_fd(pty.slave());
        k.run(screen);
        pty.drain();
        testing::internal::CaptureStderr();
        host::display_detach();
        EXPECT_EQ(testing::internal::GetCapturedStderr(), k.said ? notice : "");
        pty.drain();
    }
    // Resized before the end, the last frame fits: nothing is said.
    host::display_detach();
    init();
    pty.resize(24, 80);
    host::display_attach_fd(pty.slave());
    screen.text(24, "bottom");
    screen.frame();
    pty.resize(40, 100);
    screen.frame();
    testing::internal::CaptureStderr();
    host::display_detach();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(DisplaySettings, NoneStaysHeadless) {
    pc::settings() = pc::Settings{};
    pc::host::host_options() = pc::host::HostOptions{};
    pc::host::host_options().display = pc::host::DisplayMode::None;
    init();
    host::display_attach();
    EXPECT_FALSE(host::display_active());
    EXPECT_FALSE(con::attached(0));
    host::display_detach();
}

}  // namespace
