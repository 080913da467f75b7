// Handles, open files and the write buffer of the DOS kernel, on real host files.
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstring>

#include "dos/kernel_fixture.h"

namespace {

using Files = KernelTest;

// The limit counts handles, not files: fifteen opens of the same file use up 5 to 19. Opening,
// duplicating and creating all need a free handle, so all three must fail alike.
TEST_F(Files, HandlesRunOutAtTwentyWithTooManyOpenFiles) {
    put("f", "x");
    // 0..4 are taken: 15 more fit.
    for (int i = 5; i < dos::MAX_HANDLES; i++) EXPECT_EQ(open_ok("f", 0), i);
    dos::Res r = dos::open("f", 0);
    EXPECT_TRUE(r.cf);
    EXPECT_EQ(r.ax, u16(dos::Err::TooManyFiles));
    EXPECT_EQ(dos::dup(1).ax, u16(dos::Err::TooManyFiles));
    EXPECT_EQ(dos::create("g", 0).ax, u16(dos::Err::TooManyFiles));
    // A closed handle is the next one handed out.
    EXPECT_FALSE(dos::close(9).cf);
    // The only free number is the one just closed, so 9 has to come back.
    EXPECT_EQ(open_ok("f", 0), 9);
}

TEST_F(Files, OneByteWritesStayInTheKernelUntilAFlushPoint) {
    struct Case {
        const char* what;
        void (*flush)(u16 h);
    };
    // Each entry has to push held bytes to the host. The seek moves nowhere and only asks for the
    // position, and the duplicate is closed while the first handle stays open; both still flush.
    const Case cases[] = {
        {"close", [](u16 h) { dos::close(h); }},
        {"0Dh", [](u16) { dos::flush_buffers(); }},
        {"flush_all", [](u16) { dos::flush_all(); }},
        {"process end", [](u16) { dos::dos_shutdown(); }},
        {"seek", [](u16 h) { dos::seek(h, 1, 0, 0); }},
        {"read",
         [](u16 h) {
             char c;
             dos::read(h, &c, 1);
         }},
        {"closing a duplicate", [](u16 h) { dos::close(dos::dup(h).ax); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case starts with a fresh kernel, and the create cuts the file to nothing, so no
        // bytes from the case before can satisfy the size check.
        pc::init();
        u16 h = dos::create("out.txt", 0).ax;
        for (int i = 0; i < 1000; i++) ASSERT_EQ(dos::write(h, &"abcdefghij"[i % 10], 1).ax, 1);
        // The thousand bytes must fit in the write buffer for this to hold; a buffer smaller than
        // that would reach the host early.
        EXPECT_EQ(host_size("out.txt"), 0) << "one host write per byte";
        c.flush(h);
        EXPECT_EQ(host_size("out.txt"), 1000);
        // Closes what the case left open, so that nothing is carried over into the next round.
        dos::dos_shutdown();
    }
}

TEST_F(Files, ALongRunReachesTheHostInWholeBuffers) {
    u16 h = dos::create("out", 0).ax;
    std::string sent;
    // Past two buffers' worth.
    const int total = int(2 * dos::WriteBuffer::SIZE + 3616);
    for (int i = 0; i < total; i++) {
        char c = char('a' + i % 26);
        sent += c;
        ASSERT_EQ(dos::write(h, &c, 1).ax, 1);
    }
    off_t seen = host_size("out");
    EXPECT_GT(seen, 0);
    EXPECT_LT(seen, total);
    // The size is looked at before the close, which would add the tail and hide whether the
    // earlier bytes went in whole blocks.
    EXPECT_EQ(seen % 4096, 0) << "flushed in pieces, not per byte";
    dos::close(h);
    EXPECT_EQ(get("out"), sent);
}

// Writes of every length from 1 to past the short copies, at every offset in the buffer,
// so that some of them also meet its end: the file holds each byte once, in order.
TEST_F(Files, WritesOfEveryShortLengthArriveWhole) {
    // One round writes 1 + 2 + ... + 40 = 820 bytes and 300 rounds 246000. The byte value wraps at
    // 256, and 820 leaves 52 over, so the next round starts on another value; a piece lost,
    // doubled or out of place shows in the comparison.
    u16 h = dos::create("out", 0).ax;
    std::string sent;
    u8 next = 0;
    for (int round = 0; round < 300; round++) {
        for (u16 count = 1; count <= 40; count++) {
            u8 bytes[40];
            for (u16 i = 0; i < count; i++) bytes[i] = next++;
            sent.append(reinterpret_cast<const char*>(bytes), count);
            ASSERT_EQ(dos::write(h, bytes, count).ax, count);
        }
    }
    dos::close(h);
    EXPECT_EQ(get("out"), sent);
}
// A file size limit stands in for a full disk.
TEST_F(Files, AFullDiskGivesShortWritesAndCloseReportsWhatWasLost) {
    u16 h = dos::create("big", 0).ax;
    // Going over the limit raises this signal, which by default ends the process; ignored, the
    // host's write comes back with an error instead.
    signal(SIGXFSZ, SIG_IGN);
    rlimit old{}, lim{};
    getrlimit(RLIMIT_FSIZE, &old);
    // Only the soft limit is lowered. The hard one stays as it was, so the old value can be set
    // again afterwards.
    lim = old;
    // Writes over the straight size go to the host at once.
    const u16 size = u16(dos::WriteBuffer::STRAIGHT + 808);
    // Room for the first block and 1000 bytes of the second: the first write is whole, the second
    // is cut to 1000, and nothing is left for the single byte.
    lim.rlim_cur = size + 1000;
    setrlimit(RLIMIT_FSIZE, &lim);
    std::string block(size, 'x');
    dos::Res a = dos::write(h, block.data(), size);
    dos::Res b = dos::write(h, block.data(), size);
    dos::Res c = dos::write(h, "y", 1);  // waits in the buffer
    dos::Res d = dos::close(h);
    // The limit holds for every file the process writes, so it is lifted before the checks, which
    // may print, and the results are kept until then.
    setrlimit(RLIMIT_FSIZE, &old);
    EXPECT_FALSE(a.cf);
    EXPECT_EQ(a.ax, size);
    EXPECT_FALSE(b.cf) << "a short write is no error";
    EXPECT_EQ(b.ax, 1000);
    // The write reports success because the byte is only held; the close is the first call that
    // can tell it was lost.
    EXPECT_EQ(c.ax, 1);
    EXPECT_TRUE(d.cf) << "the buffered byte never reached the file";
    EXPECT_EQ(d.ax, u16(dos::Err::WriteFault));
    EXPECT_EQ(host_size("big"), size + 1000);
}

// A big write after held bytes, on the write path of the byte-at-a-time writer as well:
// the held bytes go first, then the big write, at once and in order.
TEST_F(Files, ABigWriteGoesStraightAfterWhatIsHeld) {
    // One byte over the limit for buffering, the smallest write that must go straight to the host.
    const u16 size = u16(dos::WriteBuffer::STRAIGHT + 1);
    const std::string big(size, 'b');
    for (const bool through_lane : {false, true}) {
        SCOPED_TRACE(through_lane);
        u16 h = dos::create("out", 0).ax;
        ASSERT_EQ(dos::write(h, "held", 4).ax, 4);
        // Clearing the lane makes the next write take the ordinary path; in the other round it
        // meets the lane as the four-byte write left it.
        if (!through_lane) dos::g_lane = dos::WriteLane{};
        EXPECT_EQ(dos::write(h, big.data(), size).ax, size);
        // Both pieces are on the host before any flush or close, so the big write must have pushed
        // out the held four bytes first.
        EXPECT_EQ(host_size("out"), 4 + size);
        EXPECT_EQ(dos::write(h, "!", 1).ax, 1);
        EXPECT_EQ(host_size("out"), 4 + size) << "a small write is held again";
        EXPECT_FALSE(dos::close(h).cf);
        EXPECT_EQ(get("out"), "held" + big + "!");
    }
}

// One position serves both handles: the read moves it to 3, the write through the other to 5, and
// the next read to 7. That read also has to see the file after the buffered XY, not before it.
TEST_F(Files, DuplicatesShareThePositionAndTheBuffer) {
    put("f", "0123456789");
    u16 a = open_ok("f", 2);
    u16 b = dos::dup(a).ax;
    char buf[4] = {};
    EXPECT_EQ(dos::read(a, buf, 3).ax, 3);
    EXPECT_EQ(dos::write(b, "XY", 2).ax, 2);  // at position 3, through the other handle
    EXPECT_EQ(dos::read(a, buf, 2).ax, 2);
    EXPECT_EQ(std::string(buf, 2), "56");
    // Origin 1 with offset 0 moves nothing and returns the position, high word in dx and low word
    // in ax.
    dos::Res pos = dos::seek(b, 1, 0, 0);
    EXPECT_EQ(pos.ax, 7);
    EXPECT_EQ(pos.dx, 0);
    EXPECT_FALSE(dos::close(b).cf);
    EXPECT_EQ(get("f"), "012XY56789");
    // Four bytes are asked for, but only 7, 8 and 9 are left.
    EXPECT_EQ(dos::read(a, buf, 4).ax, 3);  // the first handle stays open where it was
    EXPECT_FALSE(dos::close(a).cf);
    EXPECT_EQ(dos::close(a).ax, u16(dos::Err::BadHandle));
}

// A handle whose writes went into its file's buffer last keeps no claim on that buffer
// once it is closed or its number goes to another file; a pending device error still
// meets its next write.
TEST_F(Files, TheHandleWrittenLastFollowsClosesReuseAndDeviceErrors) {
    u16 h = dos::create("a", 0).ax;
    ASSERT_EQ(dos::write(h, "1", 1).ax, 1);
    ASSERT_EQ(dos::write(h, "2", 1).ax, 1);
    u16 d = dos::dup(h).ax;
    EXPECT_FALSE(dos::close(h).cf);
    // The file and its buffer live on through the duplicate, so a stale claim would let this x
    // slip in between 2 and 3.
    dos::Res closed = dos::write(h, "x", 1);
    EXPECT_TRUE(closed.cf);
    EXPECT_EQ(closed.ax, u16(dos::Err::BadHandle));
    ASSERT_EQ(dos::write(d, "3", 1).ax, 1);
    EXPECT_FALSE(dos::close(d).cf);
    u16 b = dos::create("b", 0).ax;
    // The same number now means another file; a claim left from the first one would send the 4 to
    // the wrong place.
    ASSERT_EQ(b, h) << "the lowest free number comes back";
    ASSERT_EQ(dos::write(b, "4", 1).ax, 1);
    dos::inject_device_error(10);
    // The pending error has to stop even a write that would only go to the buffer. The code is 19
    // + 10 = 29, the x is not kept, and the next write works again.
    dos::Res faulted = dos::write(b, "x", 1);
    EXPECT_TRUE(faulted.cf);
    EXPECT_EQ(faulted.ax, 29);
    ASSERT_EQ(dos::write(b, "5", 1).ax, 1);
    u16 c = dos::create("c", 0).ax;
    ASSERT_EQ(dos::write(c, "6", 1).ax, 1);
    // Writing moves from b to c and back, so the buffer in use has to change with the handle each
    // time.
    ASSERT_EQ(dos::write(b, "7", 1).ax, 1);
    dos::dos_shutdown();
    EXPECT_EQ(get("a"), "123");
    EXPECT_EQ(get("b"), "457");
    EXPECT_EQ(get("c"), "6");
}

TEST_F(Files, AZeroByteWriteCutsTheFileAtItsPosition) {
    put("f", "0123456789");
    u16 h = open_ok("f", 2);
    // The two bytes replace 0 and 1, and the cut at position 4 then leaves "ab23". Both the held
    // bytes and the new length must reach the file.
    dos::write(h, "ab", 2);  // still buffered when the cut comes
    EXPECT_FALSE(dos::seek(h, 0, 0, 4).cf);
    dos::Res r = dos::write(h, "", 0);
    EXPECT_FALSE(r.cf);
    EXPECT_EQ(r.ax, 0);
    dos::close(h);
    EXPECT_EQ(get("f"), "ab23");
    // A device ignores it.
    EXPECT_FALSE(dos::write(4, "", 0).cf);
}

TEST_F(Files, SeekFromEachOrigin) {
    put("f", std::string(100, 'x'));
    u16 h = open_ok("f", 0);
    struct Case {
        u8 origin;
        i32 offset;
        bool cf;
        u32 pos;
    };
    // The cases follow one another on one handle: 10, then 5 further to 15, then back 15 to 0.
    // Past the end is allowed, so 70000 works in a file of 100 bytes, but 101 back from the end
    // would be -1 and is refused. Origin 3 does not exist.
    const Case cases[] = {
        {0, 10, false, 10}, {1, 5, false, 15},        {1, -15, false, 0}, {2, 0, false, 100},
        {2, -1, false, 99}, {0, 70000, false, 70000}, {2, -101, true, 0}, {3, 0, true, 0},
    };
    for (const Case& c : cases) {
        // The offset goes in as two 16-bit halves. A negative one is passed in two's complement,
        // so -1 is FFFF and FFFF.
        u32 o = u32(c.offset);
        dos::Res r = dos::seek(h, c.origin, u16(o >> 16), u16(o));
        EXPECT_EQ(r.cf, c.cf) << int(c.origin) << " " << c.offset;
        if (!c.cf) {
            // 70000 comes back as 1 in dx and 4464 in ax.
            EXPECT_EQ((u32(r.dx) << 16) | r.ax, c.pos) << int(c.origin) << " " << c.offset;
        }
    }
    EXPECT_EQ(dos::seek(h, 3, 0, 0).ax, u16(dos::Err::BadFunction));
}

TEST_F(Files, ReadAtEndGivesZeroWithoutError) {
    put("f", "abc");
    u16 h = open_ok("f", 0);
    char buf[10];
    EXPECT_EQ(dos::read(h, buf, 10).ax, 3);
    // A count of zero with the carry clear is the only sign of the end, which is what the reading
    // loops rely on.
    dos::Res r = dos::read(h, buf, 10);
    EXPECT_FALSE(r.cf);
    EXPECT_EQ(r.ax, 0);
}

TEST_F(Files, AccessModesAreEnforced) {
    put("f", "abc");
    u16 ro = open_ok("f", 0);
    EXPECT_EQ(dos::write(ro, "x", 1).ax, u16(dos::Err::AccessDenied));
    u16 wo = open_ok("f", 1);
    char c;
    EXPECT_EQ(dos::read(wo, &c, 1).ax, u16(dos::Err::AccessDenied));
    // The low bits choose reading, writing or both, 0 to 2; 3 is no mode and is refused before any
    // question of rights.
    EXPECT_EQ(dos::open("f", 3).ax, u16(dos::Err::BadAccess));
    // Sharing bits are accepted.
    EXPECT_FALSE(dos::open("f", 0x42).cf);
}

TEST_F(Files, AFileWithoutWritePermissionIsReadOnlyEvenForRoot) {
    put("ro.txt", "keep");
    // Root may write to such a file on the host, so the refusal has to come from the kernel
    // looking at the permission bits, not from a failed host open.
    chmod(host("ro.txt").c_str(), 0444);
    // 0x12 is mode 2 with sharing bits added; these must not hide the request to write.
    for (u8 mode : {1, 2, 0x12}) {
        dos::Res r = dos::open("ro.txt", mode);
        EXPECT_TRUE(r.cf) << int(mode);
        EXPECT_EQ(r.ax, u16(dos::Err::AccessDenied));
    }
    EXPECT_EQ(dos::create("RO.TXT", 0).ax, u16(dos::Err::AccessDenied));
    EXPECT_EQ(dos::unlink("ro.txt").ax, u16(dos::Err::AccessDenied));
    // Reading is still allowed, and the refused create has not emptied the file.
    EXPECT_EQ(contents("ro.txt"), "keep");
}

TEST_F(Files, ADirectoryIsNoFile) {
    mkdir(host("sub").c_str(), 0777);
    for (u8 mode : {0, 2}) EXPECT_EQ(dos::open("sub", mode).ax, u16(dos::Err::AccessDenied));
    EXPECT_EQ(dos::create("sub", 0).ax, u16(dos::Err::AccessDenied));
    EXPECT_EQ(dos::unlink("sub").ax, u16(dos::Err::AccessDenied));
    // Attribute 0x10 asks for a folder, which create refuses even though the name is free.
    EXPECT_EQ(dos::create("new", 0x10).ax, u16(dos::Err::AccessDenied));
}

TEST_F(Files, CreateTruncatesAndKeepsTheHostName) {
    put("Mixed.Txt", "old contents");
    // The name is matched without regard to case, so the existing file is emptied and reused; a
    // second file differing only in case would make later lookups ambiguous.
    u16 h = dos::create("MIXED.TXT", 0).ax;
    dos::write(h, "new", 3);
    dos::close(h);
    EXPECT_EQ(get("Mixed.Txt"), "new");
    EXPECT_FALSE(testutil::file_exists(host("MIXED.TXT")));
    // A new file keeps the case it was given.
    dos::close(dos::create("NewFile.Dat", 0).ax);
    EXPECT_TRUE(testutil::file_exists(host("NewFile.Dat")));
    // Created read-only: the handle may still write, later opens may not.
    h = dos::create("ro", 1).ax;
    EXPECT_EQ(dos::write(h, "x", 1).ax, 1);
    dos::close(h);
    EXPECT_EQ(get("ro"), "x");
    EXPECT_EQ(dos::open("ro", 2).ax, u16(dos::Err::AccessDenied));
}

TEST_F(Files, CreateTempWritesItsNameAfterThePath) {
    mkdir(host("t").c_str(), 0777);
    for (const char* dir : {"T\\", "t"}) {
        char path[64];
        // The filler shows where the kernel stopped writing: the byte after the closing zero must
        // still be '#'.
        std::memset(path, '#', sizeof path);
        std::strcpy(path, dir);
        size_t len = std::strlen(dir);
        dos::Res r = dos::create_temp(path, 0);
        ASSERT_FALSE(r.cf) << dir;
        size_t end = std::strlen(path);
        // Room for twelve characters, an 8.3 name with its dot, and the closing zero. A backslash
        // added after "t" has to fit in the same space.
        EXPECT_LE(end + 1, len + 13) << path;
        EXPECT_EQ(path[end + 1], '#') << "nothing written past the name";
        dos::write(r.ax, "tmp", 3);
        dos::close(r.ax);
        // The path that was handed back must open the file again as it stands.
        EXPECT_EQ(contents(path), "tmp") << path;
    }
    char missing[32] = "nodir\\";
    EXPECT_EQ(dos::create_temp(missing, 0).ax, u16(dos::Err::PathNotFound));
}

TEST_F(Files, StandardOutputAndErrorKeepTheirOrder) {
    std::string file = host("both");
    int fd = ::open(file.c_str(), O_CREAT | O_RDWR | O_TRUNC, 0666);
    ASSERT_GE(fd, 0);
    // Text still waiting in the C library's buffers would otherwise be written into the test's
    // file once descriptors 1 and 2 point there.
    fflush(stdout);
    fflush(stderr);
    int out = ::dup(1), err = ::dup(2);
    ::dup2(fd, 1);
    ::dup2(fd, 2);
    // The kernel is started after the descriptors are redirected, so its standard handles begin on
    // the new file.
    pc::init();
    dos::write(1, "a", 1);
    dos::write(2, "b", 1);
    dos::write(1, "c", 1);
    // A duplicate of the error handle has to keep its place in the order too.
    u16 h = dos::dup(2).ax;
    dos::write(h, "d", 1);
    // Bytes still held must go out while 1 and 2 lead to the file; after the restore they would
    // land on the real output.
    dos::flush_all();
    ::dup2(out, 1);
    ::dup2(err, 2);
    ::close(out);
    ::close(err);
    ::close(fd);
    EXPECT_EQ(testutil::read_file(file), "abcd");
}

TEST_F(Files, NullDevicesAndBadHandles) {
    char buf[4];
    EXPECT_EQ(dos::write(4, "xyz", 3).ax, 3);  // PRN
    EXPECT_EQ(dos::read(3, buf, 4).ax, 0);     // AUX
    // A number inside the table that is not open, the first one past the table, and the largest
    // possible; the last two must be refused without indexing the table.
    for (u16 h : {u16(7), u16(20), u16(0xFFFF)}) {
        EXPECT_EQ(dos::read(h, buf, 1).ax, u16(dos::Err::BadHandle)) << h;
        EXPECT_EQ(dos::write(h, "x", 1).ax, u16(dos::Err::BadHandle)) << h;
        EXPECT_EQ(dos::close(h).ax, u16(dos::Err::BadHandle)) << h;
        EXPECT_EQ(dos::seek(h, 0, 0, 0).ax, u16(dos::Err::BadHandle)) << h;
        EXPECT_EQ(dos::dup(h).ax, u16(dos::Err::BadHandle)) << h;
        EXPECT_EQ(dos::host_fd(h), -1);
    }
}

TEST_F(Files, HostFileIdentityThroughHandles) {
    put("a", "1");
    u16 x = open_ok("a", 0), y = open_ok("A", 0);
    put("b", "2");
    u16 z = open_ok("b", 0);
    // Two separate opens, not a duplicate, and under names that differ in case: the answer depends
    // on the host file behind the handles and not on the handles or names.
    EXPECT_TRUE(dos::same_file(x, y));
    EXPECT_FALSE(dos::same_file(x, z));
}

TEST_F(Files, DeviceErrorsGoThroughInt24) {
    put("f", "abc");
    // The injected code is passed to the Int 24h handler in the low byte of di. On the answer Fail
    // the call returns 19 plus that code, so 0 gives 19, 12 gives 31 and 10 gives 29.
    dos::inject_device_error(0);
    EXPECT_EQ(dos::open("f", 0).ax, 19) << "answered Fail: 19 + the code";
    ASSERT_EQ(g_critical.calls.size(), 1u);
    EXPECT_EQ(g_critical.calls[0].di & 0xFF, 0);
    EXPECT_EQ(g_critical.calls[0].al(), 2) << "drive C:";
    // Bit 7 of ah is clear for a disk, and bit 0 tells writing from reading.
    EXPECT_EQ(g_critical.calls[0].ah() & 0x81, 0) << "a disk, reading";
    u16 h = open_ok("f", 0);  // only the next operation meets it
    dos::inject_device_error(12);
    char c;
    EXPECT_EQ(dos::read(h, &c, 1).ax, 31);
    dos::inject_device_error(10);
    EXPECT_EQ(dos::write(1, "x", 1).ax, 29);
    EXPECT_EQ(g_critical.calls.back().ah() & 0x01, 1) << "writing";
    EXPECT_EQ(dos::ext_error().ax, 29);
    // Retry runs the operation again.
    answer_critical({1});
    dos::inject_device_error(2);
    // The error was used up by the first try, so the retry succeeds. It reads 'a', which shows
    // that the failed read before it did not move the position.
    dos::Res r = dos::read(h, &c, 1);
    EXPECT_FALSE(r.cf);
    EXPECT_EQ(c, 'a');
    // One question only: setting new answers also began the list of calls anew.
    EXPECT_EQ(g_critical.calls.size(), 1u);
}

TEST_F(Files, DriveAHasNoDiskUntilTheAnswerGivesUp) {
    // Two times Retry, then Fail. The drive stays empty, so every retry asks again, and the third
    // answer ends it with 19 + 2 = 21.
    answer_critical({1, 1, 3});
    dos::Res r = dos::create("A:\\NEW.TXT", 0);
    EXPECT_EQ(r.ax, 21);
    ASSERT_EQ(g_critical.calls.size(), 3u) << "asked again after each Retry";
    for (const pc::Regs& c : g_critical.calls) {
        EXPECT_EQ(c.al(), 0) << "drive A:";
        EXPECT_EQ(c.di & 0xFF, 2) << "not ready";
        // A create counts as writing, so bit 0 is set here.
        EXPECT_EQ(c.ah() & 0x81, 0x01) << "a disk, writing";
    }
    // Ignore (0) and Abort (2) end the call with the same error as Fail; neither may be taken as a
    // success.
    for (u8 answer : {0, 2}) {
        answer_critical({answer});
        EXPECT_EQ(dos::open("A:X", 0).ax, 21) << int(answer);
    }
}

// What 59h reports after a failure: the code, its class, action and locus.
TEST_F(Files, ExtendedErrorDescribesTheLastFailure) {
    put("f", "x");
    mkdir(host("d").c_str(), 0777);
    struct Case {
        const char* what;
        dos::Res (*call)();
        u16 code;
        u8 cls, action, locus;
    };
    // After each call come the error code and the class, action and locus that go with it.
    // Failures of memory calls have locus 5, those to do with files and drives 2, and a bad handle
    // 1.
    const Case cases[] = {
        {"missing file", [] { return dos::open("nope", 0); }, 2, 8, 3, 2},
        {"missing dir", [] { return dos::open("nope\\f", 0); }, 3, 8, 3, 2},
        {"directory", [] { return dos::open("d", 0); }, 5, 3, 3, 2},
        {"bad handle", [] { return dos::close(15); }, 6, 7, 4, 1},
        {"no memory", [] { return dos::alloc(0xFFFF); }, 8, 1, 4, 5},
        {"bad block", [] { return dos::free(0x1234); }, 9, 7, 4, 5},
        {"bad drive", [] { return dos::open("Q:F", 0); }, 15, 8, 3, 2},
        {"no more files", [] { return dos::find_first("*.zz", 0x20); }, 18, 8, 3, 2},
        {"drive not ready", [] { return dos::open("A:F", 0); }, 21, 5, 7, 2},
    };
    for (const Case& c : cases) {
        dos::Res r = c.call();
        EXPECT_TRUE(r.cf) << c.what;
        EXPECT_EQ(r.ax, c.code) << c.what;
        dos::Res e = dos::ext_error();
        EXPECT_EQ(e.ax, c.code) << c.what;
        // Class and action share bx, class in the high byte; the locus is the high byte of cx.
        EXPECT_EQ(e.bx >> 8, c.cls) << c.what;
        EXPECT_EQ(e.bx & 0xFF, c.action) << c.what;
        EXPECT_EQ(e.cx >> 8, c.locus) << c.what;
        // A success after it leaves the code in place.
        EXPECT_FALSE(dos::open("f", 0).cf);
        // Asked a second time after a successful call: neither that success nor the earlier
        // question may clear the code.
        EXPECT_EQ(dos::ext_error().ax, c.code) << c.what;
        // The open above took 5, the lowest free handle; giving it back lets every case start with
        // the same handles free.
        dos::close(5);
    }
}

}  // namespace
