// What seqfilter writes, on standard output, on standard error and on the screen, is in its
// man page word for word.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/manpage.h"
#include "support/testutil.h"

namespace {

TEST(SeqfilterManPage, HoldsEveryMessageAsWritten) {
    const std::string page = testutil::man_text("seqfilter");
    testutil::TempDir dir;
    testutil::write_file(dir.file("in.cap"), "hello\r\n");
    testutil::RunOptions o;
    o.cwd = dir.path();
    auto run = [&](const std::vector<std::string>& args) {
        return testutil::run(testutil::bin("seqfilter"), args, o);
    };

    // The prompt, when there is no output file.
    const std::string prompt = "View File? (Y/n)";
    EXPECT_NE(run({"in.cap"}).out.find(prompt), std::string::npos);
    EXPECT_TRUE(testutil::man_says(page, prompt));

    // An input that cannot be opened: the DOS error text, a blank and the name.
    EXPECT_NE(run({"nosuch.cap", "out.txt"}).out.find("File Not Found nosuch.cap"),
              std::string::npos);
    EXPECT_TRUE(testutil::man_says(page, "File Not Found"));

    // An output that takes nothing: told at the end, with the reason.
    const std::string failed = run({"in.cap", "/dev/full"}).out;
    EXPECT_NE(failed.find("\r\nUnable to write: /dev/full, "), std::string::npos) << failed;
    EXPECT_TRUE(testutil::man_says(page, "Unable to write:"));
    EXPECT_TRUE(testutil::man_says(page, "Insufficient disk space"));

    // The marker on the window's first row, which the final screen shows.
    o.env = {"ULVERIN_SNAPSHOT=screen.txt"};
    run({"in.cap", "out.txt"});
    const std::string marker = "[ Top Line ][ Top Line ][ Top Line ][ ";
    EXPECT_EQ(testutil::read_file(dir.file("screen.txt")).find("\n" + marker + "hello"), 0u);
    EXPECT_TRUE(testutil::man_says(page, marker));

    // A transcript that cannot be written, and the word on its limits (the transcript tests
    // see the program say it).
    o.env = {"ULVERIN_TRANSCRIPT=" + dir.file("no/t.txt")};
    const std::string unwritable = run({"in.cap", "out.txt"}).err;
    EXPECT_EQ(unwritable,
              "seqfilter: transcript " + dir.file("no/t.txt") + ": No such file or directory\n");
    EXPECT_TRUE(testutil::man_says(page, "seqfilter: transcript t.txt: No such file or directory"));
    o.env = {"ULVERIN_SNAPSHOT=" + dir.file("no/s.png")};
    EXPECT_EQ(run({"in.cap", "out.txt"}).err,
              "seqfilter: snapshot " + dir.file("no/s.png") + ": No such file or directory\n");
    EXPECT_TRUE(testutil::man_says(page, "seqfilter: snapshot s.png: No such file or directory"));
    EXPECT_TRUE(testutil::man_says(page,
                                   "rows left out; a transcript holds at most 10000 rows a "
                                   "page, 1000 pages and 250000 rows in all"));
    EXPECT_TRUE(testutil::man_says(page,
                                   "rows at the foot of the page left out; the picture "
                                   "holds at most"));

    // A recording that cannot be written, and the word on its limit (the recording's tests
    // see the program say it).
    o.env = {"ULVERIN_RECORD=" + dir.file("no/a.gif")};
    EXPECT_EQ(run({"in.cap", "out.txt"}).err,
              "seqfilter: recording " + dir.file("no/a.gif") + ": No such file or directory\n");
    EXPECT_TRUE(
        testutil::man_says(page, "seqfilter: recording anim.gif: No such file or directory"));
    EXPECT_TRUE(testutil::man_says(page,
                                   "seqfilter: recording anim.gif: the size limit of 64 MiB "
                                   "was reached at"));
    EXPECT_TRUE(testutil::man_says(page,
                                   "s; the frames after it are left out and the last frame "
                                   "shows the final screen"));

    // The word on a hidden prompt (the terminal tests see the program say it).
    EXPECT_TRUE(testutil::man_says(page, "seqfilter: waiting for a key: View File? (Y/n)"));
}

}  // namespace
