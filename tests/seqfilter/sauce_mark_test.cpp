// An input that ends with a SAUCE record: the host hears of it before the filter takes the
// part's first byte, with the screen as the art left it; the screen and the output file
// end exactly as they always did.
#include <gtest/gtest.h>

#include <string>

#include "lib/dos/dos.h"
#include "lib/startup/startup.h"
#include "pc/host/input.h"
#include "pc/host/outputs.h"
#include "seqfilter/screen_helpers.h"
#include "tests/support/sauce_record.h"
#include "tests/support/testutil.h"

using namespace sftest;

namespace {

// Rows of colour text, and a record whose title and comment would clear the window (0Ch),
// repeat a character (19h) and draw with AVATAR commands (16h) if taken as codes.
std::string art() {
    std::string s;
    for (int i = 1; i <= 40; i++) {
        s += "\x1b[1;" + std::to_string(31 + i % 7) + "mRow " + std::to_string(i);
        s += "\x1b[0m ";
        s += std::string(size_t(i % 50), char(0xDB));
        s += "\r\n";
    }
    return s;
}

std::string sauce_part() {
    const std::string codes = "\x0c\x19X\x30\x16\x01\x4f hi";
    std::string comment = "COMNT" + std::string(64, ' ');
    comment.replace(5, codes.size(), codes);
    // One comment line, iCE colours and 8 dots; a font name of NULs.
    return "\x1a" + comment +
           testsauce::record({.comments = 1,
                              .tflags = 0x03,
                              .file_size = 0x1010,
                              .title = "Rows\x0c!",
                              .font = ""});
}

struct Filtered {
    int fired = 0;
    std::string at_mark, frozen, page, out;
};

// The file through the filter as the driver reads it, count bytes a read, with a listener
// on the event.
Filtered filter_file(const std::string& input, u16 count) {
    testutil::TempDir dir;
    const std::string in = dir.file("art.ans"), out = dir.file("out.txt");
    testutil::write_file(in, input);
    open_view();
    Filtered run;
    const int id = pc::host::on_sauce_reached([&run] {
        run.fired++;
        run.at_mark = page();
        EXPECT_TRUE(pc::host::sauce_reached());
    });
    INHANDLE = FILEOPEN(in.c_str(), 0);
    OUTHANDLE = FILECREATE(out.c_str(), 0);
    EXPECT_NE(INHANDLE, 0);
    EXPECT_NE(OUTHANDLE, 0);
    do {
        INCOUNT = FILEREAD(INBUF, count, INHANDLE);
        FILTER_CHUNK();
    } while (INCOUNT == count);
    pc::host::drop_sauce_listener(id);
    if (const out::Cells* at = pc::host::screen_at_sauce())
        run.frozen.assign(at->bytes.begin(), at->bytes.end());
    run.page = page();
    FILECLOSE(INHANDLE);
    FILECLOSE(OUTHANDLE);
    OUTHANDLE = 0;
    run.out = testutil::read_file(out);
    return run;
}

TEST(SauceMark, TheHostSeesTheArtAndTheFilterEndsAsBefore) {
    const std::string picture = art();
    const std::string input = picture + sauce_part();
    const std::string art_screen = model_screen(picture);
    const std::string final_screen = model_screen(input);
    open_view();
    const std::string out = feed(input);
    ASSERT_NE(art_screen, final_screen);  // the record's bytes do change the screen
    const u16 at = u16(picture.size());
    // Reads that end before the mark, on it, just after it, and hold it inside.
    for (u16 count : {u16(16384), u16(61), u16(1), at, u16(at + 1), u16(at - 1)}) {
        SCOPED_TRACE("reads of " + std::to_string(count));
        const Filtered r = filter_file(input, count);
        EXPECT_EQ(r.fired, 1);
        EXPECT_TRUE(r.at_mark == art_screen);
        EXPECT_TRUE(r.frozen == art_screen);
        EXPECT_TRUE(r.page == final_screen);
        EXPECT_TRUE(r.out == out);
        ASSERT_TRUE(pc::host::input_sauce());
        EXPECT_EQ(pc::host::input_sauce()->start, picture.size());
        EXPECT_TRUE(pc::host::input_sauce()->ice);
        EXPECT_EQ(pc::host::input_sauce()->dots, 8);
    }
}

TEST(SauceMark, WithoutARecordNothingIsHeard) {
    const std::string input = art() + "\x1a" + "SAUCE00 not at the end" + std::string(200, 'x');
    const Filtered r = filter_file(input, 16384);
    EXPECT_EQ(r.fired, 0);
    EXPECT_FALSE(pc::host::sauce_reached());
    EXPECT_EQ(pc::host::screen_at_sauce(), nullptr);
    EXPECT_FALSE(pc::host::input_sauce());
    EXPECT_TRUE(r.page == model_screen(input));
}

// A stop before the filter came to the part: the host never hears of it.
TEST(SauceMark, AStopBeforeThePartLeavesItUnreached) {
    const std::string input = art() + sauce_part();
    testutil::TempDir dir;
    const std::string in = dir.file("art.ans");
    testutil::write_file(in, input);
    open_view();
    INHANDLE = FILEOPEN(in.c_str(), 0);
    INCOUNT = FILEREAD(INBUF, INBUF_SIZE, INHANDLE);
    CTRL_C_FLG = 1;
    FILTER_CHUNK();
    CTRL_C_FLG = 0;
    EXPECT_FALSE(pc::host::sauce_reached());
    FILECLOSE(INHANDLE);
}

// The program end to end: the output file holds every byte it held before, and the final
// screen (the raw cells, which stay as the program left them) is the record's doing.
TEST(SauceMark, TheProgramsOutputAndFinalScreenAreUnchanged) {
    testutil::TempDir dir;
    const std::string input = art() + sauce_part();
    testutil::write_file(dir.file("art.ans"), input);
    testutil::RunOptions o;
    o.cwd = dir.path();
    o.env = {"ULVERIN_SNAPSHOT=" + dir.file("final.bin")};
    const testutil::RunResult r =
        testutil::run(testutil::bin("seqfilter"), {"art.ans", "out.txt"}, o);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const std::string final_screen = model_screen(input);
    open_view();
    const std::string out = feed(input);
    EXPECT_TRUE(testutil::read_file(dir.file("out.txt")) == out);
    EXPECT_TRUE(testutil::read_file(dir.file("final.bin")) == final_screen);
}

}  // namespace
