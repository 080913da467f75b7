// The screen's outputs (snapshot, transcript, recording) on real host objects: they never
// change a file they do not own, a failed output leaves the old file, a FIFO or a stalled
// reader never holds the run past a stop.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>

#include "seqfilter/host_proc.h"

namespace {

namespace fs = std::filesystem;
using namespace hostproc;
using testutil::TempDir;

// Every regular file and link under dir: its bytes (or link target) and mode.
std::map<std::string, std::string> tree(const std::string& dir) {
    // Keys are paths relative to dir, so two trees of the same folder compare with ==. A file
    // made, removed or renamed between two calls shows up as a key that only one map has.
    std::map<std::string, std::string> t;
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
        const std::string rel = fs::relative(e.path(), dir).string();
        struct stat st;
        // lstat looks at a link itself; stat would follow it and lose the difference between a
        // link and its target. An entry that is gone by now is left out.
        if (lstat(e.path().c_str(), &st) != 0) continue;
        // The mode holds the file type as well as the permissions: a plain file with mode 0644
        // gives "33188:" and then its bytes. So a link replaced by a regular file counts as a
        // change, and so does a chmod alone. Directories and FIFOs get the mode only.
        std::string what = std::to_string(st.st_mode) + ":";
        if (S_ISLNK(st.st_mode))
            what += fs::read_symlink(e.path()).string();
        else if (S_ISREG(st.st_mode))
            what += testutil::read_file(e.path().string());
        t[rel] = what;
    }
    return t;
}

