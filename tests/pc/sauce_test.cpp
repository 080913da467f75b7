// The input's SAUCE record as the host finds it: the first file read is the input, and its
// record gives the pictures their defaults.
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

using testsauce::editor_record;
using testsauce::Fields;

const std::string ART = "\x1b[1;33mRow 01\r\n\x1b[0mRow 02\r\n";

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
