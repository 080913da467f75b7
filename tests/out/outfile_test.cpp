// The output file on real host objects: files, links, folders, FIFOs and devices in a
// temporary folder.
#include "out/outfile.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "support/testutil.h"

namespace {

using testutil::read_file;
using testutil::write_file;
using Clock = std::chrono::steady_clock;

// Atomic because StopLater's thread sets it while the test's own thread may be polling it through
// stopped(), inside a call on the output file.
std::atomic<bool> g_stop{false};
bool stopped() {
    return g_stop.load();
}

// Bytes that show where a piece went missing or moved.
std::string pattern(size_t n) {
    std::string s(n, '\0');
    // The i * 7 term alone repeats after 256 bytes; i / 251 breaks that up. Byte 0 is 0, while
    // byte 256 is 1792 + 1 = 1793, which masks to 1, so data shifted by a whole 256-byte block
    // still compares unequal.
    for (size_t i = 0; i < n; i++) s[i] = char((i * 7 + i / 251) & 0xFF);
    return s;
}

// The names in a folder, but . and ..
std::vector<std::string> names_in(const std::string& dir) {
    std::vector<std::string> names;
    DIR* d = opendir(dir.c_str());
    // A folder that can't be opened takes the nullptr branch and gives an empty list, with no
    // error of its own.
    while (dirent* e = d ? readdir(d) : nullptr)
        if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
            names.push_back(e->d_name);
    if (d) closedir(d);
    // readdir promises no order, so the names are sorted to be compared with fixed lists.
    std::sort(names.begin(), names.end());
    return names;
}

// Sets the stop after a delay, from another thread.
class StopLater {
  public:
    // The delay is captured by value since the thread outlives the constructor's parameter.
    explicit StopLater(int ms)
        : t_([ms] {
              std::this_thread::sleep_for(std::chrono::milliseconds(ms));
              g_stop = true;
          }) {}
    // Joining makes the end of the enclosing scope wait until the flag has been set, even when the
    // call under test returned early. No thread is left to raise a stop in a later test.
    ~StopLater() { t_.join(); }

  private:
    std::thread t_;
};

// The clock is steady, so setting the system time during a test doesn't disturb the limits checked
// with this.
double seconds_since(Clock::time_point t) {
    return std::chrono::duration<double>(Clock::now() - t).count();
}

// Googletest builds a new fixture for each test, so every test starts with an empty folder and a
// cleared stop flag. The flag and the stop check are global, which is why SetUp and TearDown
// handle them rather than a member.
class OutputFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Cleared before the check is registered, so a stop left over from an earlier test is not
        // seen by this one.
        g_stop = false;
        out::set_stop_check(stopped);
    }
    void TearDown() override { out::set_stop_check(nullptr); }

    std::string file(const std::string& name) const { return dir_.file(name); }
    // Opens, puts the bytes in pieces of various sizes, commits.
    bool write_all(const std::string& path, const std::string& bytes, std::string& err) {
        // The result is commit's, even after a failed put: the loop just breaks off, and commit
        // reports the error in err. A failed open returns at once with open's message.
        out::OutputFile f;
        if (!f.open(path, err)) return false;
        size_t at = 0, piece = 1;
        while (at < bytes.size()) {
            const size_t n = std::min(piece, bytes.size() - at);
            if (!f.put(bytes.data() + at, n)) break;
            at += n;
            // The sizes run 1, 4, 13, 40, 121 and so on to 88573, then wrap: 88573 * 3 % 100003 +
            // 1 = 65714. The + 1 keeps a piece from being 0, which would loop forever.
            piece = piece * 3 % 100003 + 1;
        }
        return f.commit(err);
    }

    // Listing this folder with names_in shows exactly what a test left behind, so a stray
    // temporary file fails the comparison.
    testutil::TempDir dir_;
};

TEST_F(OutputFileTest, NewFileAppearsOnlyAtCommit) {
    const std::string name = file("new.txt");
    const std::string bytes = pattern(300000);
    out::OutputFile f;
    std::string err;
    ASSERT_TRUE(f.open(name, err)) << err;
    ASSERT_TRUE(f.put(bytes.data(), bytes.size()));
    EXPECT_FALSE(testutil::file_exists(name));
    EXPECT_EQ(f.size(), bytes.size());
    ASSERT_TRUE(f.commit(err)) << err;
    EXPECT_EQ(read_file(name), bytes);
    EXPECT_EQ(names_in(dir_.path()), std::vector<std::string>{"new.txt"});
}