// Standard error of a run, kept in a file of its own beside the folder under test.
struct ErrFile {
    TempDir dir;
    int fd = -1;
    ErrFile() { fd = ::open(dir.file("err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600); }
    ~ErrFile() {
        if (fd >= 0) ::close(fd);
    }
    // Read by path through a new descriptor, so the offset of fd, which the run writes through,
    // does not matter.
    std::string text() const { return testutil::read_file(dir.file("err")); }
};

// ---- refusals

struct Refusal {
    const char* name;
    const char* program;
    std::vector<std::string> setup;  // "ln -s T L", "ln T L", "chmod 444 F", "cp A B"
    // Each entry is a whole NAME=value setting; relative values are meant for the test's folder,
    // which is the run's working directory.
    std::vector<std::string> env;
    std::vector<std::string> args;
    const char* named;  // the file the message names
};

// Steps run in order, so a "chmod 444 ro.txt" must come after the "cp" that makes ro.txt. Words
// are split at single spaces with no quoting, so a file name can't contain one.
void set_up(const TempDir& dir, const std::vector<std::string>& steps) {
    for (const std::string& step : steps) {
        std::vector<std::string> w;
        size_t at = 0;
        // For "cp A B" the first space is at 2: "cp" is taken and at becomes 3. The last word
        // finds no space, and at is set to the size, which ends the loop.
        while (at < step.size()) {
            const size_t sp = step.find(' ', at);
            w.push_back(step.substr(at, sp == std::string::npos ? std::string::npos : sp - at));
            at = sp == std::string::npos ? step.size() : sp + 1;
        }
        // The "-s" form is tested first, because the plain "ln" branch would match it too. The
        // link's target goes in as written and resolves relative to the link's folder, while the
        // other steps put both names under dir.
        if (w[0] == "ln" && w[1] == "-s")
            fs::create_symlink(w[2], dir.file(w[3]));
        else if (w[0] == "ln")
            fs::create_hard_link(dir.file(w[1]), dir.file(w[2]));
        else if (w[0] == "chmod")
            chmod(dir.file(w[2]).c_str(), mode_t(std::stoul(w[1], nullptr, 8)));
        else if (w[0] == "cp")
            fs::copy_file(dir.file(w[1]), dir.file(w[2]));
    }
}

// gtest finds this by argument lookup and prints the case's name; without it a failure would dump
// the struct's raw bytes.
void PrintTo(const Refusal& c, std::ostream* os) {
    *os << c.name;
}

class OutputRefusal : public testing::TestWithParam<Refusal> {};

TEST_P(OutputRefusal, EndsWithStatusTwoAndChangesNothing) {
    const Refusal& c = GetParam();
    TempDir dir;
    testutil::write_file(dir.file("in.ans"), make_capture(20000, true));
    testutil::write_file(dir.file("o.txt"), "the text of an earlier run\r\n");
    testutil::write_file(dir.file("keys.asc"), "F1 hello\r\n");
    testutil::write_file(dir.file("keys.bin"), "an earlier table");
    set_up(dir, c.setup);
    // Taken after set_up, so that the links, copies and modes it made count as the state to keep.
    const auto before = tree(dir.path());
    ErrFile err;
    Launch s;
    s.program = c.program;
    s.args = c.args;
    s.env = c.env;
    s.cwd = dir.path();
    s.err = err.fd;
    // Only the launch gets the full path; the message is still checked against the short name in
    // c.program.
    if (s.program == "vrk") s.program = testutil::bin("vrk");
    Proc p(s);
    ASSERT_TRUE(p.wait_for(5s)) << p.late();
    EXPECT_EQ(p.exit_code(), 2) << p.how();
    EXPECT_EQ(p.out(), "") << "the program started";
    const std::string e = err.text();
    // rfind with position 0 can match only at the start, so this is a prefix test: "seqfilter:
    // ULVERIN_" must open the message.
    EXPECT_EQ(e.rfind(std::string(c.program) + ": ULVERIN_", 0), 0u) << e;
    EXPECT_NE(e.find(c.named), std::string::npos) << e;
    EXPECT_NE(e.find("\" is refused: "), std::string::npos) << e;
    EXPECT_EQ(e.back(), '\n') << e;
    // This also catches an out.txt or new.txt that was made before the refusal. A plain == keeps
    // whole captures out of the failure output.
    EXPECT_TRUE(tree(dir.path()) == before) << "a file was changed or made";
}

// Both names of a clash are tried as the same path, in other letter case, and through a symbolic
// or hard link. new.txt does not exist when the run starts, so that case can't be settled by
// looking at an existing file.
const Refusal REFUSALS[] = {
    {"RecordIsTheInput",
     "seqfilter",
     {"cp in.ans cap.gif"},
     {"ULVERIN_RECORD=cap.gif"},
     {"cap.gif", "out.txt"},
     "cap.gif"},
    {"TranscriptIsTheInput",
     "seqfilter",
     {},
     {"ULVERIN_TRANSCRIPT=in.ans"},
     {"in.ans", "out.txt"},
     "in.ans"},
    {"TranscriptIsTheInputInCapitals",
     "seqfilter",
     {},
     {"ULVERIN_TRANSCRIPT=in.ans"},
     {"IN.ANS", "out.txt"},
     "in.ans"},
    {"TranscriptIsALinkToTheInput",
     "seqfilter",
     {"ln -s in.ans link.ans"},
     {"ULVERIN_TRANSCRIPT=link.ans"},
     {"in.ans", "out.txt"},
     "link.ans"},
    {"TranscriptIsAHardLinkToTheInput",
     "seqfilter",
     {"ln in.ans hard.ans"},
     {"ULVERIN_TRANSCRIPT=hard.ans"},
     {"in.ans", "out.txt"},
     "hard.ans"},
    {"TranscriptIsTheOutput",
     "seqfilter",
     {},
     {"ULVERIN_TRANSCRIPT=o.txt"},
     {"in.ans", "o.txt"},
     "o.txt"},
    {"TranscriptIsTheOutputNotYetMade",
     "seqfilter",
     {},
     {"ULVERIN_TRANSCRIPT=new.txt"},
     {"in.ans", "new.txt"},
     "new.txt"},
    {"RecordIsTheOutput",
     "seqfilter",
     {"cp o.txt o.gif"},
     {"ULVERIN_RECORD=o.gif"},
     {"in.ans", "o.gif"},
     "o.gif"},
    {"SnapshotIsTheInput",
     "seqfilter",
     {},
     {"ULVERIN_SNAPSHOT=in.ans"},
     {"in.ans", "out.txt"},
     "in.ans"},
    {"SnapshotIsALinkToTheOutput",
     "seqfilter",
     {"ln -s o.txt olink.txt"},
     {"ULVERIN_SNAPSHOT=olink.txt"},
     {"in.ans", "o.txt"},
     "olink.txt"},
    {"SnapshotIsTheTranscript",
     "seqfilter",
     {},
     {"ULVERIN_SNAPSHOT=s.txt", "ULVERIN_TRANSCRIPT=s.txt"},
     {"in.ans", "out.txt"},
     "s.txt"},
    {"ReadOnlyFile",
     "seqfilter",
     {"cp o.txt ro.txt", "chmod 444 ro.txt"},
     {"ULVERIN_TRANSCRIPT=ro.txt"},
     {"in.ans", "out.txt"},
     "ro.txt"},
    {"VrkSnapshotIsTheTable", "vrk", {}, {"ULVERIN_SNAPSHOT=keys.bin"}, {"keys"}, "keys.bin"},
};

INSTANTIATE_TEST_SUITE_P(Cases, OutputRefusal, testing::ValuesIn(REFUSALS),
                         [](const testing::TestParamInfo<Refusal>& i) { return i.param.name; });

// ---- a failed output leaves the old file

class OutputFullDisk : public SmallTmpfs {};

// Only the transcript goes to small/; out.txt is written outside it, so the capture's 1 MiB of
// input meets the small disk through the transcript alone.
TEST_F(OutputFullDisk, FailedTranscriptLeavesTheOldOne) {
    if (!mounted_) GTEST_SKIP() << "no tmpfs could be mounted (not root)";
    testutil::write_file(dir_.file("in.cap"), make_capture(1 << 20));
    for (const char* name : {"t.txt", "t.html", "t.png"}) {
        SCOPED_TRACE(name);
        const std::string old = std::string("an earlier ") + name;
        testutil::write_file(small_ + "/" + name, old);
        ErrFile err;
        Launch s;
        s.args = {"in.cap", "out.txt"};
        s.env = {std::string("ULVERIN_TRANSCRIPT=small/") + name};
        s.cwd = dir_.path();
        s.err = err.fd;
        Proc p(s);
        ASSERT_TRUE(p.wait_for(10s)) << p.late();
        EXPECT_NE(err.text().find(name), std::string::npos) << err.text();
        EXPECT_TRUE(testutil::read_file(small_ + "/" + name) == old) << "the old file was changed";
        // The old file has to go first, or the folder could never be empty. Whatever is then left
        // was made by the run, and it would also take space from the next name in the loop.
        fs::remove(small_ + "/" + name);
        EXPECT_TRUE(fs::is_empty(small_)) << "a temporary file was left";
    }
}

// ---- FIFOs and devices end on a stop

struct Hang {
    const char* name;
    const char* setting;  // NAME=file; the file is made a FIFO
    const char* fifo;
    bool reader;  // a reader opens the FIFO and never reads
    int sig;
};

void PrintTo(const Hang& c, std::ostream* os) {
    *os << c.name;
}

class OutputHang : public testing::TestWithParam<Hang> {};

TEST_P(OutputHang, EndsWithinASecondOfTheStop) {
    const Hang& c = GetParam();
    TempDir dir;
    // A stalled reader holds up the writer only once the pipe is full, so that case gets 4194304
    // bytes of input instead of 20000.
    testutil::write_file(dir.file("in.cap"), make_capture(c.reader ? 4 << 20 : 20000, true));
    ASSERT_EQ(mkfifo(dir.file(c.fifo).c_str(), 0600), 0);
    Launch s;
    s.args = {"in.cap", "out.txt"};
    s.env = {std::string(c.setting) + "=" + c.fifo};
    s.cwd = dir.path();
    Proc p(s);
    int reader = -1;
    if (c.reader) {
        // The smallest pipe buffer: a page of output fills it.
        reader = ::open(dir.file(c.fifo).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        // O_NONBLOCK lets the open return at once even if the program has not opened its end yet;
        // a blocking open would wait for a writer.
        ASSERT_GE(reader, 0);
        fcntl(reader, F_SETPIPE_SZ, 4096);
    }
    p.settle();
    std::this_thread::sleep_for(500ms);
    // Shows that the run is really held up, so that the end measured below comes from the signal
    // and not from finished work.
    ASSERT_TRUE(p.running()) << "ended before the stop: " << p.how();
    p.send(c.sig);
    const auto sent = Clock::now();
    // The wait is longer than the second allowed, so a run that is merely slow is reported with
    // its time.
    const bool ended = p.wait_for(3s);
    const auto took = std::chrono::duration_cast<Ms>(Clock::now() - sent).count();
    // Closed only after the wait, since losing its reader would make the blocked write fail and
    // free the program without the signal. It comes before the ASSERT, which returns on failure
    // and would leak the descriptor.
    if (reader >= 0) ::close(reader);
    ASSERT_TRUE(ended) << p.late();
    EXPECT_LT(took, 1000);
    EXPECT_GE(p.exit_code(), 0) << p.how();
}

// With no reader the FIFO has nobody at its other end; the stalled cases have one that opens it
// and takes nothing.
const Hang HANGS[] = {
    {"TranscriptNoReaderInt", "ULVERIN_TRANSCRIPT", "t.txt", false, SIGINT},
    {"TranscriptNoReaderTerm", "ULVERIN_TRANSCRIPT", "t.html", false, SIGTERM},
    {"SnapshotNoReaderInt", "ULVERIN_SNAPSHOT", "s.txt", false, SIGINT},
    {"SnapshotNoReaderTerm", "ULVERIN_SNAPSHOT", "s.png", false, SIGTERM},
    {"RecordNoReaderInt", "ULVERIN_RECORD", "r.gif", false, SIGINT},
    {"TranscriptStalledInt", "ULVERIN_TRANSCRIPT", "t.txt", true, SIGINT},
    {"TranscriptStalledTerm", "ULVERIN_TRANSCRIPT", "t.ans", true, SIGTERM},
    {"RecordStalledInt", "ULVERIN_RECORD", "r.gif", true, SIGINT},
    {"RecordStalledTerm", "ULVERIN_RECORD", "r.gif", true, SIGTERM},
};

INSTANTIATE_TEST_SUITE_P(Cases, OutputHang, testing::ValuesIn(HANGS),
                         [](const testing::TestParamInfo<Hang>& i) { return i.param.name; });

// Every write to /dev/full fails with "no space left". The link gives the device a .txt name
// inside the folder, and it must still be a link afterwards, not replaced by a regular file. The
// run itself goes on: status 0 and a filled out.txt.
TEST(OutputDevice, FullDeviceIsToldAndEndsTheOutputOnly) {
    TempDir dir;
    testutil::write_file(dir.file("in.cap"), make_capture(200000, true));
    fs::create_symlink("/dev/full", dir.file("full.txt"));
    ErrFile err;
    Launch s;
    s.args = {"in.cap", "out.txt"};
    s.env = {"ULVERIN_TRANSCRIPT=full.txt"};
    s.cwd = dir.path();
    s.err = err.fd;
    Proc p(s);
    ASSERT_TRUE(p.wait_for(10s)) << p.late();
    EXPECT_EQ(p.exit_code(), 0) << p.how();
    EXPECT_NE(err.text().find("full.txt"), std::string::npos) << err.text();
    EXPECT_TRUE(fs::is_symlink(dir.file("full.txt")));
    EXPECT_GT(fs::file_size(dir.file("out.txt")), 0u);
}

}  // namespace
