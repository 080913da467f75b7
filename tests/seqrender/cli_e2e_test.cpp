// The seqrender binary on its command line: what does not depend on how a file is drawn
// (usage errors, --help, --version, inputs that cannot be read, a pack's names that climb
// out, the progress line on a terminal), and its man page against its messages.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <regex>
#include <sstream>

#include "seqrender/cli.h"
#include "support/manpage.h"
#include "support/testutil.h"
#include "support/tmux.h"
#include "tests/seqrender/pack.h"

namespace {

namespace fs = std::filesystem;
using testutil::bin;
using testutil::run;

// Relative arguments such as "out" land inside the temporary folder, and the messages show names
// as they were typed, without the folder's changing path.
testutil::RunOptions in(const testutil::TempDir& dir) {
    testutil::RunOptions o;
    o.cwd = dir.path();
    return o;
}

// The last line of each usage error. The man page test looks for this text too, so new wording has
// to go into the page as well.
const char HINT[] = "Try 'seqrender --help' for more information.\n";

TEST(SeqrenderE2E, UsageErrorsExit2WithAHint) {
    // Each pair holds the arguments and the text expected between "seqrender: " and the hint. The
    // empty list is a run with no arguments at all.
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{}, "no file, folder or pack named"},
        {{"--nope", "x"}, "unknown option '--nope'"},
        {{"-f", "bmp", "x"},
         "option '-f' takes a comma-separated list of png, html, txt, ans, gif and json, not "
         "'bmp'"},
        {{"-j", "-1", "x"}, "option '-j' takes a number from 1 to 1024, not '-1'"},
        {{"-o", "-", "-f", "png", "x"},
         "-o - writes one text format (-f html, txt, ans or json) to standard output"},
        {{"x", "--dots"}, "option '--dots' needs a value"},
    };
    for (const auto& [args, why] : cases) {
        // A new folder for each case, so the emptiness check at the end speaks for that case
        // alone.
        testutil::TempDir dir;
        const auto r = run(bin("seqrender"), args, in(dir));
        EXPECT_EQ(r.exit_code, 2) << why;
        // The whole of standard error is compared: for --nope it is "seqrender: unknown option
        // '--nope'", a newline and the hint. One more line of any kind fails the case.
        EXPECT_EQ(r.err, "seqrender: " + why + "\n" + HINT);
        EXPECT_EQ(r.out, "");
        // Nothing written.
        EXPECT_TRUE(fs::is_empty(dir.path())) << why;
    }
}

TEST(SeqrenderE2E, HelpOnOneScreenAndVersion) {
    const auto h = run(bin("seqrender"), {"--help"});
    EXPECT_EQ(h.exit_code, 0);
    // The test calls the same help_text() and asks for an exact match, so the binary may print
    // nothing before or after it.
    EXPECT_EQ(h.out, sr::help_text());
    EXPECT_EQ(h.err, "");
    std::istringstream in(h.out);
    std::string line;
    int lines = 0;
    while (std::getline(in, line)) {
        lines++;
        // getline drops the newline, so the 80 counts the text alone. It counts bytes: a character
        // of several bytes in UTF-8 weighs more than the one column it fills.
        EXPECT_LE(line.size(), 80u) << line;
    }
    EXPECT_LE(lines, 24);
    EXPECT_NE(h.out.find("Usage: seqrender [OPTION]... FILE|FOLDER|PACK|-..."), std::string::npos);

    const auto v = run(bin("seqrender"), {"--version"});
    EXPECT_EQ(v.exit_code, 0);
    // regex_match has to cover the whole output, so this also rules out a second line or anything
    // after the third number.
    EXPECT_TRUE(std::regex_match(v.out, std::regex("seqrender [0-9]+\\.[0-9]+\\.[0-9]+\n")))
        << v.out;
}

TEST(SeqrenderE2E, MissingAndUnreadableInputsAreNamedExit1) {
    testutil::TempDir dir;
    // With -q there is no closing notice, so the message about the file is all of standard error
    // and can be compared whole.
    auto r = run(bin("seqrender"), {"-q", "-o", "out", "nosuch.ans"}, in(dir));
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err, "seqrender: nosuch.ans: No such file or directory\n");
    EXPECT_EQ(r.out, "");

    // A socket, a dangling link and a FIFO in a folder; a sparse file of 1 GiB.
    fs::create_directories(dir.file("art"));
    // Nobody opens this FIFO for writing, so a plain blocking open for reading would hang the run.
    // The walk has to tell its type first.
    ASSERT_EQ(mkfifo(dir.file("art/fifo").c_str(), 0600), 0);
    fs::create_symlink("gone.ans", dir.file("art/dangling.ans"));
    // resize_file needs a file that exists. 1 << 30 bytes are 1024 MiB, sixteen times the limit of
    // 64 MiB.
    testutil::write_file(dir.file("art/big.ans"), "");
    fs::resize_file(dir.file("art/big.ans"), 1ull << 30);
    r = run(bin("seqrender"), {"-q", "-o", "out", "art"}, in(dir));
    EXPECT_EQ(r.exit_code, 1);
    // Each message is looked for by itself, so the test does not fix the order in which they come.
    for (const char* m : {"seqrender: art/dangling.ans: No such file or directory\n",
                          "seqrender: art/fifo: not a regular file\n",
                          "seqrender: art/big.ans: larger than 64 MiB, the most an input may "
                          "have\n"})
        EXPECT_NE(r.err.find(m), std::string::npos) << m << r.err;
    EXPECT_FALSE(testutil::file_exists(dir.file("out/big.ans.png")));
}