TEST_F(OutputFileTest, EveryByteArrivesWhateverThePieces) {
    // The first eleven pieces add up to 132854 bytes, so a megabyte also covers the sizes after
    // the wrap in write_all.
    const std::string bytes = pattern(1 << 20);
    std::string err;
    ASSERT_TRUE(write_all(file("a.bin"), bytes, err)) << err;
    EXPECT_EQ(read_file(file("a.bin")), bytes);
}

TEST_F(OutputFileTest, OldFileStaysUntilCommit) {
    const std::string name = file("art.ans");
    write_file(name, "old art");
    out::OutputFile f;
    std::string err;
    ASSERT_TRUE(f.open(name, err)) << err;
    const std::string bytes = pattern(200000);  // past the buffer: bytes reach the disk
    ASSERT_TRUE(f.put(bytes.data(), bytes.size()));
    EXPECT_EQ(read_file(name), "old art");
    ASSERT_TRUE(f.commit(err)) << err;
    EXPECT_EQ(read_file(name), bytes);
    EXPECT_EQ(names_in(dir_.path()), std::vector<std::string>{"art.ans"});
}

TEST_F(OutputFileTest, AbandonedOrDroppedOutputLeavesTheOldFile) {
    const std::string name = file("art.ans");
    write_file(name, "old art");
    std::string err;
    {
        out::OutputFile f;
        ASSERT_TRUE(f.open(name, err)) << err;
        // The result of put is ignored here: what counts is that bytes were handed over before the
        // output is given up.
        f.put(pattern(100000));
        f.abandon();
        EXPECT_FALSE(f.is_open());
    }
    {
        // The closing brace runs the destructor on a file still open, which must discard the new
        // content just as abandon() does. The checks after the block cover both ways.
        out::OutputFile f;  // neither committed nor abandoned
        ASSERT_TRUE(f.open(name, err)) << err;
        f.put(pattern(100000));
    }
    EXPECT_EQ(read_file(name), "old art");
    EXPECT_EQ(names_in(dir_.path()), std::vector<std::string>{"art.ans"});
}

TEST_F(OutputFileTest, FailedWriteLeavesTheOldFile) {
    const std::string name = file("art.ans");
    write_file(name, "old art");
    // A file size limit makes the write of a regular file fail (EFBIG).
    struct rlimit old_limit;
    getrlimit(RLIMIT_FSIZE, &old_limit);
    struct rlimit small = old_limit;
    // Just the soft limit is lowered. The hard limit stays, so an unprivileged process can raise
    // the soft one again afterwards. 100000 lies well below the 300000 bytes written.
    small.rlim_cur = 100000;
    // By default SIGXFSZ ends the process. When it is ignored, the write returns EFBIG instead and
    // the error can reach err.
    void (*old_handler)(int) = signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    std::string err;
    const bool ok = write_all(name, pattern(300000), err);
    // The limit and the handler belong to the whole process, so both are restored before any check
    // on the result.
    setrlimit(RLIMIT_FSIZE, &old_limit);
    signal(SIGXFSZ, old_handler);
    EXPECT_FALSE(ok);
    EXPECT_EQ(err, name + ": File too large");
    EXPECT_EQ(read_file(name), "old art");
    EXPECT_EQ(names_in(dir_.path()), std::vector<std::string>{"art.ans"});
}

