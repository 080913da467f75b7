// The SAUCE record at the end of a file: where the SAUCE part starts, and the flags the
// pictures take from it.
#include "out/sauce.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/sauce_record.h"
#include "support/testutil.h"

namespace {

using out::parse_sauce;
using u8 = std::uint8_t;

using testsauce::editor_record;
using testsauce::Fields;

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

}  // namespace
