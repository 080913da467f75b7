// The built seqfilter at the edges of the host: pipes and FIFOs, a full disk, closed
// standard descriptors, a reader that goes away, stops while the program waits, and DOS
// device names. Every run has a deadline: a run past it is stopped, then killed, so that a
// failing test never hangs the suite.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "seqfilter/host_proc.h"
#include "seqfilter/screen_helpers.h"
#include "support/testutil.h"

namespace {

using namespace hostproc;
using testutil::TempDir;

// These texts are matched byte for byte against captured standard output. UNABLE is followed by
// the output name exactly as it was passed, then a comma and a reason.
const std::string PROMPT = "\r\nNo Out File given\r\nView File? (Y/n)";
const std::string UNABLE = "\r\nUnable to write: ";

// Plain lines of text: the filter writes them unchanged.
std::string plain_lines(size_t size) {
    std::string s;
    for (int i = 0; s.size() < size; i++) s += "row " + std::to_string(i) + " of plain text\r\n";
    // The loop overshoots by up to one row, so the cut gives the exact size, usually in the middle
    // of a row.
    s.resize(size);
    return s;
}

// The text the filter writes for an input, from a run on a regular file.
std::string filtered(const TempDir& dir, const std::string& input) {
    // ref.cap and ref.txt live in the caller's folder for the length of the run and are removed
    // below, so they must not clash with the caller's names and do not show in a later entries().
    testutil::write_file(dir.file("ref.cap"), input);
    Launch s;
    s.args = {"ref.cap", "ref.txt"};
    s.cwd = dir.path();
    Proc p(s);
    // EXPECT, since a fatal ASSERT works only in a function that returns void. A late run is
    // reported here, and the caller still gets whatever text there is.
    EXPECT_TRUE(p.wait_for(10s)) << p.late();
    const std::string text = testutil::read_file(dir.file("ref.txt"));
    std::filesystem::remove(dir.file("ref.cap"));
    std::filesystem::remove(dir.file("ref.txt"));
    return text;
}

// An empty part counts as a prefix, so this alone does not show that anything was written.
bool is_prefix(const std::string& part, const std::string& whole) {
    return part.size() <= whole.size() && whole.compare(0, part.size(), part) == 0;
}

// Every entry under dir, relative to it.
std::set<std::string> entries(const std::string& dir) {
    // Names only: a file whose contents change but which stays in place does not alter the set.
    // The walk is recursive, so a file made in sub/ shows as well.
    std::set<std::string> names;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir))
        names.insert(std::filesystem::relative(e.path(), dir).string());
    return names;
}

// ---- pipe and FIFO input

TEST(HostEdgePipeInput, SlowWriterGivesTheWholeText) {
    TempDir dir;
    const std::string input = make_capture(2 << 20);
    const std::string want = filtered(dir, input);
    // An empty or short reference would make the comparison below say little, so the test stops
    // here first.
    ASSERT_GT(want.size(), 1u << 20);
    Pipe pipe;
    Launch s;
    s.args = {"/dev/stdin", "out.txt"};
    s.cwd = dir.path();
    s.in = pipe.r;
    Proc p(s);
    // The child has its own copy by now. With this one left open, a filter that quit early would
    // never break the pipe, and feed would run to its deadline instead of failing at once.
    pipe.close_r();
    // 2 MiB in pieces of 4096 is 512 pieces, each followed by a pause of 200 µs: about 0.1 s of
    // pauses, in which the filter can find the pipe empty though the input is not over.
    const bool fed = feed(pipe.w, input, 4096, 200us, Clock::now() + 10s);
    // The pipe is close-on-exec, so this is its last write end, and closing it is what gives the
    // filter its end of input. It has to come before the wait.
    pipe.close_w();
    ASSERT_TRUE(p.wait_for(5s)) << p.late();
    EXPECT_TRUE(fed) << "the filter stopped reading";
    EXPECT_EQ(p.exit_code(), 0) << p.how();
    const std::string out = testutil::read_file(dir.file("out.txt"));
    EXPECT_EQ(out.size(), want.size());
    // Compared inside EXPECT_TRUE, so that a failure does not print over a megabyte of text twice.
    EXPECT_TRUE(out == want) << "the text differs from the run on a regular file";
}

