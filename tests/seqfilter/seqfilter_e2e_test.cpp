// The built seqfilter on real files: the output file byte for byte, standard output, and the
// final screen through the raw snapshot.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "lib/dos/dos.h"
#include "pc/dos.h"
#include "seqfilter/screen_helpers.h"
#include "support/testutil.h"

using namespace sftest;
using testutil::TempDir;

namespace {

// The explicit length makes the string take exactly BANNER_LEN characters, wherever the text's
// terminator lies.
const std::string BANNER(BANNER_TEXT, BANNER_LEN);
const std::string PROMPT = "\r\nNo Out File given\r\nView File? (Y/n)";

// One finished run: what the process returned, and the cells it left in its snapshot. Inside the
// struct ch, attr and text hide the sftest helpers of the same names, which read this test
// process's own virtual PC and not the child's screen.
struct SfRun {
    testutil::RunResult r;
    std::string screen;  // raw cells, 25 x 80 x 2
    // Two bytes a cell, character first: row 1, column 38 is byte (80 + 38) * 2 = 236, and its
    // attribute is byte 237. at() throws on a short or missing snapshot, so the test fails instead
    // of reading past the end.
    char ch(int row, int col) const { return screen.at(size_t(row * 80 + col) * 2); }
    u8 attr(int row, int col) const { return u8(screen.at(size_t(row * 80 + col) * 2 + 1)); }
    std::string text(int row, int col, int n) const {
        std::string s;
        for (int i = 0; i < n; i++) s.push_back(ch(row, col + i));
        return s;
    }
};

// The options come by value, so a caller can set standard input or a time limit, and the folder
// and snapshot setting are added to a copy.
SfRun run_sf(const TempDir& dir, const std::vector<std::string>& args,
             testutil::RunOptions o = {}) {
    o.cwd = dir.path();
    o.env.push_back("ULVERIN_SNAPSHOT=" + dir.file("screen.bin"));
    SfRun run;
    run.r = testutil::run(testutil::bin("seqfilter"), args, o);
    run.screen = testutil::read_file(dir.file("screen.bin"));
    return run;
}

// Runs the filter on an input with an output file; checks the exit code and silence.
SfRun filter(const TempDir& dir, const std::string& input, std::string* output) {
    testutil::write_file(dir.file("in.cap"), input);
    SfRun run = run_sf(dir, {"in.cap", "out.txt"});
    EXPECT_EQ(run.r.exit_code, 0);
    // Standard output must stay silent here, so inputs that print something, such as a bell,
    // cannot go through this helper.
    EXPECT_EQ(run.r.out, "");
    EXPECT_TRUE(testutil::file_exists(dir.file("out.txt")));
    *output = testutil::read_file(dir.file("out.txt"));
    return run;
}

TEST(SeqfilterRun, TypicalStretch) {
    TempDir dir;
    std::string out;
    const std::string input = "\x1b[1;33mHi\r\n\x19-\x05";
    // The repeat command 19h takes a character and a count: five dashes are drawn, yet none of
    // them reaches the output file.
    SfRun run = filter(dir, input, &out);
    EXPECT_EQ(out, "Hi\r\n");
    ASSERT_EQ(run.screen.size(), 4000u);
    // The marker fills columns 0 to 37 of row 1 and leaves the cursor behind it, so the first text
    // of any input lands at column 38.
    EXPECT_EQ(run.text(1, 0, 40), std::string(TOPLINE_TEXT) + "Hi");
    EXPECT_EQ(run.attr(1, 0), 0x07);
    // ANSI colour 33 is colour 6 on the PC and bold adds 8, which gives 0Eh.
    EXPECT_EQ(run.attr(1, 38), 0x0E);
    EXPECT_EQ(run.attr(1, 39), 0x0E);
    // A count of 5 fills columns 0 to 4; the blank in the sixth place shows that the repeat
    // stopped there.
    EXPECT_EQ(run.text(2, 0, 6), "----- ");
    EXPECT_EQ(run.attr(2, 4), 0x0E);
    // model_screen draws the same input in this process on a fresh machine, so the built program
    // and the linked filter must agree on every cell.
    EXPECT_EQ(run.screen, model_screen(input));
}

struct Case {
    const char* name;
    std::string in;
    std::string out;
};

// Builds a string from byte values. A literal would end at its first zero byte when turned into a
// string, and a hex escape would swallow a hex digit that follows it; B({'a', 0, 'b', 0, 0}) keeps
// all five bytes.
std::string B(std::initializer_list<int> list) {
    std::string s;
    for (int b : list) s.push_back(char(b));
    return s;
}

// Each case gives the exact output file; the screen is checked against the model only. What
// survives shows where a code ended: after 16h 01h the next byte is an operand, even ESC, so the
// "[1m" behind it is plain text. An unknown final lets through all that follows "ESC [".
TEST(SeqfilterRun, EdgeCases) {
    const Case cases[] = {
        {"empty input", "", ""},
        {"zero bytes are dropped", B({'a', 0, 'b', 0, 0}), "ab"},
        {"plain text and controls", "line one\r\n\tTAB\bX\r\n", "line one\r\n\tTAB\bX\r\n"},
        {"clear and home", "junk\x1b[2J\x1b[5;10Hhere", "junkhere"},
        {"unknown finals pass", "\x1b[?25h\x1b[=7h", "?25h=7h"},
        {"bracket outside a sequence", "a[1m", "a[1m"},
        {"sequence open at the end", "text\x1b[1;3", "text"},
        {"fifth parameter", "\x1b[0;1;33;4;5mA\x1b[0;1;33;44;5mB", "AB"},
        {"cursor report", "\x1b[6n\x1b[5nok", "ok"},
        {"form feed of the AVATAR stage",
         "before\x0c"
         "after",
         "beforeafter"},
        {"repeat", B({0x19, '-', 40}) + "|", "|"},
        {"pattern", B({0x16, 0x19, 3, 'A', 'B', 'C', 2}) + "!", "!"},
        {"empty pattern", B({0x16, 0x19, 0, 3}) + "rest", "rest"},
        {"operand swallows ESC", B({0x16, 0x01, 0x1B}) + "[1mX", "[1mX"},
        {"unknown command", B({0x16, 0x0B}) + "k", "k"},
        {"goto and clear area", B({0x16, 0x08, 5, 10}) + "x" + B({0x16, 0x0C, 0x1E, 3, 20}) + "y",
         "xy"},
        {"scroll area", "1\r\n2\r\n3\r\n4\r\n" + B({0x16, 0x0A, 2, 2, 5, 3, 20}),
         "1\r\n2\r\n3\r\n4\r\n"},
        {"AVATAR inside ANSI", "\x1b[3" + B({0x19, 'z', 2}) + "A", "A"},
        {"command cut off", "end" + B({0x16, 0x0C, 0x1F}), "end"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        // A new folder for each case, so that no output file of an earlier case can stand in for a
        // missing one.
        TempDir dir;
        std::string out;
        SfRun run = filter(dir, k.in, &out);
        EXPECT_EQ(out, k.out);
        EXPECT_EQ(run.screen, model_screen(k.in));
    }
}

TEST(SeqfilterRun, ExactlyOneChunk) {
    TempDir dir;
    std::string input;
    for (int i = 0; input.size() < 16384; i++) input += "row " + std::to_string(i) + "\r\n";
    // The loop overshoots, so the text is cut to the exact size, perhaps in the middle of a row.
    // The input then ends just where a chunk does.
    input.resize(16384);
    std::string out;
    SfRun run = filter(dir, input, &out);
    EXPECT_EQ(out, input);
    EXPECT_EQ(run.screen, model_screen(input));
}

TEST(SeqfilterRun, SequenceAndCommandAcrossTheChunkBoundary) {
    // Each cut point puts the boundary at another byte of the sequences and commands.
    const std::string seqs = "\x1b[1;33;44m" + B({0x16, 0x19, 3, 'A', 'B', 'C', 2}) +
                             B({0x19, '*', 4}) + B({0x16, 0x08, 5, 10}) +
                             B({0x16, 0x0A, 1, 3, 0, 5, 79}) + "\x1b[2;3HZ";
    // All 38 bytes of the sequences but the last are consumed, so the Z is the only one that
    // reaches the file.
    const std::string filtered = "Z";
    // The head is k bytes short of a chunk, so the first k bytes of the sequences end the first
    // chunk and the rest open the second. With k = 1 only the ESC comes before the boundary; with
    // k = 37 only the Z comes after it.
    for (size_t k = 1; k < seqs.size(); k++) {
        SCOPED_TRACE(k);
        std::string head(16384 - k, 'x');
        for (size_t i = 79; i < head.size(); i += 81) head[i] = '\n';
        const std::string input = head + seqs + "tail";
        TempDir dir;
        std::string out;
        SfRun run = filter(dir, input, &out);
        EXPECT_EQ(out, head + filtered + "tail");
        EXPECT_EQ(run.screen, model_screen(input));
        // The cursor position 2;3 counts from one within the window, whose first row is screen row
        // 1: that makes screen row 2, column 2.
        EXPECT_EQ(run.ch(2, 2), 'Z');
        // Background 44 is blue, 1 on the PC, and bold 33 is 0Eh: together 1Eh. A colour sequence
        // broken by the boundary would show here.
        EXPECT_EQ(run.attr(2, 2), 0x1E);
    }
}

TEST(SeqfilterRun, RealCaptures) {
    const std::string corpus = testutil::corpus_dir();
    if (corpus.empty()) GTEST_SKIP() << "no corpus (ULV_CORPUS names one)";
    int seen = 0;
    for (const char* sub : {"ans", "avt", "cap"}) {
        std::error_code ec;
        // With the error code given, a missing subfolder yields an empty range instead of an
        // exception, so a corpus may hold just some of the three.
        for (const auto& e : std::filesystem::directory_iterator(corpus + "/" + sub, ec)) {
            SCOPED_TRACE(e.path().string());
            const std::string input = testutil::read_file(e.path());
            if (input.find('\a') != std::string::npos) continue;  // a bell goes to stdout
            TempDir dir;
            std::string out;
            SfRun run = filter(dir, input, &out);
            EXPECT_EQ(run.screen, model_screen(input));
            // Everything written is input in order, less what the stages consumed.
            size_t j = 0;
            // Matches each output byte to the earliest input byte not yet used, which leaves the
            // most input for the rest. For input "a", ESC, "[1mb" and output "ab", j takes 0,
            // skips to 5 and ends at 6. A byte that was added or moved runs j to the end and
            // fails.
            for (char c : out) {
                while (j < input.size() && input[j] != c) j++;
                ASSERT_LT(j, input.size());
                j++;
            }
            EXPECT_EQ(out.find('\x1b'), std::string::npos);
            seen++;
        }
    }
    // Files skipped for their bell do not count, so a corpus of nothing else is reported as
    // skipped, not passed.
    if (!seen) GTEST_SKIP() << "corpus empty";
}

// ---- usage and failures: standard output exactly

TEST(SeqfilterUsage, InputThatCannotBeOpened) {
    TempDir dir;
    struct Fail {
        std::vector<std::string> args;
        std::string out;
    };
    // The second case names no output: the failure to open the input must come first, before any
    // question about viewing.
    const Fail cases[] = {
        {{"missing.cap", "out.txt"}, BANNER + "File Not Found missing.cap"},
        {{"missing.cap"}, BANNER + "File Not Found missing.cap"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.out);
        SfRun run = run_sf(dir, k.args);
        EXPECT_EQ(run.r.exit_code, 0);
        EXPECT_EQ(run.r.out, k.out);
        EXPECT_FALSE(testutil::file_exists(dir.file("out.txt")));
        // The screen is not touched: no window, no marker.
        ASSERT_EQ(run.screen.size(), 4000u);
        EXPECT_NE(run.text(1, 0, 12), "[ Top Line ]");
    }
}

TEST(SeqfilterUsage, NoParameterAtAll) {
    TempDir dir;
    SfRun run = run_sf(dir, {});
    EXPECT_EQ(run.r.exit_code, 0);
    // At least two characters must follow the banner, so that the last one, the separator, has
    // some error text before it.
    ASSERT_GT(run.r.out.size(), BANNER.size() + 1);
    EXPECT_EQ(run.r.out.substr(0, BANNER.size()), BANNER);
    EXPECT_EQ(run.r.out.back(), ' ');  // the separator, and no name after it
    EXPECT_EQ(run.r.out.find("View File?"), std::string::npos);
}

TEST(SeqfilterUsage, OutputThatCannotBeCreatedAsks) {
    TempDir dir;
    // Five letters, as many as the blanks expected after the marker below: had the file been
    // viewed, they would stand there.
    const std::string input = "HELLO";
    testutil::write_file(dir.file("in.cap"), input);
    testutil::write_file(dir.file("ro.txt"), "keep");
    chmod(dir.file("ro.txt").c_str(), 0444);
    std::filesystem::create_directory(dir.file("sub"));
    // A hard link is a second name for the same file, and no comparison of paths can tell; the
    // symbolic link reaches it by name.
    link(dir.file("in.cap").c_str(), dir.file("hard.cap").c_str());
    symlink("in.cap", dir.file("soft.cap").c_str());
    const std::vector<std::string> outputs = {
        "nodir/out.txt",
        "ro.txt",
        // The input itself, whatever the spelling: it must not be truncated.
        "in.cap",
        "./in.cap",
        "IN.CAP",
        "sub/../in.cap",
        dir.file("in.cap"),
        "hard.cap",
        "soft.cap",
    };
    // The cases share one folder, so the input is read back after each name, and the trace shows
    // which one damaged it.
    for (const auto& name : outputs) {
        SCOPED_TRACE(name);
        SfRun run = run_sf(dir, {"in.cap", name});
        EXPECT_EQ(run.r.exit_code, 0);
        EXPECT_EQ(run.r.out, BANNER + PROMPT);
        EXPECT_EQ(testutil::read_file(dir.file("in.cap")), input);
        // The window and its marker are drawn before the question; nothing after it.
        EXPECT_EQ(run.text(1, 0, 43), std::string(TOPLINE_TEXT) + "     ");
    }
    EXPECT_EQ(testutil::read_file(dir.file("ro.txt")), "keep");
    EXPECT_FALSE(testutil::file_exists(dir.file("nodir")));
}

TEST(SeqfilterUsage, PromptAnsweredByEachKindOfKey) {
    struct Key {
        std::string keys;  // standard input; empty: /dev/null, input ended
        bool views;
    };
    // The first byte decides: "yes" views and "q" with Enter does not. Enter alone, as CR or LF,
    // takes the default Y, while the end of the input means no. The zero byte needs the counted
    // constructor, since a literal would give an empty string, which is the last case.
    const Key cases[] = {
        {"y", true},     {"Y", true},     {"\r", true},   {"\n", true},
        {"yes\n", true}, {"n", false},    {"N", false},   {"x", false},
        {" ", false},    {"\x1b", false}, {"q\n", false}, {std::string(1, '\0'), false},
        {"", false},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::PrintToString(k.keys));
        TempDir dir;
        testutil::write_file(dir.file("in.cap"), "HELLO\x1b[1;31m!");
        testutil::RunOptions o;
        o.stdin_data = k.keys;
        o.timeout_seconds = 20;
        // The run adds screen.bin beside in.cap, which makes the two entries counted at the end.
        SfRun run = run_sf(dir, {"in.cap"}, o);
        EXPECT_EQ(run.r.exit_code, 0);
        EXPECT_EQ(run.r.out, BANNER + PROMPT);
        const std::string shown = run.text(1, 38, 6);
        if (k.views) {
            EXPECT_EQ(shown, "HELLO!");
            // The sixth character, at column 43, follows the colour change: red is 4 on the PC and
            // bold adds 8, so 0Ch.
            EXPECT_EQ(run.attr(1, 43), 0x0C);
        } else {
            EXPECT_EQ(shown, "      ");
        }
        // View only: nothing is written anywhere.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                                std::filesystem::directory_iterator()),
                  2);
    }
}

