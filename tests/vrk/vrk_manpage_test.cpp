// Every message of vrk, as the program writes it, is in its man page word for word.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/manpage.h"
#include "support/testutil.h"

namespace {

using testutil::RunResult;

// Provokes the messages of the built program one case at a time and looks for each both in its
// output and in the man page text. A case lists the files and folders to create, the arguments to
// pass and the words to expect. The page is read once; each case then gets a fresh temporary
// directory, which is also the working directory of the run.
struct MessageCase {
    const char* what;
    std::vector<std::pair<std::string, std::string>> files;  // name, bytes
    std::vector<std::string> dirs;
    std::vector<std::string> args;
    std::string message;     // what the page holds, and the output
    std::string after = "";  // what the output holds after it (a name or a line, in the page
                             // a word in italics)
};

TEST(VrkManPage, HoldsEveryMessageAsWritten) {
    const std::string page = testutil::man_text("vrk");
    const std::string longline = "F1 " + std::string(300, 'x') + "\r\n";
    std::string big;
    for (int i = 0; i < 120; ++i) big += "F1 " + std::string(40, 'x') + "\r\n";
    const MessageCase cases[] = {
        {"no name", {}, {}, {}, "Parameter ?"},
        {"the usage", {}, {}, {}, "Use: VRK filename.ASC"},
        {"the reminder", {}, {}, {}, "Remember to rename the .BIN file using the .VRK extension"},
        {"no such source", {}, {}, {"nosuch"}, "Unable to find: ", "NOSUCH.ASC"},
        {"a name too long",
         {},
         {},
         {std::string(70, 'x')},
         "Name too long: ",
         std::string(70, 'x')},
        {"no such key",
         {{"A.ASC", "XX bad\r\n"}},
         {},
         {"a"},
         "Key Press Description not found => ",
         "XX bad"},
        {"a text too long",
         {{"L.ASC", longline}},
         {},
         {"l"},
         "Key Sequence longer than 255 bytes => ",
         "F1 x"},
        {"a source past the limit",
         {{"B.ASC", big}},
         {},
         {"b"},
         "Only the first 5000 bytes were compiled, the rest was not: ",
         "B.ASC"},
        {"a folder in the table's place",
         {{"C.ASC", "F1 x\r\n"}},
         {"C.BIN"},
         {"c"},
         "Unable to create: ",
         "C.BIN"},
    };
    for (const MessageCase& k : cases) {
        SCOPED_TRACE(k.what);
        testutil::TempDir dir;
        for (const auto& [name, bytes] : k.files) testutil::write_file(dir.file(name), bytes);
        for (const std::string& d : k.dirs)
            ASSERT_EQ(std::system(("mkdir '" + dir.file(d) + "'").c_str()), 0);
        testutil::RunOptions o;
        o.cwd = dir.path();
        const RunResult r = testutil::run(testutil::bin("vrk"), k.args, o);
        EXPECT_NE(r.out.find(k.message + k.after), std::string::npos) << r.out;
        EXPECT_TRUE(testutil::man_says(page, k.message)) << k.message;
    }
    // The one message on standard error: standard output holds what it held before.
    testutil::TempDir dir;
    testutil::write_file(dir.file("last.asc"), "F1 hello\nF3 last line");
    testutil::RunOptions o;
    o.cwd = dir.path();
    const RunResult r = testutil::run(testutil::bin("vrk"), {"last"}, o);
    const std::string dropped = "The last line has no line end and was not compiled => ";
    EXPECT_EQ(r.err, "\r\n" + dropped + "F3 last line");
    EXPECT_TRUE(testutil::man_says(page, dropped)) << dropped;
}

}  // namespace