TEST(HostEdgePipeInput, FifoWithAPauseGivesBothParts) {
    TempDir dir;
    ASSERT_EQ(mkfifo(dir.file("in.fifo").c_str(), 0600), 0);
    Launch s;
    s.args = {"in.fifo", "out.txt"};
    s.cwd = dir.path();
    Proc p(s);
    const int fd = open_fifo_writer(dir.file("in.fifo"), p);
    ASSERT_GE(fd, 0) << "the filter did not open the FIFO";
    const auto deadline = Clock::now() + 5s;
    // Both parts are shorter than the piece size of 64, so each goes out whole. During the 300 ms
    // after the first, the FIFO is empty but still has a writer: the filter must wait, not take
    // that for the end.
    feed(fd, "hello ", 64, 300ms, deadline);
    feed(fd, "world\r\n", 64, 0us, deadline);
    ::close(fd);
    ASSERT_TRUE(p.wait_for(3s)) << p.late();
    EXPECT_EQ(p.exit_code(), 0) << p.how();
    EXPECT_EQ(testutil::read_file(dir.file("out.txt")), "hello world\r\n");
}

TEST(HostEdgePipeInput, CatOfWholeChunksEndsByItself) {
    // Exactly one and two chunks of 16384 bytes, so no short last chunk hints that the input is
    // over.
    for (size_t size : {16384u, 32768u}) {
        SCOPED_TRACE(size);
        TempDir dir;
        const std::string input = plain_lines(size);
        testutil::write_file(dir.file("x.cap"), input);
        Pipe pipe;
        Launch cat;
        cat.program = "cat";
        cat.args = {"x.cap"};
        cat.cwd = dir.path();
        cat.out = pipe.w;
        Launch sf;
        sf.args = {"/dev/stdin", "o"};
        sf.cwd = dir.path();
        sf.in = pipe.r;
        Proc writer(cat);
        Proc filter(sf);
        // Both children hold their own ends now. If the write end stayed open here, the filter
        // would see no end of input after cat exits, and its wait would run out.
        pipe.close_r();
        pipe.close_w();
        EXPECT_TRUE(writer.wait_for(3s)) << writer.late();
        ASSERT_TRUE(filter.wait_for(3s)) << filter.late();
        EXPECT_EQ(filter.exit_code(), 0) << filter.how();
        // Plain text passes unchanged, so the input itself is the reference.
        EXPECT_TRUE(testutil::read_file(dir.file("o")) == input);
    }
}

// ---- a full disk

class HostEdgeFullDisk : public SmallTmpfs {};

TEST_F(HostEdgeFullDisk, OutputIsAnExactPrefix) {
    const std::string input = make_capture(1 << 20);
    const std::string want = filtered(dir_, input);
    // Over 256 KiB of text is more than four times the 64 KiB tmpfs, so the disk must fill during
    // the run.
    ASSERT_GT(want.size(), 256u << 10);
    testutil::write_file(dir_.file("in.cap"), input);
    // Without a mount, /dev/full stands in: each write to it fails with ENOSPC, so the message can
    // still be checked, though not the bytes.
    const std::string target = mounted_ ? "small/out.txt" : "/dev/full";
    Launch s;
    s.args = {"in.cap", target};
    s.cwd = dir_.path();
    Proc p(s);
    ASSERT_TRUE(p.wait_for(5s)) << p.late();
    EXPECT_EQ(p.exit_code(), 0) << p.how();
    EXPECT_EQ(p.out(), UNABLE + target + ", Insufficient disk space");
    if (!mounted_) return;  // /dev/full keeps nothing to compare
    const std::string out = testutil::read_file(dir_.file("small/out.txt"));
    EXPECT_GT(out.size(), 0u);
    EXPECT_LT(out.size(), want.size());
    EXPECT_TRUE(is_prefix(out, want)) << "the output is not a prefix of the text";
}

