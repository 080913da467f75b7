// The kernel over host objects other than plain files with room: a disk that fills up (a
// fake behind the host-file seam), pipes and FIFOs, device names, the hidden and system bits.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <thread>
#include <vector>

#include "dos/kernel_fixture.h"
#include "pc/events.h"
#include "pc/host/hostfile.h"

namespace {

// A disk with `room` bytes left for files written through the seam.
struct FullDisk : pc::host::HostCalls {
    long room = 0;
    ssize_t write(int fd, const void* buf, size_t n) override {
        struct stat st;
        if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return HostCalls::write(fd, buf, n);
        if (room <= 0) {
            errno = ENOSPC;
            return -1;
        }
        size_t take = std::min<size_t>(n, size_t(room));
        ssize_t w = HostCalls::write(fd, buf, take);
        if (w > 0) room -= w;
        return w;
    }
};

class HostFiles : public KernelTest {
  protected:
    void TearDown() override { pc::host::set_host_calls(nullptr); }
    FullDisk disk;
};

std::string pattern(size_t n) {
    std::string s;
    for (size_t i = 0; i < n; i++) s += char('a' + i % 23);
    return s;
}

TEST_F(HostFiles, AFullDiskKeepsWhatItHoldsAndReportsWhatItRefused) {
    pc::host::set_host_calls(&disk);
    // Sizes in the kernel's buffers: the disk fills within the second buffer's worth.
    const size_t k = dos::WriteBuffer::SIZE / 8192;
    disk.room = long(10000 * k);
    u16 h = dos::create("OUT.TXT", 0).ax;
    const std::string text = pattern(40000 * k);
    std::string taken;  // the bytes each write reported as taken, in order
    for (size_t i = 0; i < text.size(); i++) {
        if (i == 30000 * k) disk.room = 1 << 20;  // space comes back
        dos::Res r = dos::write(h, &text[i], 1);
        ASSERT_FALSE(r.cf) << i;  // a full disk is a short write, not an error
        ASSERT_LE(r.ax, 1);
        if (r.ax) taken += text[i];
    }
    EXPECT_LT(taken.size(), text.size());
    // Refused while the disk was full; everything taken before and after is written, in
    // order: nothing is missing from the start.
    dos::Res c = dos::close(h);
    EXPECT_TRUE(c.cf) << "a file that lost bytes fails its close";
    EXPECT_EQ(get("OUT.TXT"), taken);
    EXPECT_EQ(get("OUT.TXT").substr(0, 10000 * k), text.substr(0, 10000 * k));
}

// The room the kernel asks the host for grows with the file: a small file is promised
// little, a long one ever bigger stretches up to a limit, and none past what was written is
// left allocated after the close.
struct Reserves : pc::host::HostCalls {
    std::vector<off_t> asked;
    int reserve(int fd, off_t offset, off_t length) override {
        asked.push_back(length);
        return HostCalls::reserve(fd, offset, length);
    }
};

TEST_F(HostFiles, ARoomPromisedGrowsWithTheFile) {
    Reserves r;
    pc::host::set_host_calls(&r);
    const u32 straight = dos::WriteBuffer::STRAIGHT;
    u16 h = dos::create("SMALL.TXT", 0).ax;
    for (int i = 0; i < 100; i++) ASSERT_EQ(dos::write(h, "0123456789", 10).ax, 10);
    EXPECT_FALSE(dos::close(h).cf);
    EXPECT_EQ(r.asked, std::vector<off_t>{off_t(straight)});
    EXPECT_EQ(get("SMALL.TXT").size(), 1000u);

    r.asked.clear();
    h = dos::create("LONG.TXT", 0).ax;
    const std::string text = pattern(100 * dos::WriteBuffer::SIZE);
    for (size_t at = 0; at < text.size(); at += 1024)
        ASSERT_EQ(dos::write(h, &text[at], 1024).ax, 1024);
    EXPECT_FALSE(dos::close(h).cf);
    EXPECT_TRUE(get("LONG.TXT") == text);
    ASSERT_GE(r.asked.size(), 4u);
    off_t most = 0;
    for (size_t i = 0; i < r.asked.size(); i++) {
        EXPECT_EQ(r.asked[i], i == 0 ? off_t(straight) : std::min(2 * r.asked[i - 1], most)) << i;
        if (i == 0) most = 8 * off_t(dos::WriteBuffer::SIZE);
    }
    EXPECT_EQ(r.asked.back(), most) << "the stretches stop growing";
    struct stat st;
    ASSERT_EQ(::stat(host("LONG.TXT").c_str(), &st), 0);
    EXPECT_LE(st.st_blocks * 512, st.st_size + 4096) << "the room left over is given back";
}

// A disk that keeps its promises: room is given only where the disk has it, and a write
// past the disk's end is refused. Every byte a write reports as taken then reaches the
// file, whichever way it was written (held, on the byte-at-a-time path, or straight): no
// more is held than the room promised.
struct HonestDisk : pc::host::HostCalls {
    off_t size = 0;
    int reserve(int fd, off_t offset, off_t length) override {
        if (offset + length > size) {
            errno = ENOSPC;
            return -1;
        }
        return HostCalls::reserve(fd, offset, length);
    }
    ssize_t write(int fd, const void* buf, size_t n) override {
        struct stat st;
        if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return HostCalls::write(fd, buf, n);
        const off_t at = lseek(fd, 0, SEEK_CUR);
        if (at >= size) {
            errno = ENOSPC;
            return -1;
        }
        return HostCalls::write(fd, buf, std::min<size_t>(n, size_t(size - at)));
    }
};

TEST_F(HostFiles, WhatAWriteTookReachesTheFileWhenTheDiskFills) {
    HonestDisk d;
    pc::host::set_host_calls(&d);
    // Room for the first stretch, not for a second one.
    d.size = off_t(dos::WriteBuffer::STRAIGHT) + 7000;
    u16 h = dos::create("OUT.TXT", 0).ax;
    const std::string text = pattern(size_t(d.size) + 10000);
    std::string taken;
    for (char c : text) {
        dos::Res r = dos::write(h, &c, 1);
        ASSERT_FALSE(r.cf);
        if (r.ax) taken += c;
    }
    EXPECT_EQ(taken.size(), size_t(d.size));
    EXPECT_TRUE(dos::close(h).cf) << "the bytes refused fail the close";
    EXPECT_TRUE(get("OUT.TXT") == taken) << "and every byte taken is in the file";
}

TEST_F(HostFiles, HeldBytesTheDiskNeverTakesFailTheClose) {
    pc::host::set_host_calls(&disk);
    disk.room = 100;
    u16 h = dos::create("OUT.TXT", 0).ax;
    const std::string text = pattern(5000);
    EXPECT_EQ(dos::write(h, text.data(), 5000).ax, 5000);  // held
    dos::Res c = dos::close(h);
    EXPECT_TRUE(c.cf);
    EXPECT_EQ(c.ax, u16(dos::Err::WriteFault));
    EXPECT_EQ(get("OUT.TXT"), text.substr(0, 100));
    // A write too big to hold reports what reached the disk.
    disk.room = 300;
    h = dos::create("BIG.TXT", 0).ax;
    const u16 size = u16(dos::WriteBuffer::STRAIGHT + 808);
    const std::string big = pattern(size);
    EXPECT_EQ(dos::write(h, big.data(), size).ax, 300);
    EXPECT_TRUE(dos::close(h).cf);
    EXPECT_EQ(get("BIG.TXT"), big.substr(0, 300));
}

// A thread that writes pieces into a FIFO with pauses, then closes it.
void slow_writer(std::string path, std::vector<std::string> pieces) {
    int fd = ::open(path.c_str(), O_WRONLY);
    for (const std::string& p : pieces) {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        (void)!::write(fd, p.data(), p.size());
    }
    ::close(fd);
}

TEST_F(HostFiles, AFifoIsReadUntilTheCountOrItsWriterCloses) {
    ASSERT_EQ(mkfifo(host("fifo").c_str(), 0600), 0);
    // Opened for reading and writing, as the filter opens its input: not its own writer.
    u16 h = open_ok("FIFO", 2);
    std::thread w(slow_writer, host("fifo"), std::vector<std::string>{"hello ", "wor", "ld\r\n"});
    char buf[64];
    dos::Res r = dos::read(h, buf, 9);
    EXPECT_EQ(std::string(buf, r.ax), "hello wor");
    r = dos::read(h, buf, sizeof buf);
    EXPECT_EQ(std::string(buf, r.ax), "ld\r\n");
    EXPECT_EQ(dos::read(h, buf, sizeof buf).ax, 0);  // the writer has gone
    w.join();
    dos::close(h);
}

TEST_F(HostFiles, OpeningAFifoNeverBlocksAndTakesNoSide) {
    ASSERT_EQ(mkfifo(host("fifo").c_str(), 0600), 0);
    u16 a = open_ok("FIFO", 0), b = open_ok("fifo", 2);
    u16 c = dos::create("FIFO", 0).ax;
    EXPECT_TRUE(dos::same_file(a, b));
    EXPECT_TRUE(dos::same_file(a, c));
    // No reader was opened: a writer finds none.
    int probe = ::open(host("fifo").c_str(), O_WRONLY | O_NONBLOCK);
    EXPECT_EQ(probe, -1);
    EXPECT_EQ(errno, ENXIO);
    for (u16 h : {a, b, c}) EXPECT_FALSE(dos::close(h).cf);
}

TEST_F(HostFiles, APipeWithoutReaderFailsTheWrite) {
    ASSERT_EQ(mkfifo(host("fifo").c_str(), 0600), 0);
    int reader = ::open(host("fifo").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    signal(SIGPIPE, SIG_IGN);
    u16 h = dos::create("FIFO", 0).ax;
    // Over the straight size: to the reader at once.
    const u16 size = u16(dos::WriteBuffer::STRAIGHT + 808);
    const std::string text = pattern(size);
    EXPECT_EQ(dos::write(h, text.data(), size).ax, size);
    EXPECT_EQ(dos::write(h, text.data(), 10).ax, 10);  // held
    ::close(reader);
    dos::Res r = dos::write(h, text.data(), size);
    EXPECT_TRUE(r.cf);
    EXPECT_EQ(r.ax, u16(dos::Err::WriteFault));
    EXPECT_TRUE(dos::close(h).cf);
}

bool g_break_seen = false;
void break_handler(pc::Regs&) {
    g_break_seen = true;
}

TEST_F(HostFiles, AStopEndsAWaitForAFifoWriter) {
    ASSERT_EQ(mkfifo(host("fifo").c_str(), 0600), 0);
    dos::set_vector(0x1B, pc::cpu_register(break_handler));
    u16 h = open_ok("FIFO", 0);
    std::thread stopper([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        pc::on_break_signal(SIGTERM);
    });
    auto t0 = std::chrono::steady_clock::now();
    char buf[16];
    dos::Res r = dos::read(h, buf, sizeof buf);
    auto waited = std::chrono::steady_clock::now() - t0;
    stopper.join();
    EXPECT_FALSE(r.cf);
    EXPECT_EQ(r.ax, 0);
    EXPECT_TRUE(g_break_seen);
    EXPECT_LT(waited, std::chrono::milliseconds(600));
    dos::close(h);
    // Once a stop has come, a wait lasts only a moment.
    u16 w = dos::create("FIFO", 0).ax;
    t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(dos::write(w, "x", 1).ax, 1);  // held
    EXPECT_TRUE(dos::close(w).cf);           // no reader ever came
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(600));
}

TEST_F(HostFiles, DeviceNamesAreDevicesInEveryFolder) {
    ASSERT_EQ(::mkdir(host("sub").c_str(), 0755), 0);
    for (const char* name : {"NUL", "nul.txt", "sub\\Nul.Cap", "SUB/NUL", "C:\\NUL.X"}) {
        dos::Res r = dos::create(name, 0);
        ASSERT_FALSE(r.cf) << name;
        EXPECT_EQ(dos::write(r.ax, "abc", 3).ax, 3) << name;
        char buf[4];
        EXPECT_EQ(dos::read(r.ax, buf, 4).ax, 0) << name;
        EXPECT_FALSE(dos::close(r.ax).cf) << name;
        EXPECT_FALSE(dos::open(name, 2).cf) << name;
    }
    EXPECT_EQ(dos::unlink("NUL").ax, u16(dos::Err::AccessDenied));
    // Absent hardware: the open succeeds, the transfer meets "not ready" on a device.
    for (const char* name : {"PRN", "aux.dat", "COM1", "com4.txt", "LPT1", "lpt3"}) {
        answer_critical({});
        dos::Res r = dos::create(name, 0);
        ASSERT_FALSE(r.cf) << name;
        dos::Res w = dos::write(r.ax, "abc", 3);
        EXPECT_TRUE(w.cf) << name;
        EXPECT_EQ(w.ax, u16(dos::Err::DriveNotReady)) << name;
        ASSERT_EQ(g_critical.calls.size(), 1u) << name;
        EXPECT_EQ(g_critical.calls[0].ah() & 0x81, 0x81) << "a device, writing";
        dos::close(r.ax);
    }
    // Names that only look like devices are files.
    for (const char* name : {"COM5", "LPT4", "NULL", "CONFIG.SYS", "PRNT"}) {
        dos::Res r = dos::create(name, 0);
        ASSERT_FALSE(r.cf) << name;
        dos::close(r.ax);
    }
    struct stat st;
    for (const char* host_name : {"NUL", "nul.txt", "sub/Nul.Cap", "PRN", "lpt3"})
        EXPECT_NE(stat(host(host_name).c_str(), &st), 0) << host_name << " was created";
    for (const char* host_name : {"COM5", "LPT4", "NULL", "CONFIG.SYS", "PRNT"})
        EXPECT_EQ(stat(host(host_name).c_str(), &st), 0) << host_name;
}

// The handler's own call of 59h, as the library's critical-error handler makes it.
u16 g_code_in_handler = 0;
void reporting_handler(pc::Regs& r) {
    g_code_in_handler = dos::ext_error().ax;
    r.set_al(3);
}

TEST_F(HostFiles, TheCriticalErrorIsRecordedBeforeTheHandlerRuns) {
    dos::set_vector(0x24, pc::cpu_register(reporting_handler));
    EXPECT_TRUE(dos::open("MISSING", 0).cf);  // leaves File Not Found
    struct Case {
        const char* what;
        dos::Res (*call)();
    };
    const Case cases[] = {
        {"open", [] { return dos::open("A:\\X.TXT", 0); }},
        {"rename", [] { return dos::rename("A:\\X.TXT", "A:\\Y.TXT"); }},
        {"create", [] { return dos::create("A:X", 0); }},
    };
    for (const Case& c : cases) {
        g_code_in_handler = 0;
        dos::Res r = c.call();
        EXPECT_TRUE(r.cf) << c.what;
        EXPECT_EQ(g_code_in_handler, u16(dos::Err::DriveNotReady)) << c.what;
        EXPECT_EQ(dos::ext_error().ax, u16(dos::Err::DriveNotReady)) << c.what;
    }
}

TEST_F(HostFiles, HiddenAndSystemFilesAreNotFoundByAPlainSearch) {
    for (u16 attr : {u16(2), u16(4), u16(6)}) {
        const std::string name = "F" + std::to_string(attr) + ".TXT";
        dos::Res r = dos::create(name.c_str(), attr);
        ASSERT_FALSE(r.cf);
        dos::close(r.ax);
        EXPECT_TRUE(dos::find_first(name.c_str(), 0).cf) << attr;
        ASSERT_FALSE(dos::find_first(name.c_str(), 0x06).cf) << attr;
        EXPECT_EQ(dos::get_dta()[21], 0x20 | attr) << attr;
        // The host file keeps its name; the bits are beside it.
        char text[16] = {};
        if (getxattr(host(name).c_str(), "user.DOSATTRIB", text, sizeof text - 1) > 0) {
            EXPECT_EQ(std::string(text), "0x" + std::to_string(attr));
        }
    }
    // Created again as a normal file, it is found again.
    dos::close(dos::create("F2.TXT", 0).ax);
    EXPECT_FALSE(dos::find_first("F2.TXT", 0).cf);
}

TEST(StandardDescriptors, ClosedOnesAreTakenByTheNullDevice) {
    pid_t pid = fork();
    if (pid == 0) {
        ::close(0);
        ::close(1);
        pc::host::guard_standard_descriptors();
        int fd = ::open("/dev/zero", O_RDONLY);
        struct stat st;
        bool null = fstat(1, &st) == 0 && S_ISCHR(st.st_mode);
        _exit(fd > 2 && null ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

}  // namespace
