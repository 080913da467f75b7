// What the launcher says before a program starts is in both man pages word for word: the
// refusal of each setting with the values it takes, the refusal of a name that is no
// setting, a failed answer to --help, and the display's word on a small terminal.
#include "support/manpage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/testutil.h"
#include "support/tmux.h"

namespace {

struct Refused {
    const char* setting;
    const char* value;
    const char* takes;  // the values, as the refusal and the page give them
};

TEST(ManPages, HoldTheLaunchersMessagesAsWritten) {
    const Refused refused[] = {
        {"ULVERIN_DISPLAY", "bogus", "auto, tty or none"},
        {"ULVERIN_SNAPSHOT", "screen.gif",
         "a file name ending in .bin, .txt, .ans, .html, .htm or .png"},
        {"ULVERIN_ROWS", "30", "25, 28, 43 or 50"},
        {"ULVERIN_VIDEO", "vga", "color, colour or mono"},
        {"ULVERIN_XMS", "70000", "a number from 0 to 65535"},
        {"ULVERIN_DOSVER", "x", "a version from 1.00 to 255.99, such as 3.30"},
        {"ULVERIN_DESQVIEW", "yes", "0 or 1"},
        {"ULVERIN_TRANSCRIPT", "t.gif", "a file name ending in .txt, .ans, .html, .htm or .png"},
        {"ULVERIN_ICE", "2", "0 or 1"},
        {"ULVERIN_DOTS", "7", "8 or 9"},
        {"ULVERIN_CURSOR", "yes", "0 or 1"},
        {"ULVERIN_BAUD", "1000",
         "0 or a line's rate: 300, 600, 1200, 2400, 4800, 9600, 14400, 19200, 28800, 33600, "
         "38400, 57600 or 115200"},
        {"ULVERIN_RECORD", "a.png", "a file name ending in .gif"},
    };
    for (const char* program : {"seqfilter", "vrk"}) {
        SCOPED_TRACE(program);
        const std::string page = testutil::man_text(program);
        const std::string p = program;
        for (const Refused& k : refused) {
            SCOPED_TRACE(k.setting);
            testutil::RunOptions o;
            o.env = {std::string(k.setting) + "=" + k.value};
            const testutil::RunResult r = testutil::run(testutil::bin(program), {"x"}, o);
            EXPECT_EQ(r.exit_code, 2);
            EXPECT_EQ(r.err, p + ": " + k.setting + "=\"" + k.value +
                                 "\" is refused: " + k.setting + " takes " + k.takes + "\n");
            EXPECT_TRUE(testutil::man_says(page, std::string("Takes ") + k.takes)) << k.takes;
        }
        // The page's example of a refusal is the program's own line.
        testutil::RunOptions rows;
        rows.env = {"ULVERIN_ROWS=30"};
        EXPECT_TRUE(
            testutil::man_says(page, testutil::run(testutil::bin(program), {"x"}, rows).err));

        testutil::RunOptions typo;
        typo.env = {"ULVERIN_ROW=50"};
        const testutil::RunResult r = testutil::run(testutil::bin(program), {"x"}, typo);
        EXPECT_EQ(r.exit_code, 2);
        EXPECT_EQ(r.err.rfind(p + ": ULVERIN_ROW is not a setting; the settings are ", 0), 0u)
            << r.err;
        EXPECT_TRUE(testutil::man_says(page, r.err)) << r.err;

        const std::string full = "'" + testutil::bin(program) + "' --help 2>&1 >/dev/full";
        const std::string said = testutil::shell(full).out;
        // What the display says at the end on a small terminal (the terminal tests see the
        // program say it).
        EXPECT_TRUE(testutil::man_says(page, p + ": the screen needs a terminal of 80 columns "
                                                 "and 25 rows to be seen whole; a smaller one "
                                                 "shows the part around the cursor"));

        const std::string cannot = p + ": cannot write the answer: ";
        EXPECT_EQ(said.rfind(cannot, 0), 0u) << said;
        EXPECT_TRUE(testutil::man_says(page, cannot));
    }
}

}  // namespace