TEST(SeqrenderE2E, APacksClimbingNamesWriteNothingOutsideTheOutputFolder) {
    testutil::TempDir dir;
    ASSERT_TRUE(srtest::write_zip(dir.file("pack.zip"),
                                  {{"../escape.ans", "\x1b[31mx"}, {"/tmp/abs.ans", "y"}}));
    // The output folder is two levels deep, so a name that climbs one level would land in out/,
    // still inside the temporary folder, where the checks below can see it.
    const auto r = run(bin("seqrender"), {"-o", "out/deep", "pack.zip"}, in(dir));
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.err.find("seqrender: pack.zip:../escape.ans: refused: its name leads out of "
                         "the output folder\n"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("seqrender: pack.zip:/tmp/abs.ans: refused"), std::string::npos);
    EXPECT_FALSE(testutil::file_exists(dir.file("out/escape.ans.png")));
    EXPECT_FALSE(testutil::file_exists(dir.file("escape.ans.png")));
    EXPECT_FALSE(testutil::file_exists("/tmp/abs.ans.png"));
    // is_empty throws when the folder does not exist, so the run must have made out/deep even
    // though it refused both members.
    EXPECT_TRUE(fs::is_empty(dir.file("out/deep")));
}

// On a terminal the line shows while a file is awaited (a FIFO named last), and is gone
// at the end.
TEST(SeqrenderE2E, TheProgressLineShowsAndIsGoneAtTheEnd) {
    if (!testutil::tmux_installed())
        GTEST_SKIP() << "tmux is not installed (make deps installs it)";
    testutil::TempDir dir;
    fs::create_directories(dir.file("art"));
    for (const char* f : {"a.ans", "b.ans", "c.ans"})
        testutil::write_file(dir.file(std::string("art/") + f), "hello\r\n");
    // The run stops at this FIFO until the test writes to it, which holds the count at 3 of 4 for
    // as long as the screen check needs.
    ASSERT_EQ(mkfifo(dir.file("last.ans").c_str(), 0600), 0);
    // END- and the exit status show that the binary has ended. The sleep keeps the shell alive, so
    // the screen can still be read after that.
    const std::string cmd = "cd " + testutil::shell_quote(dir.path()) + " && " +
                            testutil::shell_quote(bin("seqrender")) +
                            " -j1 -o out art last.ans 2>&1; echo END-$?; sleep 60";
    testutil::Tmux tmux;
    ASSERT_TRUE(tmux.start(80, 24, cmd)) << tmux.error();
    ASSERT_TRUE(tmux.wait_for("seqrender: 3/4 files")) << tmux.screen();
    // This must come after the wait for 3/4: once the FIFO has its bytes the run finishes, and the
    // line may be gone before the screen is looked at.
    testutil::write_file(dir.file("last.ans"), "the last one\r\n");
    ASSERT_TRUE(tmux.wait_for("END-")) << tmux.screen();
    // Read only after END- has shown, when the binary has already done its erasing.
    const std::string screen = tmux.screen();
    EXPECT_EQ(screen.find("/4 files"), std::string::npos) << screen;
}

TEST(SeqrenderManPage, EveryOptionAndMessageIsOnThePage) {
    const std::string page = testutil::man_text("seqrender");
    for (const char* opt :
         {"--output", "--format", "--jobs", "--quiet", "--baud", "--layout", "--width", "--font",
          "--dots", "--ice", "--lf", "--format-in", "--help", "--version", "-o", "-f", "-j", "-q"})
        EXPECT_TRUE(testutil::man_says(page, opt)) << opt;
    // Each long option of --help is on the page.
    const std::string help = sr::help_text();
    // The hyphen inside the brackets lets "--format-in" match as a whole. Without it only
    // "--format" would be looked up, and the longer option could be missing from the page
    // unnoticed.
    static const std::regex long_opt("--[a-z-]+");
    // The iterator points into help, so that string has to be a named one that lives through the
    // loop.
    for (std::sregex_iterator i(help.begin(), help.end(), long_opt), end; i != end; ++i)
        EXPECT_TRUE(testutil::man_says(page, i->str())) << i->str();
    for (const char* section : {"EXIT STATUS", "EXAMPLES", "Layouts", "canvas", "screen"})
        EXPECT_TRUE(testutil::man_says(page, section)) << section;
    // The page quotes some messages with example names such as a1/x.ans, so the page and this list
    // have to change together.
    for (const char* msg :
         {"larger than 64 MiB, the most an input may have", "not a regular file",
          "seqrender: a2/x.ans: not rendered: out/x.ans.png is already the output of a1/x.ans",
          "its output art/x.ans.png is a file this run reads",
          "ZIP packs are read with libarchive.so.13 (the Debian package libarchive13): ", HINT})
        EXPECT_TRUE(testutil::man_says(page, msg)) << msg;
}

}  // namespace