// Every write of data to /dev/full fails for lack of space, so the moment of the first real write
// decides when the filter learns of it.
TEST(SeqfilterUsage, FailedWriteIsReportedOnce) {
    if (!testutil::file_exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    // A long text fails while it is filtered (the kernel's buffer fills), a short one only
    // when the held bytes are flushed at the end. Either way the user is told once and the
    // screen is drawn to the end.
    const std::string head = "\r\nUnable to write: /dev/full, ";
    struct Fail {
        const char* name;
        int lines;
        const char* reason;  // 0: any DOS error text
    };
    const Fail cases[] = {
        // Each line leaves at least 8 bytes: more than the buffer holds.
        {"fails while filtering", int(pc::dos::WriteBuffer::SIZE / 8), "Insufficient disk space"},
        {"fails at the end", 20, nullptr},
        {"nothing to write", 0, nullptr},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        TempDir dir;
        std::string input;
        for (int i = 0; i < k.lines; i++)
            input += "\x1b[1;3" + std::to_string(i % 8) + "mline " + std::to_string(i) + "\r\n";
        testutil::write_file(dir.file("in.cap"), input);
        SfRun run = run_sf(dir, {"in.cap", "/dev/full"});
        EXPECT_EQ(run.r.exit_code, 0);
        EXPECT_EQ(run.screen, model_screen(input));
        if (k.lines == 0) {
            EXPECT_EQ(run.r.out, "");
            continue;
        }
        // This must stop the test on a mismatch: the substr after it throws when the output is
        // shorter than the head.
        ASSERT_EQ(run.r.out.substr(0, head.size()), head);
        // All that follows the head is compared with a single error text, so a second report would
        // fail the check.
        const std::string reason = run.r.out.substr(head.size());
        if (k.reason)
            EXPECT_EQ(reason, k.reason);
        else
            EXPECT_NE(std::find(std::begin(DOSERR_TABLE), std::end(DOSERR_TABLE), reason),
                      std::end(DOSERR_TABLE))
                << reason;
    }
}

// ---- a stop half-way

pid_t spawn(const TempDir& dir, const std::vector<std::string>& args) {
    // The child must never return into the test runner. It leaves by execv or by _exit, which
    // skips the exit handlers and stream buffers copied from the parent; its code 127 then fails
    // the caller's check for 0. The caller has to wait for the pid.
    pid_t pid = fork();
    if (pid == 0) {
        if (chdir(dir.path().c_str()) != 0) _exit(127);
        int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        dup2(null, 2);
        // Set after the fork, so the test's own environment stays as it was.
        setenv("ULVERIN_DISPLAY", "none", 1);
        const std::string prog = testutil::bin("seqfilter");
        std::vector<char*> argv{const_cast<char*>(prog.c_str())};
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(prog.c_str(), argv.data());
        _exit(127);
    }
    return pid;
}

TEST(SeqfilterStop, SignalHalfWayKeepsAnExactPrefix) {
    // One block: text, colours, a repeat and a whole-window scroll, which makes it slow to
    // draw; it leaves both interpreters idle, so the full output is the block's times N.
    const std::string block = "\x1b[1;32mline of the capture\x1b[0m" + B({0x19, '=', 30}) + "\r\n" +
                              B({0x16, 0x0A, 24, 1, 0, 24, 79});
    // feed does not reset anything itself, so the machine and the filter have to be set up first.
    open_view();
    const std::string piece = feed(block);
    ASSERT_EQ(piece, "line of the capture\r\n");
    // A block is 42 bytes and leaves 21, so the input is 16.8 million bytes and the full output
    // 8.4 million: enough for the run to be still going when the signal comes.
    const size_t blocks = 400000;

    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        SCOPED_TRACE(strsignal(sig));
        TempDir dir;
        {
            // The inner scope frees this large string before the program is started.
            std::string input;
            input.reserve(block.size() * blocks);
            for (size_t i = 0; i < blocks; i++) input += block;
            testutil::write_file(dir.file("big.cap"), input);
        }
        pid_t pid = spawn(dir, {"big.cap", "out.txt"});
        ASSERT_GT(pid, 0);
        // Wait until output has reached the file, then stop the run.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        struct stat st {};
        // Until the program creates the file, stat fails and the loop goes on. If the deadline
        // passes with nothing written, the signal is still sent and the check for a non-empty
        // output fails.
        while (std::chrono::steady_clock::now() < deadline) {
            if (stat(dir.file("out.txt").c_str(), &st) == 0 && st.st_size > 0) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        kill(pid, sig);
        int status = 0;
        waitpid(pid, &status, 0);
        // A signal left to its default action would kill the process and fail here: the program
        // has to catch it and exit by itself.
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
        const std::string out = testutil::read_file(dir.file("out.txt"));
        EXPECT_GT(out.size(), 0u);
        EXPECT_LT(out.size(), piece.size() * blocks) << "the run ended before the stop";
        // Compares one block's output at a time; the last part may be short. An output of 50 bytes
        // is checked as 21, 21 and 8, so a stop in the middle of a line is still an exact prefix.
        for (size_t i = 0; i < out.size(); i += piece.size()) {
            const size_t n = std::min(piece.size(), out.size() - i);
            ASSERT_EQ(out.compare(i, n, piece, 0, n), 0) << "at " << i;
        }
    }
}

}  // namespace
