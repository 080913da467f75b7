// The line's pace and the SAUCE mark together: the paced answers still stop short of the
// input's SAUCE part, so the host hears of it once with the screen as the art left it, and
// the filter ends as it does at full speed, after the line's time.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "lib/dos/dos.h"
#include "pc/host/input.h"
#include "pc/host/options.h"
#include "pc/settings.h"
#include "seqfilter/screen_helpers.h"
#include "tests/support/testutil.h"

using namespace sftest;

namespace {

// Rows of colour text and a record whose title would clear the window (0Ch) if taken as a
// code.
std::string art() {
    std::string s;
    for (int i = 1; i <= 30; i++)
        s += "\x1b[1;" + std::to_string(31 + i % 7) + "mRow " + std::to_string(i) + "\x1b[0m\r\n";
    return s;
}
std::string record() {
    std::string r(128, ' ');
    r.replace(0, 7, "SAUCE00");
    r.replace(7, 6, "Rows\x0c!");
    r[94] = 1;
    r[95] = 1;
    r.replace(104, 24, std::string(24, '\0'));
    return "\x1a" + r;
}

TEST(PaceAndMark, PacedPartsStopShortOfTheSaucePart) {
    const std::string picture = art(), input = picture + record();
    open_view();
    const std::string out = feed(input);
    const std::string art_screen = model_screen(picture), final_screen = model_screen(input);
    ASSERT_NE(art_screen, final_screen);

    testutil::TempDir dir;
    testutil::write_file(dir.file("art.ans"), input);
    const pc::host::HostOptions saved = pc::host::host_options();
    pc::host::host_options().baud = 57600;  // the input in about 0.13 s
    open_view();
    int fired = 0;
    std::string at_mark;
    const int id = pc::host::on_sauce_reached([&] {
        fired++;
        at_mark = page();
    });
    INHANDLE = FILEOPEN(dir.file("art.ans").c_str(), 0);
    OUTHANDLE = FILECREATE(dir.file("out.txt").c_str(), 0);
    ASSERT_NE(INHANDLE, 0);
    ASSERT_NE(OUTHANDLE, 0);
    const auto start = std::chrono::steady_clock::now();
    INCOUNT = FILEREAD(INBUF, INBUF_SIZE, INHANDLE);
    FILTER_CHUNK();
    const double took =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    pc::host::drop_sauce_listener(id);
    FILECLOSE(INHANDLE);
    FILECLOSE(OUTHANDLE);
    OUTHANDLE = 0;
    pc::host::host_options() = saved;

    EXPECT_EQ(fired, 1);
    EXPECT_TRUE(at_mark == art_screen);
    EXPECT_TRUE(page() == final_screen);
    EXPECT_EQ(testutil::read_file(dir.file("out.txt")), out);
    EXPECT_GE(took, double(input.size() - 1) * 10 / 57600);
}

}  // namespace
