// A capture that ends with a SAUCE record: the .png snapshot shows the art as it stood
// before the filter came to the record (whose bytes, a 0Ch among them, clear the window on
// the screen), drawn with the record's iCE flag and letter spacing unless a setting says
// otherwise; the output file still holds every byte.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "picture_reference.h"
#include "support/sauce_record.h"
#include "support/testutil.h"

namespace {

// A record of a character file with these flags; its file size field holds a 0Ch.
std::string record(unsigned char tflags) {
    return testsauce::record({.tflags = tflags, .file_size = 0x0c});
}

struct Drawn {
    const char* name;
    std::string input;
    std::vector<std::string> env;
};

picref::Picture picture(const Drawn& run) {
    testutil::TempDir dir;
    testutil::write_file(dir.file("in.ans"), run.input);
    testutil::RunOptions o;
    o.cwd = dir.path();
    o.env = run.env;
    o.env.push_back("ULVERIN_SNAPSHOT=" + dir.file("x.png"));
    const testutil::RunResult r =
        testutil::run(testutil::bin("seqfilter"), {"in.ans", "out.txt"}, o);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // The text keeps every byte that is not a code, the record's included.
    if (run.input.find("SAUCE00") != std::string::npos) {
        EXPECT_NE(testutil::read_file(dir.file("out.txt")).find("SAUCE00"), std::string::npos);
    }
    picref::Picture pic;
    std::string err;
    EXPECT_TRUE(picref::read_png(dir.file("x.png"), pic, err)) << err;
    return pic;
}

TEST(PictureSauce, TheArtAsItStoodBeforeTheRecordWithItsFlags) {
    // Blinking cells, which iCE colours draw with a bright background.
    const std::string art = "\x1b[2J\x1b[5;44;33m  blue and blinking  \x1b[0m\r\nsecond row\r\n";
    struct Case {
        const char* name;
        Drawn with_record;
        Drawn like;  // the art alone, drawn as the record asks
    };
    const Case cases[] = {
        {"no flags", {"", art + "\x1a" + record(0), {}}, {"", art, {}}},
        {"iCE colours", {"", art + "\x1a" + record(0x01), {}}, {"", art, {"ULVERIN_ICE=1"}}},
        {"8 dots", {"", art + "\x1a" + record(0x02), {}}, {"", art, {"ULVERIN_DOTS=8"}}},
        {"9 dots and iCE", {"", art + record(0x05), {}}, {"", art, {"ULVERIN_ICE=1"}}},
        {"a setting wins over the record",
         {"", art + "\x1a" + record(0x03), {"ULVERIN_ICE=0", "ULVERIN_DOTS=9"}},
         {"", art, {}}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const picref::Picture got = picture(k.with_record);
        const picref::Picture want = picture(k.like);
        EXPECT_EQ(picref::difference(got, want), "");
    }
    // Without the mark the record's 0Ch would have left a cleared window: the pictures
    // differ from the art's.
    const picref::Picture plain = picture({"", art, {}});
    const picref::Picture cleared = picture({"", art + "\x1a" + record(0).substr(0, 127), {}});
    EXPECT_NE(picref::difference(cleared, plain), "");
}

// The transcript leaves the record's doings out too: its rows are those of the art alone.
TEST(PictureSauce, TheTranscriptEndsWithTheArt) {
    std::string art = "\x1b[2J";
    for (int i = 1; i <= 40; ++i)
        art += "\x1b[1;3" + std::to_string(i % 8) + "mRow " + std::to_string(i) + "\r\n";
    auto transcript = [&](const std::string& input) {
        testutil::TempDir dir;
        testutil::write_file(dir.file("in.ans"), input);
        testutil::RunOptions o;
        o.cwd = dir.path();
        o.env = {"ULVERIN_TRANSCRIPT=" + dir.file("t.txt")};
        const testutil::RunResult r =
            testutil::run(testutil::bin("seqfilter"), {"in.ans", "out.txt"}, o);
        EXPECT_EQ(r.exit_code, 0) << r.err;
        return testutil::read_file(dir.file("t.txt"));
    };
    const std::string alone = transcript(art);
    EXPECT_NE(alone.find("Row 1\n"), std::string::npos);
    EXPECT_NE(alone.find("Row 40\n"), std::string::npos);
    EXPECT_EQ(transcript(art + "\x1a" + record(0)), alone);
}

// The record belongs to the file the filter takes its bytes from. With a pipe for input, the
// output (opened first, to be compared with the input) is no input: the SAUCE record an old
// output ends with gives the picture nothing.
TEST(PictureSauce, APipedInputTakesNoRecordFromTheOutput) {
    const std::string art = "\x1b[2J\x1b[5;44;33m  blue and blinking  \x1b[0m\r\nsecond row\r\n";
    testutil::TempDir dir;
    testutil::write_file(dir.file("old.txt"), art + "\x1a" + record(0x03));
    testutil::RunOptions o;
    o.cwd = dir.path();
    o.stdin_data = art;
    o.env = {"ULVERIN_SNAPSHOT=" + dir.file("p.png")};
    const testutil::RunResult r =
        testutil::run(testutil::bin("seqfilter"), {"/dev/stdin", "old.txt"}, o);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    picref::Picture got;
    std::string err;
    ASSERT_TRUE(picref::read_png(dir.file("p.png"), got, err)) << err;
    // 9 dots and no iCE colours: the art as a file of its own draws it.
    EXPECT_EQ(got.width, 720);
    EXPECT_EQ(picref::difference(got, picture({"", art, {}})), "");
}

}  // namespace
