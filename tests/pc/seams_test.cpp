// The machine reaches the host only through its seams: what it asks of each one, and how
// it runs with none installed.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "pc/bios.h"
#include "pc/bios/sink.h"
#include "pc/clock.h"
#include "pc/cpu.h"
#include "pc/devices.h"
#include "pc/dos.h"
#include "pc/dos/con.h"
#include "pc/dos/hostfs.h"
#include "pc/host/launcher.h"
#include "pc/machine.h"
#include "pc/memory.h"
#include "pc/settings.h"
#include "support/testutil.h"

namespace {

using namespace pc;

struct CountingSink : bios::VideoSink {
    int due = 0, flushes = 0, bells = 0;
    void frame_due() override { due++; }
    void flush() override { flushes++; }
    void bell() override { bells++; }
};

struct ScriptedKeys : bios::KeySource {
    std::vector<u16> keys;
    size_t next = 0;
    int resets = 0;
    bios::KeyPoll next_key(bool, u16& code) override {
        if (next == keys.size()) return bios::KeyPoll::Ended;
        code = keys[next++];
        return bios::KeyPoll::Key;
    }
    void reset() override { resets++; }
};

struct FakeClock : HostClock {
    std::uint64_t now = 0;
    std::vector<u32> periods;
    int naps = 0;
    std::uint64_t monotonic_us() override { return now; }
    u32 seconds_since_midnight() override { return 3600; }
    void timer_period(u32 us) override { periods.push_back(us); }
    void nap() override { naps++; }
};

struct NoKeyYet : bios::KeySource {
    bios::KeyPoll next_key(bool, u16&) override { return bios::KeyPoll::None; }
    void reset() override {}
};

// Files that hold what the fake says, whatever lies on the disk; the standard descriptors
// are terminals.
struct FakeFiles : dos::HostFs {
    std::vector<std::string> opened;
    std::string written;
    int open(dos::HostFile& f, const std::string& path, const dos::OpenHow&) override {
        opened.push_back(path);
        f = dos::HostFile{};
        f.fd = 100;
        return 0;
    }
    bool adopt(dos::HostFile& f, int fd) override {
        f = dos::HostFile{};
        f.kind = dos::Obj::Terminal;
        f.fd = f.wfd = fd;
        return true;
    }
    dos::HostIo read(dos::HostFile&, u8* p, u32 n) override {
        static const char text[] = "from the seam";
        u32 k = n < sizeof text - 1 ? n : u32(sizeof text - 1);
        for (u32 i = 0; i < k; i++) p[i] = u8(text[i]);
        return dos::HostIo{k, 0, false};
    }
    dos::HostIo write(dos::HostFile&, const u8* p, u32 n) override {
        written.append(reinterpret_cast<const char*>(p), n);
        return {n, 0, false};
    }
    int close(dos::HostFile&) override { return 0; }
    std::int64_t seek(dos::HostFile&, std::int64_t offset, int) override { return offset; }
    int truncate_here(dos::HostFile&) override { return 0; }
    int reserve(dos::HostFile&, u32) override { return 0; }
    int set_dos_attr(const std::string&, u8) override { return ENOTSUP; }
    int get_dos_attr(const std::string&, u8&) override { return ENOTSUP; }
};

struct ShowsOutput : con::Terminal {
    bool shows(int fd) override { return fd == 1; }
};

struct CountingEvents : HostEvents {
    int starts = 0, blocks = 0, unblocks = 0;
    void start() override { starts++; }
    bool block() override {
        blocks++;
        return false;
    }
    void restore(bool) override {}
    void unblock() override { unblocks++; }
};

// Every seam test runs on a clock of its own, so that no timer signal comes while a fake
// stands behind a seam; the fakes outlive the test's end, and the host comes back after it.
class Seams : public ::testing::Test {
  protected:
    void SetUp() override {
        host_clock().timer_period(0);
        set_host_clock(&clock);
        pc::settings() = Settings{};
        pc::settings().drive_c = tmp.path();
    }
    void TearDown() override { host::install(); }