TEST_F(OutputFileTest, SymlinkStaysALinkAndItsTargetIsReplaced) {
    // link -> sub/link2 -> target (relative to sub/)
    ASSERT_EQ(mkdir(file("sub").c_str(), 0777), 0);
    write_file(file("sub/target"), "old");
    // A relative link is resolved from the folder that holds it, so "target" means sub/target
    // here, not a file beside the first link.
    ASSERT_EQ(symlink("target", file("sub/link2").c_str()), 0);
    ASSERT_EQ(symlink("sub/link2", file("link").c_str()), 0);
    std::string err;
    ASSERT_TRUE(write_all(file("link"), "new", err)) << err;
    // lstat looks at the link itself, where stat would follow it and report the target. A rename
    // onto the link's own name would show up here as a regular file.
    struct stat st;
    ASSERT_EQ(lstat(file("link").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    ASSERT_EQ(lstat(file("sub/link2").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(read_file(file("sub/target")), "new");
    // A leftover in the target's folder would show in this list.
    EXPECT_EQ(names_in(file("sub")), (std::vector<std::string>{"link2", "target"}));
}

TEST_F(OutputFileTest, DanglingSymlinkMakesItsTarget) {
    // The target doesn't exist yet; the write must create made.txt beside the link and leave the
    // link in place.
    ASSERT_EQ(symlink("made.txt", file("link").c_str()), 0);
    std::string err;
    ASSERT_TRUE(write_all(file("link"), "made", err)) << err;
    struct stat st;
    ASSERT_EQ(lstat(file("link").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(read_file(file("made.txt")), "made");
}

// The rename makes a new file: the other name of a hard link keeps the old content.
TEST_F(OutputFileTest, HardLinkOtherNameKeepsTheOldContent) {
    write_file(file("one"), "old");
    ASSERT_EQ(link(file("one").c_str(), file("two").c_str()), 0);
    std::string err;
    ASSERT_TRUE(write_all(file("one"), "new", err)) << err;
    EXPECT_EQ(read_file(file("one")), "new");
    EXPECT_EQ(read_file(file("two")), "old");
}

TEST_F(OutputFileTest, ReplacedFileKeepsItsModeAndNewFileTakesTheUmask) {
    write_file(file("kept"), "old");
    // 0751 is a mode that the umask below would change: 0751 & ~027 is 0750. Keeping the last bit
    // shows that the old mode is carried over unfiltered.
    ASSERT_EQ(chmod(file("kept").c_str(), 0751), 0);
    const mode_t old_mask = umask(027);
    std::string err;
    const bool kept = write_all(file("kept"), "new", err);
    const bool made = write_all(file("made"), "new", err);
    // The umask is process-wide, so it is put back before an ASSERT can leave the test.
    umask(old_mask);
    ASSERT_TRUE(kept && made) << err;
    struct stat st;
    ASSERT_EQ(stat(file("kept").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0751u);
    ASSERT_EQ(stat(file("made").c_str(), &st), 0);
    // A new file gets 0666 & ~027 = 0640.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST_F(OutputFileTest, OpenRefusesWhatMayNotBeWritten) {
    write_file(file("ro"), "old");
    // The folder stays writable, so a rename over this file would succeed in spite of its mode.
    // The refusal has to come from looking at the file itself.
    ASSERT_EQ(chmod(file("ro").c_str(), 0444), 0);
    ASSERT_EQ(mkdir(file("dir").c_str(), 0777), 0);
    struct Case {
        std::string name, message;
    } cases[] = {
        {file("ro"), file("ro") + ": Permission denied"},
        {file("dir"), file("dir") + ": Is a directory"},
        {file("missing/x"), file("missing/x") + ": No such file or directory"},
    };
    for (const Case& c : cases) {
        out::OutputFile f;
        std::string err;
        EXPECT_FALSE(f.open(c.name, err)) << c.name;
        EXPECT_EQ(err, c.message);
    }
    EXPECT_EQ(read_file(file("ro")), "old");
    EXPECT_EQ(names_in(dir_.path()), (std::vector<std::string>{"dir", "ro"}));
}

TEST_F(OutputFileTest, CheckOutputsRefusesSameFileAndUnwritableOutputs) {
    write_file(file("in.ans"), "art");
    write_file(file("ro"), "x");
    ASSERT_EQ(chmod(file("ro").c_str(), 0444), 0);
    ASSERT_EQ(symlink("in.ans", file("sym").c_str()), 0);
    // new.txt doesn't exist, so there is no inode to compare; the match with the plain name has to
    // come from where the link points.
    ASSERT_EQ(symlink("new.txt", file("dangling").c_str()), 0);
    ASSERT_EQ(link(file("in.ans").c_str(), file("hard").c_str()), 0);
    ASSERT_EQ(mkdir(file("dir").c_str(), 0777), 0);
    ASSERT_EQ(mkfifo(file("fifo").c_str(), 0666), 0);
    const std::string in = file("in.ans");
    // The extra "/./" spells the same folder differently, so comparing the names as text would
    // miss the match.
    const std::string here = dir_.path() + "/./";
    struct Case {
        const char* what;
        // The outputs are checked against each other as well as against the others. An empty
        // message means that they are accepted.
        std::vector<std::string> outputs, others;
        std::string message;
    } cases[] = {
        {"new and existing outputs", {file("new.txt"), file("other.txt")}, {in}, ""},
        {"same name", {file("t.txt"), in}, {in}, in + ": is the same file as " + in},
        {"another spelling", {here + "in.ans"}, {in}, here + "in.ans: is the same file as " + in},
        {"symlink", {file("sym")}, {in}, file("sym") + ": is the same file as " + in},
        {"hard link", {file("hard")}, {in}, file("hard") + ": is the same file as " + in},
        {"two outputs",
         {file("a"), here + "a"},
         {},
         file("a") + ": is the same file as " + here + "a"},
        {"the other's new name",
         {file("dangling")},
         {file("new.txt")},
         file("dangling") + ": is the same file as " + file("new.txt")},
        {"read-only", {file("ro")}, {in}, file("ro") + ": Permission denied"},
        {"directory", {file("dir")}, {in}, file("dir") + ": Is a directory"},
        {"missing folder: told at the open", {file("no/x")}, {in}, ""},
        {"devices", {"/dev/null", "/dev/null"}, {"/dev/null"}, ""},
        {"a FIFO", {file("fifo")}, {in}, ""},
        {"the input's FIFO",
         {file("fifo")},
         {file("fifo")},
         file("fifo") + ": is the same file as " + file("fifo")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(out::check_outputs(c.outputs, c.others), c.message) << c.what;
    // Nothing was made or changed.
    EXPECT_EQ(names_in(dir_.path()),
              (std::vector<std::string>{"dangling", "dir", "fifo", "hard", "in.ans", "ro", "sym"}));
    EXPECT_EQ(read_file(in), "art");
}

TEST_F(OutputFileTest, StopCutsAFileShortAndThePrefixIsCommitted) {
    out::OutputFile f;
    std::string err;
    ASSERT_TRUE(f.open(file("t.txt"), err)) << err;
    // A put larger than the buffer goes out at once.
    const std::string before(100000, 'b');
    EXPECT_TRUE(f.put(before));
    g_stop = true;
    // The stop is seen when bytes go out, here a put that fills the buffer; what was still
    // buffered is dropped with it.
    EXPECT_TRUE(f.put("kept back", 9));
    // 9 + 70000 bytes overflow the buffer, which forces the write where the stop is noticed.
    EXPECT_FALSE(f.put(std::string(70000, 'x')));
    // Once cut short, the output refuses even a small put that would fit in the buffer, so nothing
    // can follow the gap.
    EXPECT_FALSE(f.put("after", 5));
    EXPECT_TRUE(f.cut_short());
    // A stop is not an error: commit succeeds and puts the prefix under the final name.
    ASSERT_TRUE(f.commit(err)) << err;
    EXPECT_TRUE(read_file(file("t.txt")) == before);
}

TEST_F(OutputFileTest, FifoWithoutReaderEndsSoonAfterTheStop) {
    ASSERT_EQ(mkfifo(file("fifo").c_str(), 0666), 0);
    out::OutputFile f;
    std::string err;
    Clock::time_point stop_at;
    bool opened;
    {
        StopLater later(300);
        stop_at = Clock::now() + std::chrono::milliseconds(300);
        // Opening a FIFO for writing waits for a reader, and none comes, so the stop is what ends
        // the wait.
        opened = f.open(file("fifo"), err);
    }
    EXPECT_FALSE(opened);
    // The time is taken after StopLater has joined, so the flag is set by now and the limit covers
    // the delay in noticing it.
    EXPECT_LT(seconds_since(stop_at), 1.0);
    EXPECT_TRUE(f.cut_short());
    EXPECT_EQ(err, file("fifo") + ": stopped while waiting for a reader");
}

TEST_F(OutputFileTest, FifoReaderGetsEveryByte) {
    ASSERT_EQ(mkfifo(file("fifo").c_str(), 0666), 0);
    const std::string bytes = pattern(1 << 20);
    std::string got;
    std::thread reader([&] {
        const int fd = ::open(file("fifo").c_str(), O_RDONLY | O_CLOEXEC);
        char buf[4096];
        // A slow reader: the writer waits for it, many times over.
        for (ssize_t n; fd >= 0 && (n = ::read(fd, buf, sizeof buf)) != 0;) {
            if (n > 0) got.append(buf, size_t(n));
            // With full 4096-byte reads, this pauses about once in every 64 KB received.
            if (got.size() % 65536 < 4096)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (fd >= 0) ::close(fd);
    });
    std::string err;
    const bool ok = write_all(file("fifo"), bytes, err);
    // The reader ends at end of file, after the writer has closed the FIFO. got belongs to that
    // thread until the join.
    reader.join();
    EXPECT_TRUE(ok) << err;
    EXPECT_TRUE(got == bytes) << got.size() << " bytes of " << bytes.size();
}

TEST_F(OutputFileTest, StalledFifoReaderEndsSoonAfterTheStop) {
    ASSERT_EQ(mkfifo(file("fifo").c_str(), 0666), 0);
    // O_NONBLOCK lets this open return with no writer present. The FIFO then has a reader, so
    // f.open succeeds, but nothing is read until the writer is done and the pipe fills up.
    const int reader = ::open(file("fifo").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    const std::string bytes = pattern(1 << 20);  // far more than the pipe holds
    out::OutputFile f;
    std::string err;
    ASSERT_TRUE(f.open(file("fifo"), err)) << err;
    bool put, committed;
    Clock::time_point stop_at;
    {
        StopLater later(300);
        stop_at = Clock::now() + std::chrono::milliseconds(300);
        put = f.put(bytes.data(), bytes.size());
        // put returns false because of the stop, yet commit reports success, as it does for a
        // regular file cut short.
        committed = f.commit(err);
    }
    EXPECT_LT(seconds_since(stop_at), 1.0);
    EXPECT_FALSE(put);
    EXPECT_TRUE(f.cut_short());
    EXPECT_TRUE(committed) << err;
    // What the reader finds is the start of the output.
    std::string got;
    char buf[65536];
    // The loop ends at end of file, or at the error a non-blocking read gives on an empty pipe, so
    // it can't hang.
    for (ssize_t n; (n = ::read(reader, buf, sizeof buf)) > 0;) got.append(buf, size_t(n));
    ::close(reader);
    EXPECT_GT(got.size(), 0u);
    EXPECT_LT(got.size(), bytes.size());
    EXPECT_EQ(got, bytes.substr(0, got.size()));
}

TEST_F(OutputFileTest, FifoWhoseReaderLeftFailsWithoutEndingTheProcess) {
    ASSERT_EQ(mkfifo(file("fifo").c_str(), 0666), 0);
    const int reader = ::open(file("fifo").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    out::OutputFile f;
    std::string err;
    ASSERT_TRUE(f.open(file("fifo"), err)) << err;
    ::close(reader);
    // Five bytes may just sit in the buffer, so put's result proves nothing; the failure has to be
    // reported by commit at the latest.
    f.put("bytes", 5);
    EXPECT_FALSE(f.commit(err));
    EXPECT_EQ(err, file("fifo") + ": Broken pipe");
    // Writing to a pipe without a reader raises SIGPIPE, which ends the process by default.
    // Blocking it would only postpone that, so the test also checks that none is left pending.
    sigset_t pending;
    sigpending(&pending);
    EXPECT_FALSE(sigismember(&pending, SIGPIPE));
}

TEST_F(OutputFileTest, DevicesAreWrittenInPlace) {
    std::string err;
    EXPECT_TRUE(write_all("/dev/null", pattern(200000), err)) << err;
    // /dev/full fails every write with ENOSPC. The message carries the device's own name, and the
    // device node must be written to directly, not replaced by a rename.
    EXPECT_FALSE(write_all("/dev/full", "bytes", err));
    EXPECT_EQ(err, "/dev/full: No space left on device");
}

}  // namespace
