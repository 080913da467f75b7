// The SAUCE record at the end of a file: where the SAUCE part starts, and the flags the
// pictures take from it.
#include "out/sauce.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pc/host/hostfile.h"
#include "pc/host/input.h"
#include "pc/host/options.h"
#include "pc/settings.h"
#include "support/sauce_record.h"
#include "support/testutil.h"

namespace {

using out::parse_sauce;

using testsauce::Fields;

// A record as an art editor writes it: text fields padded with blanks, the rest NULs.
std::string editor_record(Fields f) {
    f.title = "Numbered rows";
    f.author = "Somebody";
    f.group = "";
    f.date = "20261220";
    f.fill = '\0';
    return testsauce::record(f);
}

std::string comment_block(int lines) {
    std::string c = "COMNT";
    for (int i = 0; i < lines; i++) c += std::string(64, char('a' + i % 26));
    return c;
}

std::optional<out::SauceRecord> parse(const std::string& file) {
    return parse_sauce(std::span(reinterpret_cast<const u8*>(file.data()), file.size()),
                       file.size());
}

const std::string ART = "\x1b[1;33mRow 01\r\n\x1b[0mRow 02\r\n";

TEST(Sauce, WhereThePartStarts) {
    struct Case {
        const char* name;
        std::string file;
        long start;  // -1: no record
        bool comment_block = false;
    } cases[] = {
        {"record alone after the art", ART + editor_record({}), long(ART.size())},
        {"end-of-file byte before it", ART + "\x1a" + editor_record({}), long(ART.size())},
        {"comments and the end-of-file byte",
         ART + "\x1a" + comment_block(2) + editor_record({.comments = 2}), long(ART.size()), true},
        {"comments without the end-of-file byte",
         ART + comment_block(1) + editor_record({.comments = 1}), long(ART.size()), true},
        // The count does not lead to "COMNT": the block is the file's own text, and the
        // byte before the record is not 1Ah.
        {"comment count too high", ART + "\x1a" + comment_block(2) + editor_record({.comments = 3}),
         long(ART.size() + 1 + 5 + 2 * 64)},
        {"comment count too low", ART + "\x1a" + comment_block(2) + editor_record({.comments = 1}),
         long(ART.size() + 1 + 5 + 2 * 64)},
        {"comment count past the file's start", "\x1a" + editor_record({.comments = 255}), 0},
        {"the whole file is the record", editor_record({}), 0},
        {"a file shorter than a record", editor_record({}).substr(0, 127), -1},
        {"an empty file", "", -1},
        {"the magic one byte before the end's record", ART + editor_record({}) + "x", -1},
        {"the magic in the middle", ART + editor_record({}) + ART, -1},
        {"another version", ART + editor_record({.version = "01"}), -1},
        {"a 1Ah in the art is the art's", "\x1a" + ART + editor_record({}), long(ART.size() + 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto r = parse(c.file);
        ASSERT_EQ(r.has_value(), c.start >= 0);
        if (!r) continue;
        EXPECT_EQ(long(r->start), c.start);
        EXPECT_EQ(r->comment_block, c.comment_block);
    }
}

TEST(Sauce, FieldsAndFlags) {
    struct Case {
        const char* name;
        Fields f;
        bool ice;
        int dots;
    } cases[] = {
        {"no flags", {}, false, 0},
        {"iCE colours", {.tflags = 0x01}, true, 0},
        {"8 dots", {.tflags = 0x02}, false, 8},
        {"9 dots and iCE", {.tflags = 0x05}, true, 9},
        {"spacing 11 is no preference", {.tflags = 0x06}, false, 0},
        {"aspect bits do not count", {.tflags = 0x18 | 0x02}, false, 8},
        {"plain text", {.file_type = 0, .tflags = 0x03}, true, 8},
        {"binary text", {.data_type = 5, .file_type = 80, .tflags = 0x03}, true, 8},
        // The flags byte means something else, or nothing, for other kinds of file.
        {"a bitmap's flags", {.data_type = 2, .tflags = 0x03}, false, 0},
        {"an AVATAR file's flags", {.file_type = 5, .tflags = 0x03}, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto r = parse(ART + editor_record(c.f));
        ASSERT_TRUE(r);
        EXPECT_EQ(r->ice, c.ice);
        EXPECT_EQ(r->dots, c.dots);
        EXPECT_EQ(r->title, "Numbered rows");
        EXPECT_EQ(r->author, "Somebody");
        EXPECT_EQ(r->group, "");
    }
}

// The host reads only the file's last bytes: offsets stay those of the whole file.
TEST(Sauce, TailOfALargerFile) {
    const std::string file =
        std::string(100000, 'x') + "\x1a" + comment_block(255) + editor_record({.comments = 255});
    const std::string tail = file.substr(file.size() - out::SAUCE_MAX_PART);
    const auto r =
        parse_sauce(std::span(reinterpret_cast<const u8*>(tail.data()), tail.size()), file.size());
    ASSERT_TRUE(r);
    EXPECT_EQ(r->start, 100000u);
    // A tail said to be longer than its file is no file at all.
    EXPECT_FALSE(parse_sauce(std::span(reinterpret_cast<const u8*>(tail.data()), tail.size()),
                             tail.size() - 1));
}

// The input is the first host file the program reads from; until then each regular file
// opened for reading may be it and has its mark. The input's record gives the pictures their
// defaults, and the settings win over it.
TEST(Sauce, InputAndPictureDefaults) {
    testutil::TempDir dir;
    const std::string art = dir.file("art.ans"), other = dir.file("other.ans");
    testutil::write_file(art, ART + "\x1a" + editor_record({.tflags = 0x03}));
    testutil::write_file(other, ART + editor_record({.tflags = 0x04}));
    const pc::host::HostOptions saved = pc::host::host_options();
    pc::dos::ReadMarks& marks = pc::host::input_marks();
    marks.machine_started();
    EXPECT_FALSE(pc::host::input_sauce());
    EXPECT_EQ(pc::host::picture_defaults().dots, 9);
    EXPECT_FALSE(pc::host::picture_defaults().ice);

    pc::dos::OpenHow how;
    how.read = true;
    pc::dos::HostFile a, b, a2;
    ASSERT_EQ(pc::host::host_files().open(b, other, how), 0);
    ASSERT_EQ(pc::host::host_files().open(a, art, how), 0);
    EXPECT_EQ(marks.mark_of(b), std::int64_t(ART.size()));  // opened first, never read
    EXPECT_EQ(marks.mark_of(a), std::int64_t(ART.size()));
    EXPECT_FALSE(pc::host::input_sauce());
    pc::host::input_read(a);
    pc::host::input_read(b);  // after the input: nothing
    ASSERT_EQ(pc::host::host_files().open(a2, art, how), 0);
    EXPECT_EQ(marks.mark_of(a2), std::int64_t(ART.size()));  // the input again
    EXPECT_EQ(marks.mark_of(b), -1);                         // not the input
    ASSERT_TRUE(pc::host::input_sauce());

    struct Case {
        int ice, dots;  // the settings
        bool want_ice;
        int want_dots;
    } cases[] = {{-1, 0, true, 8}, {0, 0, false, 8}, {-1, 9, true, 9}, {0, 9, false, 9}};
    for (const Case& c : cases) {
        pc::host::host_options().ice = c.ice;
        pc::host::host_options().dots = c.dots;
        EXPECT_EQ(pc::host::picture_defaults().ice, c.want_ice) << c.ice << " " << c.dots;
        EXPECT_EQ(pc::host::picture_defaults().dots, c.want_dots) << c.ice << " " << c.dots;
    }
    for (pc::dos::HostFile* f : {&a, &b, &a2}) pc::host::host_files().close(*f);
    pc::host::host_options() = saved;
    marks.machine_started();
    EXPECT_FALSE(pc::host::input_sauce());
}

// A pipe read first is the input: the record of a regular file opened before it (the output,
// opened to compare it with the input) is not the input's.
TEST(Sauce, APipeReadFirstHasNoRecord) {
    testutil::TempDir dir;
    const std::string old = dir.file("old.txt");
    testutil::write_file(old, ART + editor_record({.tflags = 0x03}));
    pc::dos::ReadMarks& marks = pc::host::input_marks();
    marks.machine_started();
    pc::dos::OpenHow how;
    how.read = true;
    pc::dos::HostFile f, pipe;
    ASSERT_EQ(pc::host::host_files().open(f, old, how), 0);
    EXPECT_EQ(marks.mark_of(f), std::int64_t(ART.size()));
    pc::host::host_files().close(f);
    pipe.kind = pc::dos::Obj::Pipe;
    pc::host::input_read(pipe);
    EXPECT_FALSE(pc::host::input_sauce());
    EXPECT_EQ(pc::host::picture_defaults().dots, 9);
    EXPECT_FALSE(pc::host::picture_defaults().ice);
    ASSERT_EQ(pc::host::host_files().open(f, old, how), 0);
    EXPECT_EQ(marks.mark_of(f), -1);
    pc::host::host_files().close(f);
    marks.machine_started();
}

}  // namespace