    testutil::TempDir tmp;
    FakeClock clock;
    CountingSink sink;
    ScriptedKeys keys;
    NoKeyYet no_key;
    FakeFiles files;
    ShowsOutput terminal;
    CountingEvents events;
};

TEST_F(Seams, TheSinkHearsEverySixtyFourthChangeWhileItListens) {
    init();
    bios::set_video_sink(&sink);
    bios::sink_listen(false);
    for (int i = 0; i < 200; i++) bios::set_cursor(0, 1, 1);
    bios::video_flush();
    bios::video_bell();
    EXPECT_EQ(sink.due + sink.flushes + sink.bells, 0);  // not listening yet

    bios::sink_listen(true);
    for (int i = 0; i < 64 * 3; i++) bios::set_cursor(0, 1, 1);
    EXPECT_EQ(sink.due, 3);
    bios::video_touched(200);  // a run of 200 changes passes one multiple of 64 or more
    EXPECT_EQ(sink.due, 4);
    bios::teletype(0x07, 0);  // BEL
    bios::video_flush();
    EXPECT_EQ(sink.bells, 1);
    EXPECT_EQ(sink.flushes, 1);

    bios::sink_listen(false);
    for (int i = 0; i < 128; i++) bios::set_cursor(0, 1, 1);
    EXPECT_EQ(sink.due, 4);
}

TEST_F(Seams, TheKeyboardReadsItsSource) {
    keys.keys = {0x1E61, 0x3B00};  // a, F1
    bios::set_key_source(&keys);
    init();
    EXPECT_EQ(keys.resets, 1);
    EXPECT_EQ(bios::read_key_or_end(), 0x1E61);
    EXPECT_TRUE(bios::peek_key().avail);
    EXPECT_EQ(bios::read_key(), 0x3B00);
    EXPECT_EQ(bios::read_key_or_end(), -1);  // the source has ended
}

TEST_F(Seams, TheTimerAndTheTimeOfDayComeFromTheClock) {
    bios::set_key_source(&no_key);
    init();
    EXPECT_EQ(rd(BDA_SEG, bios::bda::TIMER_COUNT), 65543u);  // 3600 s of 18.2 ticks
    ASSERT_FALSE(clock.periods.empty());
    EXPECT_EQ(clock.periods.back(), 54925u);  // divisor 65536
    outb(0x43, 0x36);
    outb(0x40, 0x4E);  // 5966: 200 a second
    outb(0x40, 0x17);
    EXPECT_EQ(clock.periods.back(), 5000u);
    (void)bios::peek_key();  // an empty poll gives the processor away
    EXPECT_EQ(clock.naps, 1);
}

TEST_F(Seams, TheKernelsFilesGoThroughTheHostFiles) {
    testutil::write_file(tmp.file("in.txt"), "on the disk");
    dos::set_hostfs(&files);
    init();
    dos::Res r = dos::open("IN.TXT", 0);
    ASSERT_FALSE(r.cf);
    ASSERT_EQ(files.opened.size(), 1u);
    EXPECT_EQ(files.opened[0], tmp.file("in.txt"));
    char buf[32] = {};
    dos::Res n = dos::read(r.ax, buf, sizeof buf);
    EXPECT_EQ(std::string(buf, n.ax), "from the seam");
    EXPECT_FALSE(dos::close(r.ax).cf);
}

TEST_F(Seams, TheConsoleIsTheTerminalTheHostShows) {
    dos::set_hostfs(&files);
    con::set_terminal(&terminal);
    init();
    EXPECT_EQ(dos::write(1, "Hi", 2).ax, 2);   // the terminal the display shows: the screen
    EXPECT_EQ(dos::write(2, "Err", 3).ax, 3);  // another terminal: a stream
    dos::flush_all();
    EXPECT_EQ(rb(COLOR_SEG, 0), 'H');
    EXPECT_EQ(rb(COLOR_SEG, 2), 'i');
    EXPECT_EQ(files.written, "Err");
}

TEST_F(Seams, TheProcessorBlocksTheHostsEventsWhileItsFlagIsClear) {
    set_host_events(&events);
    init();
    EXPECT_EQ(events.starts, 1);
    events.blocks = events.unblocks = 0;
    cli();
    EXPECT_EQ(events.blocks, 1);
    EXPECT_EQ(events.unblocks, 0);
    sti();
    EXPECT_EQ(events.unblocks, 1);
}

TEST_F(Seams, WithoutAHostTheMachineRunsBare) {
    set_host_events(nullptr);
    set_host_clock(nullptr);
    bios::set_key_source(nullptr);
    dos::set_hostfs(nullptr);
    bios::set_video_sink(nullptr);
    con::set_terminal(nullptr);
    testutil::write_file(tmp.file("in.txt"), "on the disk");
    init();
    cli();
    sti();
    EXPECT_TRUE(dos::open("IN.TXT", 0).cf);  // nothing opens
    EXPECT_EQ(bios::read_key_or_end(), -1);  // input has ended
    dos::Res r = dos::write(1, "x", 1);      // standard output is closed: a null device
    EXPECT_FALSE(r.cf);
    bios::sink_listen(true);  // nothing to listen
    EXPECT_FALSE(bios::g_sink_tap.listening);
}

}  // namespace
