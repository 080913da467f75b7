// The command tail the launcher builds from the arguments: each as typed, a short form where
// the tail cannot hold the name, or a refusal that names the argument.
#include "pc/host/cmdline.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "pc/dos.h"
#include "pc/machine.h"
#include "pc/settings.h"
#include "support/testutil.h"

namespace {

using Args = std::vector<std::string>;

// The strings are laid out as main receives them: a program name, the arguments, then a null
// pointer that the count leaves out. args is taken by value since argv needs writable pointers.
pc::host::CommandLine line_of(Args args) {
    std::vector<char*> argv;
    std::string prog = "prog";
    argv.push_back(prog.data());
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    return pc::host::command_line(int(argv.size() - 1), argv.data());
}

// What the kernel reads under a name.
std::string contents(const std::string& name) {
    pc::dos::Res r = pc::dos::open(name.c_str(), 0);
    // The carry flag marks a failed call and ax then holds the error code, giving text such as
    // <error 2> that matches no file's contents here.
    if (r.cf) return "<error " + std::to_string(r.ax) + ">";
    std::string s(512, '\0');
    pc::dos::Res n = pc::dos::read(r.ax, s.data(), u16(s.size()));
    pc::dos::close(r.ax);
    s.resize(n.cf ? 0 : n.ax);
    return s;
}

// Splits on single blanks only and keeps a tab inside its word. Two blanks in a row give an empty
// word between them, while a blank at the very end adds none.
std::vector<std::string> words(const std::string& tail) {
    std::vector<std::string> out;
    size_t i = 0;
    while (i < tail.size()) {
        size_t j = tail.find(' ', i);
        if (j == std::string::npos) j = tail.size();
        out.push_back(tail.substr(i, j - i));
        i = j + 1;
    }
    return out;
}

// C: is a fresh directory; each file holds its own name.
class CommandLineTest : public ::testing::Test {
  protected:
    void SetUp() override {
        pc::settings().drive_c = dir.path();
        pc::init();
    }
    // The settings outlive the fixture, so the path is cleared before dir goes away.
    void TearDown() override { pc::settings().drive_c.clear(); }
    void folder(const std::string& name) { ::mkdir(dir.file(name).c_str(), 0777); }
    void file(const std::string& name) { testutil::write_file(dir.file(name), name); }
    // A folder below C: whose absolute path has at least 52 characters.
    std::string long_folder() {
        // With a 20-character directory path, 52 - 21 gives 31 letters, and 20 + 1 + 31 is 52. The
        // inner min stops the unsigned subtraction from wrapping when the path is already longer;
        // the outer max then still gives a name of 8 letters.
        std::string name(std::max<size_t>(52 - std::min<size_t>(52, dir.path().size() + 1), 8),
                         'd');
        folder(name);
        return name;
    }

