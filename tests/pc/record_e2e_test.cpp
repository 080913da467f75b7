// The GIF recording of real runs of seqfilter, decoded: its last frame is the .png snapshot
// of the same run (the final screen, or the screen at the SAUCE part, with the record's
// letter spacing), also without a terminal; a file that cannot be written is named and the
// exit status stays.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gif_reference.h"
#include "picture_reference.h"
#include "support/sauce_record.h"
#include "support/testutil.h"

namespace {

const std::string ART =
    "\x1b[2J\x1b[1;33mHi\x1b[0m \x1b[5;41mblink\x1b[0m\r\n\xc4\xc4\xc4\xc2\xc4\r\n"
    "\x1b[44m  blue  \x1b[0m\r\n";

TEST(RecordRun, TheLastFrameIsTheSnapshotOfTheSameRun) {
    struct Run {
        const char* name;
        std::string input;
        std::vector<std::string> env;
    } runs[] = {
        {"default", ART, {}},
        {"8 dots, 50 rows", ART, {"ULVERIN_DOTS=8", "ULVERIN_ROWS=50"}},
        {"monochrome", ART, {"ULVERIN_VIDEO=mono"}},
        {"iCE colours and the cursor", ART, {"ULVERIN_ICE=1", "ULVERIN_CURSOR=1"}},
        // A record of a character file; its file size field holds a 0Ch.
        {"a SAUCE record of 8 dots",
         ART + "\x1a" + testsauce::record({.tflags = 0x02, .file_size = 0x0c}),
         {}},
        {"many screens", "", {}},
    };
    for (Run& run : runs) {
        SCOPED_TRACE(run.name);
        if (run.input.empty())
            for (int i = 0; i < 3000; i++)
                run.input += "\x1b[" + std::to_string(31 + i % 7) + "mline " + std::to_string(i) +
                             " \xdb\xdb\xb1\xb0\r\n";
        testutil::TempDir dir;
        testutil::write_file(dir.file("in.ans"), run.input);
        testutil::RunOptions o;
        o.cwd = dir.path();
        o.env = run.env;
        o.env.push_back("ULVERIN_DISPLAY=none");
        o.env.push_back("ULVERIN_RECORD=" + dir.file("r.gif"));
        o.env.push_back("ULVERIN_SNAPSHOT=" + dir.file("s.png"));
        const testutil::RunResult r =
            testutil::run(testutil::bin("seqfilter"), {"in.ans", "out.txt"}, o);
        ASSERT_EQ(r.exit_code, 0) << r.err;
        EXPECT_EQ(r.err, "");

        gifref::Recording rec;
        std::string err;
        ASSERT_TRUE(gifref::read_gif(dir.file("r.gif"), rec, err)) << err;
        picref::Picture snap;
        ASSERT_TRUE(picref::read_png(dir.file("s.png"), snap, err)) << err;
        EXPECT_EQ(rec.width, snap.width);
        EXPECT_EQ(rec.height, snap.height);
        EXPECT_EQ(picref::difference(rec.last, snap), "");
        EXPECT_TRUE(rec.loops_forever);
        ASSERT_FALSE(rec.frames.empty());
        for (const gifref::Frame& f : rec.frames) EXPECT_GE(f.delay_cs, 2);
        // The final screen is held for 5 seconds, in one frame or in its blink phases.
        EXPECT_GE(rec.frames.back().delay_cs, 2);
    }
}

TEST(RecordRun, AFileThatCannotBeWrittenIsNamedAndTheExitStatusStays) {
    testutil::TempDir dir;
    testutil::write_file(dir.file("in.ans"), ART);
    testutil::RunOptions o;
    o.cwd = dir.path();
    const std::string path = dir.file("missing/r.gif");
    o.env = {"ULVERIN_DISPLAY=none", "ULVERIN_RECORD=" + path};
    const testutil::RunResult r =
        testutil::run(testutil::bin("seqfilter"), {"in.ans", "out.txt"}, o);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.err, "seqfilter: recording " + path + ": No such file or directory\n");
    EXPECT_TRUE(testutil::file_exists(dir.file("out.txt")));
}

}  // namespace