TEST_F(HostEdgeFullDisk, SpaceThatComesBackLeavesNoHole) {
    if (!mounted_) GTEST_SKIP() << "no tmpfs could be mounted (not root)";
    // The disk is full before the output gets a byte.
    {
        const int fd = ::open((small_ + "/filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        const std::string block(4096, 'f');
        // A short write still counts as progress; the loop ends only when not one more byte fits.
        while (::write(fd, block.data(), block.size()) > 0) {
        }
        ::close(fd);
    }
    // Colours on every word: the text of a chunk fits the kernel's write-behind buffer.
    const std::string input =
        make_capture(96 << 10, true) + "\x1b[0m\r\nthe end of the capture\r\n";
    const std::string want = filtered(dir_, input);
    ASSERT_EQ(mkfifo(dir_.file("in.fifo").c_str(), 0600), 0);
    Launch s;
    s.args = {"in.fifo", "small/out.txt"};
    s.cwd = dir_.path();
    // The snapshot goes to the parent folder, outside the full tmpfs, so that lack of space there
    // cannot spoil it.
    s.env = {"ULVERIN_SNAPSHOT=" + dir_.file("screen.txt")};
    Proc p(s);
    const int fd = open_fifo_writer(dir_.file("in.fifo"), p);
    ASSERT_GE(fd, 0) << "the filter did not open the FIFO";
    const auto deadline = Clock::now() + 8s;
    // 48 KiB is three chunks of 16384 bytes. It also fits a pipe's usual 64 KiB, so feed can
    // return before the filter has read it all, hence the wait on the FIFO below.
    const size_t half = 48 << 10;
    feed(fd, input.substr(0, half), 4096, 0us, deadline);
    // The filter takes the first half (and meets the full disk on its second chunk), then
    // the space comes back.
    const auto taken = Clock::now() + 2s;
    // Starts at 1 so that an ioctl that fails at once leaves it non-zero and the check after the
    // loop fails, rather than passing on a count that was never read.
    int pending = 1;
    while (ioctl(fd, FIONREAD, &pending) == 0 && pending > 0 && Clock::now() < taken)
        std::this_thread::sleep_for(1ms);
    EXPECT_EQ(pending, 0) << "the filter did not take the first half";
    std::filesystem::remove(small_ + "/filler");
    // There is room again when this half arrives. If the filter went back to writing after it had
    // lost text, the file would hold a gap or later text too early, and the prefix check below
    // would fail.
    feed(fd, input.substr(half), 4096, 1ms, deadline);
    ::close(fd);
    ASSERT_TRUE(p.wait_for(3s)) << p.late();
    EXPECT_EQ(p.exit_code(), 0) << p.how();
    EXPECT_EQ(p.out(), UNABLE + "small/out.txt, Insufficient disk space");
    const std::string out = testutil::read_file(small_ + "/out.txt");
    // An empty file passes here, since the disk was full before the first byte.
    EXPECT_TRUE(is_prefix(out, want)) << out.size() << " bytes, not a prefix of the text";
    // The whole input was shown.
    EXPECT_NE(testutil::read_file(dir_.file("screen.txt")).find("the end of the capture"),
              std::string::npos);
}

// ---- closed standard descriptors

TEST(HostEdgeClosedDescriptors, InputIsNeverWrittenOver) {
    // An open takes the lowest free descriptor. With 0 and 2 in use and 1 closed, the next file
    // opened gets 1, and a bell sent to standard output would land in that file, which may be
    // in.cap.
    struct Case {
        const char* name;
        int in, out, err;
        bool with_output;
    };
    const Case cases[] = {
        {"stdout closed", DEVNULL, CLOSED, DEVNULL, false},
        {"all three closed", CLOSED, CLOSED, CLOSED, false},
        {"stdout closed, an output file", DEVNULL, CLOSED, DEVNULL, true},
        {"all three closed, an output file", CLOSED, CLOSED, CLOSED, true},
    };
    // Bells go to standard output as the screen shows them.
    const std::string input = make_capture(40000, false, true);
    // Without a bell in the input, nothing would be sent to the closed descriptor and the test
    // would prove nothing.
    ASSERT_NE(input.find('\a'), std::string::npos);
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        TempDir dir;
        const std::string want = filtered(dir, input);
        testutil::write_file(dir.file("in.cap"), input);
        Launch s;
        s.args = {"in.cap"};
        if (k.with_output) s.args.push_back("out.txt");
        s.cwd = dir.path();
        s.in = k.in;
        s.out = k.out;
        s.err = k.err;
        Proc p(s);
        ASSERT_TRUE(p.wait_for(3s)) << p.late();
        EXPECT_EQ(p.exit_code(), 0) << p.how();
        EXPECT_TRUE(testutil::read_file(dir.file("in.cap")) == input) << "in.cap was changed";
        if (k.with_output) {
            EXPECT_TRUE(testutil::read_file(dir.file("out.txt")) == want) << "out.txt differs";
        }
    }
}

// ---- a reader that exits early

TEST(HostEdgeEarlyReader, HeadOfStdoutEndsTheRun) {
    TempDir dir;
    const std::string input = make_capture(1 << 20);
    const std::string want = filtered(dir, input);
    testutil::write_file(dir.file("art.ans"), input);
    Pipe pipe;
    Launch head;
    head.program = "head";
    head.args = {"-c", "10"};
    head.in = pipe.r;
    Launch sf;
    sf.args = {"art.ans", "/dev/stdout"};
    sf.cwd = dir.path();
    sf.out = pipe.w;
    Proc reader(head);
    Proc filter(sf);
    // Once head exits, its copy must have been the last read end. With this one open, the filter
    // would fill the pipe and block instead of getting a write error.
    pipe.close_r();
    pipe.close_w();
    EXPECT_TRUE(reader.wait_for(3s)) << reader.late();
    EXPECT_EQ(reader.out(), want.substr(0, 10));
    ASSERT_TRUE(filter.wait_for(2s)) << filter.late();
    // Proc restores the default SIGPIPE action in the child, so exit 0 means the filter handled
    // the broken pipe itself; death by the signal would give -1.
    EXPECT_EQ(filter.exit_code(), 0) << filter.how();
}

// ---- waits that only a stop ends

enum class Wait { FifoOutputNoReader, FifoInputNoWriter, FifoInputStalledWriter };

struct StopCase {
    Wait wait;
    int sig;
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// StopCase.
void PrintTo(const StopCase& k, std::ostream* os) {
    // Indexed by the value of Wait: this table and the one in stop_case_name must keep the order
    // of the enum.
    static const char* const WAITS[] = {"a FIFO output with no reader",
                                        "a FIFO input with no writer",
                                        "a FIFO input whose writer stalls"};
    *os << WAITS[int(k.wait)] << ", SIG" << sigabbrev_np(k.sig);
}

class HostEdgeStop : public testing::TestWithParam<StopCase> {};

TEST_P(HostEdgeStop, EndsWithinASecond) {
    const StopCase k = GetParam();
    TempDir dir;
    const std::string input = make_capture(20000);
    ASSERT_EQ(mkfifo(dir.file("p").c_str(), 0600), 0);
    testutil::write_file(dir.file("art.ans"), input);
    // Both stay empty unless the writer stalls. With no writer, the prefix check at the end
    // therefore demands an empty output, and the size check holds trivially.
    std::string want, first_chunk;
    if (k.wait == Wait::FifoInputStalledWriter) {
        want = filtered(dir, input);
        // 20000 bytes are one chunk of 16384 and 3616 more. The filter is stopped while it waits
        // for the rest of the second chunk, so only the text of the first is sure to be written.
        first_chunk = filtered(dir, input.substr(0, 16384));
    }
    Launch s;
    s.cwd = dir.path();
    s.args = k.wait == Wait::FifoOutputNoReader ? std::vector<std::string>{"art.ans", "p"}
                                                : std::vector<std::string>{"p", "out.txt"};
    Proc p(s);
    int writer = -1;
    if (k.wait == Wait::FifoInputStalledWriter) {
        // More than a chunk, then the writer neither writes nor closes.
        writer = open_fifo_writer(dir.file("p"), p);
        ASSERT_GE(writer, 0) << "the filter did not open the FIFO";
        feed(writer, input, 4096, 0us, Clock::now() + 3s);
    }
    // A signal sent before the handlers are in place would kill the filter by default action, and
    // exit_code() would be -1.
    p.settle();
    ASSERT_TRUE(p.running()) << "it did not wait: " << p.how();
    p.send(k.sig);
    // The result is kept so that the writer can be closed before an ASSERT returns. Closing it
    // before the wait would give the filter its end of input, and the run could end without the
    // signal.
    const bool ended = p.wait_for(1s);
    if (writer >= 0) ::close(writer);
    ASSERT_TRUE(ended) << "after " << strsignal(k.sig) << ": " << p.late();
    EXPECT_EQ(p.exit_code(), 0) << p.how();
    // The output was the FIFO, so there is no out.txt to look at.
    if (k.wait == Wait::FifoOutputNoReader) return;
    EXPECT_EQ(p.out(), "");
    const std::string out = testutil::read_file(dir.file("out.txt"));
    EXPECT_TRUE(is_prefix(out, want)) << "the output is not a prefix of the text";
    EXPECT_GE(out.size(), first_chunk.size()) << "the first chunk was not written";
}

std::string stop_case_name(const testing::TestParamInfo<StopCase>& info) {
    static const char* const WAITS[] = {"FifoOutputNoReader", "FifoInputNoWriter",
                                        "FifoInputStalledWriter"};
    // Whatever is not SIGINT is named Term; a third signal would give two cases the same name,
    // which GoogleTest rejects.
    return std::string(WAITS[int(info.param.wait)]) + (info.param.sig == SIGINT ? "Int" : "Term");
}

// Each wait is paired with both signals. A new Wait needs its rows here and an entry in both WAITS
// tables.
INSTANTIATE_TEST_SUITE_P(Waits, HostEdgeStop,
                         testing::Values(StopCase{Wait::FifoOutputNoReader, SIGINT},
                                         StopCase{Wait::FifoOutputNoReader, SIGTERM},
                                         StopCase{Wait::FifoInputNoWriter, SIGINT},
                                         StopCase{Wait::FifoInputNoWriter, SIGTERM},
                                         StopCase{Wait::FifoInputStalledWriter, SIGINT},
                                         StopCase{Wait::FifoInputStalledWriter, SIGTERM}),
                         stop_case_name);

// ---- DOS device names

TEST(HostEdgeDeviceNames, NulTakesEverythingAndMakesNoFile) {
    const std::string input = make_capture(40000);
    // The names vary in case, extension, folder and separator. On Linux a backslash is an ordinary
    // character, so an unrecognised last name would show up as a file in the top folder.
    for (const char* name : {"NUL", "nul", "nul.txt", "NUL.CAP", "sub/Nul.Cap", "sub\\nUl"}) {
        SCOPED_TRACE(name);
        TempDir dir;
        testutil::write_file(dir.file("x.cap"), input);
        // The folder has to exist: otherwise a name under sub/ could fail to open and leave no
        // file for the wrong reason.
        std::filesystem::create_directory(dir.file("sub"));
        const auto before = entries(dir.path());
        Launch s;
        s.args = {"x.cap", name};
        s.cwd = dir.path();
        Proc p(s);
        ASSERT_TRUE(p.wait_for(3s)) << p.late();
        EXPECT_EQ(p.exit_code(), 0) << p.how();
        EXPECT_EQ(p.out(), "");  // an output that takes everything: no prompt
        EXPECT_EQ(entries(dir.path()), before);
    }
}

TEST(HostEdgeDeviceNames, ConShowsTheTextOnTheScreen) {
    TempDir dir;
    const std::string input = "\x1b[1;32mZebra crossing\r\nAB\r\n";
    testutil::write_file(dir.file("x.cap"), input);
    const auto before = entries(dir.path());
    Launch s;
    s.args = {"x.cap", "CON"};
    s.cwd = dir.path();
    s.env = {"ULVERIN_SNAPSHOT=" + dir.file("screen.bin")};
    Proc p(s);
    ASSERT_TRUE(p.wait_for(3s)) << p.late();
    EXPECT_EQ(p.exit_code(), 0) << p.how();
    const std::string screen = testutil::read_file(dir.file("screen.bin"));
    // Removed before the listing, since the snapshot is a file the test itself asked for.
    std::filesystem::remove(dir.file("screen.bin"));
    EXPECT_EQ(entries(dir.path()), before);
    // The text written to CON lands at the BIOS cursor, on top of and after what the filter
    // drew: more characters than the filter's drawing alone.
    const std::string drawn = sftest::model_screen(input);
    ASSERT_EQ(screen.size(), drawn.size());
    // A cell is two bytes, character then attribute, so the step of 2 looks at characters only.
    // The input's text has 13 + 2 = 15 that are neither a space nor zero.
    auto shown = [](const std::string& cells) {
        size_t n = 0;
        for (size_t i = 0; i < cells.size(); i += 2) n += cells[i] != ' ' && cells[i] != 0;
        return n;
    };
    // Only more, not twice as many: the second copy may cover part of the first.
    EXPECT_GT(shown(screen), shown(drawn));
}

TEST(HostEdgeDeviceNames, AbsentHardwareMakesNoFile) {
    const std::string input = "a line of text\r\n";
    for (const char* name : {"PRN", "COM1", "com4.log", "LPT1", "lpt3.txt", "AUX", "sub/Prn.Cap"}) {
        SCOPED_TRACE(name);
        TempDir dir;
        testutil::write_file(dir.file("x.cap"), input);
        std::filesystem::create_directory(dir.file("sub"));
        const auto before = entries(dir.path());
        Launch s;
        s.args = {"x.cap", name};
        s.cwd = dir.path();
        Proc p(s);
        ASSERT_TRUE(p.wait_for(3s)) << p.late();
        EXPECT_EQ(p.exit_code(), 0) << p.how();
        const std::string out = p.out();
        // Either answer will do, the prompt or a write error with whatever reason, as long as the
        // listing below shows no new file.
        EXPECT_TRUE(out.find(PROMPT) != std::string::npos ||
                    out.find(UNABLE + name + ", ") != std::string::npos)
            << testing::PrintToString(out);
        EXPECT_EQ(entries(dir.path()), before);
    }
}

}  // namespace