    testutil::TempDir dir;
};

// Each file holds its own name, so reading the first word of the tail back through the kernel
// proves which file the alias reaches.
TEST_F(CommandLineTest, AnArgumentWithABlankGoesAsItsShortForm) {
    folder("my dir");
    for (const char* f : {"in with space.cap", "my dir/in.cap", "session.capture", "tab\there.cap"})
        file(f);
    struct Case {
        Args args;
        std::string tail;
        std::string opens;  // the file the first word of the tail opens (empty: not a file)
    };
    // An alias drops blanks, turns a tab into an underscore and keeps up to six characters before
    // ~1, so "in with space" becomes INWITH~1.
    const Case cases[] = {
        {{"in with space.cap", "out.txt"}, "INWITH~1.CAP out.txt", "in with space.cap"},
        {{dir.file("in with space.cap")}, "INWITH~1.CAP", "in with space.cap"},
        {{"tab\there.cap"}, "TAB_HE~1.CAP", "tab\there.cap"},
        // Only the argument with the blank changes.
        {{"my dir/in.cap", "session.capture", "Out.Txt"},
         "MYDIR~1/in.cap session.capture Out.Txt",
         "my dir/in.cap"},
        {{"session.capture", "my dir/in.cap"}, "session.capture MYDIR~1/in.cap", "session.capture"},
        // A new file: its folder is shortened, its name is kept.
        {{"my dir/notes.txt.clean"}, "MYDIR~1/notes.txt.clean", ""},
        {{"my dir", "my dir/"}, "MYDIR~1 MYDIR~1", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tail);
        pc::host::CommandLine cl = line_of(c.args);
        EXPECT_EQ(cl.reason, "");
        EXPECT_EQ(cl.tail, c.tail);
        if (!c.opens.empty()) {
            EXPECT_EQ(contents(words(cl.tail)[0]), c.opens);
        }
    }
}

TEST_F(CommandLineTest, ALongTailIsShortenedUntilItFits) {
    std::string d = long_folder();
    file(d + "/session.cap");
    file(d + "/in.cap");
    std::string deeper(30, 'e');
    folder(d + "/" + deeper);
    file(d + "/" + deeper + "/f.txt");
    std::string abs = dir.file(d);
    // A shorter path would spoil the cases: at 49 characters the first one is 61 + 1 + 65 = 127,
    // which fits unchanged.
    ASSERT_GE(abs.size(), 52u);
    std::string alias = pc::dos::short_form(d).name;
    ASSERT_EQ(alias.substr(alias.size() - 2), "~1");
    struct Case {
        Args args;
        Args want;
    };
    // With a 52-character folder path the first case measures 64 + 1 + 68 = 133; an
    // eight-character alias saves 44 and leaves 89. The second starts at 193, is still 149 after
    // one change and fits at 105 after two. In the third, 151 long, shortening in.cap alone would
    // also fit, at 107, so the case proves that a saving of 66 goes before one of 44.
    const Case cases[] = {
        // The equal savings go in argument order; the second fits once the first is short.
        {{abs + "/session.cap", abs + "/notes.txt.clean"},
         {alias + "/session.cap", abs + "/notes.txt.clean"}},
        {{abs + "/session.cap", abs + "/notes.txt.clean", abs + "/in.cap"},
         {alias + "/session.cap", alias + "/notes.txt.clean", abs + "/in.cap"}},
        // The larger saving first: the deeper name alone is shortened.
        {{"x", abs + "/in.cap", abs + "/" + deeper + "/f.txt"},
         {"x", abs + "/in.cap", alias + "/EEEEEE~1/f.txt"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0]);
        pc::host::CommandLine cl = line_of(c.args);
        EXPECT_EQ(cl.reason, "");
        EXPECT_EQ(words(cl.tail), c.want);
        EXPECT_LE(cl.tail.size(), 127u);
    }
    EXPECT_EQ(contents(alias + "/session.cap"), d + "/session.cap");
    EXPECT_EQ(contents(alias + "/EEEEEE~1/f.txt"), d + "/" + deeper + "/f.txt");
}

TEST_F(CommandLineTest, ArgumentsThatCannotBeCarriedAreRefused) {
    folder("my dir");
    file("in.cap");
    file("in with space.cap");
    std::string deep;
    // Sixteen names of seven characters and fifteen slashes already make 16 * 7 + 15 = 127, and
    // names this short gain nothing from an alias, so no file below can fit. mkdir creates one
    // level at a time.
    for (int i = 0; i < 16; i++) {
        deep += (i ? "/" : "") + ("level" + std::to_string(10 + i));
        folder(deep);
    }
    file(deep + "/x y.cap");
    const std::string space =
        "no such file or directory, and a new file name may not contain a space";
    const std::string too_long = "the command line is longer than 127 characters";
    struct Case {
        Args args;
        std::string arg;  // the one named
        std::string reason;
    };
    // Lengths include the blanks between arguments: 100 + 1 + 27 is 128, one too many. With 60,
    // 60, 10 and 1 letters the first two take 121 and the third runs to 132, so it is named and
    // not the last. A short form counts at its own length: 12 + 1 + 120 is 133.
    const Case cases[] = {
        {{"in.cap", ""}, "", "an empty argument cannot be passed"},
        {{"in.cap", "out with space.txt"}, "out with space.txt", space},
        {{"in.cap", "my dir/out with space.txt"}, "my dir/out with space.txt", space},
        {{"out\ttab.txt"},
         "out\ttab.txt",
         "no such file or directory, and a new file name may not contain a tab"},
        {{"abc\rdef", "ghi"},
         "abc\rdef",
         "no such file or directory, and a new file name may not contain a carriage return"},
        {{" one", " two\tthree "}, " one", space},
        {{"\"my file\""}, "\"my file\"", space},
        {{"no dir/in.cap"}, "no dir/in.cap", space},
        {{"my dir\\in.cap"}, "my dir\\in.cap", space},  // the host takes '\' as a character
        {{deep + "/x y.cap"}, deep + "/x y.cap", "it has no short form of at most 127 characters"},
        // The argument that runs past the end is named.
        {{std::string(100, 'a'), std::string(27, 'b')}, std::string(27, 'b'), too_long},
        {{std::string(130, 'a')}, std::string(130, 'a'), too_long},
        {{std::string(60, 'a'), std::string(60, 'b'), std::string(10, 'c'), "d"},
         std::string(10, 'c'),
         too_long},
        {{"in with space.cap", std::string(120, 'n')}, std::string(120, 'n'), too_long},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arg);
        pc::host::CommandLine cl = line_of(c.args);
        EXPECT_EQ(cl.arg, c.arg);
        EXPECT_EQ(cl.reason, c.reason);
    }
    // 127 characters are carried.
    pc::host::CommandLine full = line_of({std::string(100, 'a'), std::string(26, 'b')});
    EXPECT_EQ(full.reason, "");
    EXPECT_EQ(full.tail.size(), 127u);
}

// The result is filled in by hand, as refusal needs no machine. The program's directories are left
// out of the message, and a null name becomes a fixed word.
TEST(CommandLineRefusal, NamesTheProgramAndTheArgument) {
    pc::host::CommandLine cl;
    cl.arg = "in with space.cap";
    cl.reason = "why";
    EXPECT_EQ(pc::host::refusal("/usr/local/bin/seqfilter", cl),
              "seqfilter: cannot pass \"in with space.cap\" to the program: why\n");
    // Control characters and the quote are escaped, which keeps the message on one line; byte 1
    // comes out in hexadecimal.
    cl.arg = "a\tb\"c\r\x01";
    EXPECT_EQ(pc::host::refusal("vrk", cl),
              "vrk: cannot pass \"a\\tb\\\"c\\r\\x01\" to the program: why\n");
    cl.arg = "";
    EXPECT_EQ(pc::host::refusal(nullptr, cl), "program: cannot pass \"\" to the program: why\n");
}

}  // namespace
