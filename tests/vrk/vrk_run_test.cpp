// The built compiler on real files in a temporary directory: its messages on standard
// output and the table files it writes, byte for byte.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "pc/types.h"
#include "support/testutil.h"
#include "tests/vrk/vrk_keys.h"

using testutil::read_file;
using testutil::TempDir;
using testutil::write_file;
using namespace std::string_literals;

namespace {

// Comes before USAGE in the runs that stop at the name: none given, no such source, or a name too
// long. Later failures, such as a table that cannot be created, print their message without it.
const std::string BANNER =
    "\r\n\"Keyboard Translation Sequence compiler\" an Ulverin Utility\r\n"
    "\t\t\t\t\tCompiles a key translation source\r\n"
    "\t\t\t\t\tNAME.ASC into the table NAME.BIN\r\n"
    "\t\t\t\t\tfor the terminal program to load.\r\n"
    "\r\n";
const std::string USAGE =
    "\r\n\r\n    Use: VRK filename.ASC \r\nExample: VRK ANSI.ASC \r\n\r\n\r\n"
    "VRK creates a filename `filename`.BIN\r\n\r\n"
    "Remember to rename the .BIN file using the .VRK extension\r\n\r\n";
// The compiler puts the line in question straight behind this, with no line end after it, so
// several reports join up as NOTFOUND + line + NOTFOUND + line.
const std::string NOTFOUND = "\r\nKey Press Description not found => ";

// Runs the built program with cwd as its working directory, so a plain name in args is looked up
// there and the messages show it without the temporary path.
testutil::RunResult vrk(const std::string& cwd, const std::vector<std::string>& args) {
    testutil::RunOptions o;
    o.cwd = cwd;
    return testutil::run(testutil::bin("vrk"), args, o);
}

std::vector<std::string> files(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    // Directory order is unspecified, so the names are sorted by byte value. Upper case comes
    // before lower case: expected lists must name ANSI.BIN before ansi.asc.
    std::sort(names.begin(), names.end());
    return names;
}

// A table file: count, name length, name, then the records.
std::string table(const std::string& stored, const std::vector<std::pair<u16, std::string>>& recs) {
    // Builds the expected bytes independently of the compiler. One record F1 with the text ATDT
    // under the name ANSI.VRK gives 01 00, 08, the eight name bytes, then 00 3B, 04 and ATDT: 18
    // bytes. Counts and key codes are stored low byte first.
    std::string t;
    t += char(recs.size() & 0xFF);
    t += char(recs.size() >> 8);
    t += char(stored.size());
    t += stored;
    for (const auto& [code, text] : recs) {
        t += char(code & 0xFF);
        t += char(code >> 8);
        // One byte holds the length, so a text here may have at most 255 bytes, the same limit the
        // compiler keeps.
        t += char(text.size());
        t += text;
    }
    return t;
}

// Makes a failed comparison of binary tables readable. The loop takes unsigned char because a
// negative char would print as eight digits; two digits, the space and the ending zero just fill
// the four bytes of b.
std::string hex(const std::string& s) {
    std::string h;
    char b[4];
    for (unsigned char c : s) {
        std::snprintf(b, sizeof b, "%02X ", c);
        h += b;
    }
    return h;
}

TEST(VrkRun, WorkedExampleAnsi) {
    TempDir d;
    write_file(d.file("ANSI.ASC"), "F1 ATDT\r\n");
    auto r = vrk(d.path(), {"ansi"});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, "");
    // The s suffix keeps the zero bytes, at which a plain C string would end. The literals are
    // split because a hex escape takes in all hex digits that follow: \x08 directly before ANSI
    // would be read as \x08A. The size check below guards against such a slip.
    const std::string want =
        "\x01\x00\x08"s
        "ANSI.VRK"
        "\x00\x3B\x04"s
        "ATDT";
    ASSERT_EQ(want.size(), 18u);
    EXPECT_EQ(hex(read_file(d.file("ANSI.BIN"))), hex(want));
}

TEST(VrkRun, NoParameter) {
    TempDir d;
    auto r = vrk(d.path(), {});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, BANNER + USAGE + "\r\nParameter ? ");
    // The exit code is 0 on errors too, so the tests tell success from failure by the output and
    // by the files left in the directory.
    EXPECT_TRUE(files(d.path()).empty());
}

TEST(VrkRun, MissingSource) {
    // The shown name is the one searched for. The base name goes to upper case while the directory
    // keeps its spelling: keys/Ansi becomes keys/ANSI.ASC. X.ASCII gets no extension added since
    // it already contains .ASC.
    const std::pair<std::string, std::string> cases[] = {
        {"ansi", "ANSI.ASC"},         {"ansi.asc", "ANSI.ASC"},       {"x.ascii", "X.ASCII"},
        {"test.txt", "TEST.TXT.ASC"}, {"keys/Ansi", "keys/ANSI.ASC"},
    };
    for (const auto& [param, shown] : cases) {
        SCOPED_TRACE(param);
        TempDir d;
        auto r = vrk(d.path(), {param});
        EXPECT_EQ(r.exit_code, 0);
        EXPECT_EQ(r.out, BANNER + USAGE + "\r\nUnable to find: " + shown);
        EXPECT_TRUE(files(d.path()).empty());
    }
}

struct NameCase {
    std::string on_disk, param, table_file, stored;
};

// Names as typed: case does not matter, ".ASC" is added only when the base name holds none,
// and the table takes the 8.3 form of the base name.
TEST(VrkRun, SourceAndTableNames) {
    // The base name is cut at its dot and then at eight characters: test.txt gives TEST, and
    // mykeyboard gives MYKEYBOA.
    const NameCase cases[] = {
        {"ANSI.ASC", "ansi", "ANSI.BIN", "ANSI.VRK"},
        {"ansi.asc", "ansi", "ANSI.BIN", "ANSI.VRK"},
        {"Ansi.Asc", "ANSI.ASC", "ANSI.BIN", "ANSI.VRK"},
        {"X.ASCII", "x.ascii", "X.BIN", "X.VRK"},
        {"ABCDEFGH.ASC", "abcdefgh", "ABCDEFGH.BIN", "ABCDEFGH.VRK"},
        {"test.txt.asc", "test.txt", "TEST.BIN", "TEST.VRK"},
        {"mykeyboard.asc", "mykeyboard", "MYKEYBOA.BIN", "MYKEYBOA.VRK"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.param);
        TempDir d;
        write_file(d.file(k.on_disk), "F2 x\r\n");
        auto r = vrk(d.path(), {k.param});
        EXPECT_EQ(r.exit_code, 0);
        EXPECT_EQ(r.out, "");
        std::vector<std::string> want = {k.on_disk, k.table_file};
        std::sort(want.begin(), want.end());
        // Comparing the whole listing also shows that the source keeps its name and that no
        // working file stays behind.
        EXPECT_EQ(files(d.path()), want);
        EXPECT_EQ(hex(read_file(d.file(k.table_file))), hex(table(k.stored, {{0x3C00, "x"}})));
    }
}

// A name with a directory reads that file and writes the table next to it; the stored
// name is the base name only.
TEST(VrkRun, NamesWithADirectory) {
    TempDir d;
    std::filesystem::create_directories(d.file("Keys/sub"));
    write_file(d.file("Keys/ansi.asc"), "F3 y\r\n");
    const std::string want = table("ANSI.VRK", {{0x3D00, "y"}});
    const std::pair<std::string, std::string> cases[] = {
        {d.path(), "Keys/ansi"},
        {d.file("Keys/sub"), "../ansi.asc"},
        {d.file("Keys/sub"), d.file("Keys/ansi")},
    };
    for (const auto& [cwd, param] : cases) {
        SCOPED_TRACE(param);
        // The cases share one directory, so the table of the case before must go first, or a run
        // that wrote nothing would still pass. On the first round there is nothing to remove,
        // which is no error.
        std::filesystem::remove(d.file("Keys/ANSI.BIN"));
        auto r = vrk(cwd, {param});
        EXPECT_EQ(r.exit_code, 0);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(hex(read_file(d.file("Keys/ANSI.BIN"))), hex(want));
        // Two of the cases run inside sub, so a table written to the working directory instead of
        // next to the source would show up here.
        EXPECT_TRUE(files(d.file("Keys/sub")).empty());
    }
}

TEST(VrkRun, NameTooLong) {
    // 63 characters and .ASC make 67, one more than the 66 that the next test shows to be
    // accepted.
    const std::string s63(63, 'n'), s66(66, 'n');
    const std::string cases[] = {
        s66 + ".asc",  // does not fit the name buffer
        s63,           // ".ASC" would not fit behind it
    };
    for (const auto& param : cases) {
        SCOPED_TRACE(param);
        TempDir d;
        // For the 63-character name the source does exist, so the refusal comes from the length
        // and not from a missing file.
        write_file(d.file(param + ".asc"), "F1 x\r\n");
        auto r = vrk(d.path(), {param});
        EXPECT_EQ(r.exit_code, 0);
        EXPECT_EQ(r.out, BANNER + USAGE + "\r\nName too long: " + param);
        EXPECT_EQ(files(d.path()).size(), 1u);
    }
}

TEST(VrkRun, NameOf66CharactersWithExtension) {
    TempDir d;
    // 62 characters and the four of .ASC give the 66 of the test's name.
    const std::string base(62, 'n');
    write_file(d.file(base + ".asc"), "F1 x\r\n");
    auto r = vrk(d.path(), {base});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(read_file(d.file("NNNNNNNN.BIN")), table("NNNNNNNN.VRK", {{0x3B00, "x"}}));
}

TEST(VrkRun, EmptySourceAndNoValidLine) {
    TempDir d;
    write_file(d.file("E.ASC"), "");
    auto r = vrk(d.path(), {"e"});
    EXPECT_EQ(r.out, "");
    // An empty source is no error: it gives a table of 8 bytes, a count of 0 and the name, and no
    // message.
    EXPECT_EQ(hex(read_file(d.file("E.BIN"))), hex("\x00\x00\x05"s
                                                   "E.VRK"));

    // The comment is skipped silently and the other two lines are reported. F1 is a key, but
    // without a space after it the line does not match. HELLO shows that a line is reported as it
    // was matched, in upper case up to its first space.
    write_file(d.file("N.ASC"), "; only a comment\r\nhello world\r\nF1\r\n");
    r = vrk(d.path(), {"n"});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, NOTFOUND + "HELLO world" + NOTFOUND + "F1");
    EXPECT_EQ(hex(read_file(d.file("N.BIN"))), hex("\x00\x00\x05"s
                                                   "N.VRK"));
}

TEST(VrkRun, ExistingTableIsReplaced) {
    TempDir d;
    write_file(d.file("A.ASC"), "F1 x\r\n");
    // Longer than the new table, which takes 3 + 5 + 4 = 12 bytes, so bytes of the old one left at
    // the end would make the comparison fail.
    write_file(d.file("A.BIN"), std::string(100, 'z'));
    auto r = vrk(d.path(), {"a"});
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(read_file(d.file("A.BIN")), table("A.VRK", {{0x3B00, "x"}}));
    EXPECT_EQ(files(d.path()), (std::vector<std::string>{"A.ASC", "A.BIN"}));
}

// One source text and what compiling it must give: the records in source order, the exact standard
// output and the exact standard error. The name only labels a failure.
struct SourceCase {
    std::string name, source;
    std::vector<std::pair<u16, std::string>> records;
    std::string out;
    std::string err = "";  // a last line without a line end that would have given output
};

// A 5000-byte source whose last line has no CR LF, and sources cut by the limit in a line
// that the rest ends (told by the limit's message) or does not.
std::string at_the_limit(const std::string& last) {
    std::string s = "F1 first\r\n";
    while (s.size() < 4990) s += "; filler\r\n";
    // The loop stops at exactly 4990 bytes, so this adds four zero bytes. The first six bytes of
    // last are then bytes 4995 to 5000, the end of what the limit lets in: all of "F2 end", but
    // only "F2 cut" of a longer line.
    s.resize(5000 - 6);
    return s + last;
}

TEST(VrkRun, MatchingRules) {
    const std::string a200(200, 'a'), a256(256, 'a');
    const std::string told = "\r\nThe last line has no line end and was not compiled => ";
    // Upper-casing stops at the first space, so an indented line gets none and must be typed as
    // listed. A tab may stand before a key name but not in place of the space after it. In the
    // line over 500 bytes, F1, its space, 200 letters and 297 spaces make exactly 500; what
    // follows is compiled as a line of its own, and the trailing spaces are not stored.
    const SourceCase cases[] = {
        {"shift and ctrl keys", "SF1 x\r\nCF10 y\r\n", {{0x5400, "x"}, {0x6700, "y"}}, ""},
        {"description later in the line", "F1 BS x\r\n", {{0x3B00, "BS x"}}, ""},
        {"upper-cased up to the first space", "f1 hello World\r\n", {{0x3B00, "hello World"}}, ""},
        {"indented: upper case needed",
         "   F2 text\r\n   f2 text\r\n",
         {{0x3C00, "text"}},
         NOTFOUND + "f2 text"},
        {"part after the space as written",
         "CTRL bksp x\r\nctrl BKSP x\r\n",
         {{0x0E7F, "x"}},
         NOTFOUND + "CTRL bksp x"},
        {"tabs", "\tF2 t\r\nF1\tx\r\n", {{0x3C00, "t"}}, NOTFOUND + "F1\tX"},
        {"comments",
         "; head\r\nF1 dial ; comment\r\nF1 a;b\r\n",
         {{0x3B00, "dial"}, {0x3B00, "a"}},
         ""},
        {"CR without LF drops up to the next CR",
         "F1 a\rF2 b\r\nF3 c\r\n",
         {{0x3B00, "a"}, {0x3D00, "c"}},
         ""},
        {"last line without CR LF", "F1 a\r\nF2 b", {{0x3B00, "a"}}, "", told + "F2 b"},
        {"LF line ends, the last without",
         "F1 hello\nF3 last line",
         {{0x3B00, "hello"}},
         "",
         told + "F3 last line"},
        {"indented last line", "F1 a\r\n  f3 Last  ", {{0x3B00, "a"}}, "", told + "f3 Last"},
        {"last line naming no key", "F1 a\r\nXX", {{0x3B00, "a"}}, "", told + "XX"},
        {"last line of one character", "F1 a\r\nx", {{0x3B00, "a"}}, ""},
        {"last line a comment", "F1 a\r\n; the end", {{0x3B00, "a"}}, ""},
        {"last line of spaces", "F1 a\r\n   ", {{0x3B00, "a"}}, ""},
        {"last line ended by a CR alone", "F1 a\r\nF2 cr\r", {{0x3B00, "a"}, {0x3C00, "cr"}}, ""},
        {"the whole source one line", "F1 only", {}, "", told + "F1 only"},
        {"5000 bytes, the last line without CR LF",
         at_the_limit("F2 end"),
         {{0x3B00, "first"}},
         "",
         told + "F2 end"},
        {"cut by the limit in a line the rest ends",
         at_the_limit("F2 cut by the limit\r\n"),
         {{0x3B00, "first"}},
         "\r\nOnly the first 5000 bytes were compiled, the rest was not: K.ASC"},
        {"cut by the limit in the last line",
         at_the_limit("F2 cut by the limit"),
         {{0x3B00, "first"}},
         "",
         told + "F2 cut"},
        {"1Ah after the last line", "F1 a\r\n\x1A", {{0x3B00, "a"}}, ""},
        {"a line over 500 bytes",
         "F1 " + a200 + std::string(297, ' ') + "XYF2 zzz\r\n",
         {{0x3B00, a200}, {0x3C00, "zzz"}},
         ""},
        {"sequence text over 255 bytes",
         "F1 " + a256 + "\r\nF2 ok\r\n",
         {{0x3C00, "ok"}},
         "\r\nKey Sequence longer than 255 bytes => F1 " + a256},
        {"escape byte as itself", "F1 \x1B[11~\r\n", {{0x3B00, "\x1B[11~"}}, ""},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        // A new directory for each case, so K.BIN can only come from this run.
        TempDir d;
        write_file(d.file("K.ASC"), k.source);
        auto r = vrk(d.path(), {"k"});
        EXPECT_EQ(r.exit_code, 0);
        EXPECT_EQ(r.out, k.out);
        EXPECT_EQ(r.err, k.err);
        EXPECT_EQ(hex(read_file(d.file("K.BIN"))), hex(table("K.VRK", k.records)));
    }
}

// Every description of the key table, in its listed spelling, with the key code the
// terminal program expects for it.
TEST(VrkRun, AllKeyDescriptions) {
    std::string source;
    std::vector<std::pair<u16, std::string>> want;
    int row = 1;
    for (const auto& [desc, code] : vrktest::KEYS) {
        // A different text for each key, row1, row2 and so on, so that two swapped codes or a lost
        // line cannot go unnoticed.
        const std::string text = "row" + std::to_string(row++);
        source += std::string(desc) + " " + text + "\r\n";
        want.push_back({code, text});
    }
    TempDir d;
    write_file(d.file("ALL.ASC"), source);
    auto r = vrk(d.path(), {"all"});
    // Also fails if the listed keys ever make the source longer than 5000 bytes, since the
    // compiler would then tell of the lines it left out.
    EXPECT_EQ(r.out, "");
    const std::string got = read_file(d.file("ALL.BIN"));
    const std::string expect = table("ALL.VRK", want);
    ASSERT_EQ(got.size(), expect.size());
    // Record by record, so that a failure names the key.
    size_t at = 3 + 7;
    // The walk starts at byte 10, behind the count (2), the name length (1) and ALL.VRK (7), and
    // moves on by 3 bytes and the text for each record. The equal sizes asserted above keep each
    // position inside both strings.
    for (const auto& [code, text] : want) {
        SCOPED_TRACE(text);
        EXPECT_EQ(hex(got.substr(at, 3 + text.size())), hex(expect.substr(at, 3 + text.size())));
        at += 3 + text.size();
    }
    EXPECT_EQ(got.substr(0, 10), expect.substr(0, 10));
}

TEST(VrkRun, SourceOver5000Bytes) {
    TempDir d;
    std::string src = "F1 first\r\n";
    while (src.size() < 4990) src += "; filler\r\n";
    // The source is 4990 bytes long at this point, so the limit falls inside this line: its first
    // ten bytes are read, its line end is not, and F2 gives no record.
    src += "F2 cut by the limit\r\nF3 never read\r\n";
    write_file(d.file("BIG.ASC"), src);
    auto r = vrk(d.path(), {"big"});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, "\r\nOnly the first 5000 bytes were compiled, the rest was not: BIG.ASC");
    EXPECT_EQ(read_file(d.file("BIG.BIN")), table("BIG.VRK", {{0x3B00, "first"}}));

    // Exactly 5000 bytes is the whole source.
    src.resize(5000 - 6);
    // The shortening to 4994 bytes kept "F2 c" of the cut line. The first of these three line ends
    // completes it, which is why a record F2 with the text c is expected, and the six bytes bring
    // the length to exactly 5000.
    src += "\r\n\r\n\r\n";
    write_file(d.file("BIG.ASC"), src);
    r = vrk(d.path(), {"big"});
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(read_file(d.file("BIG.BIN")), table("BIG.VRK", {{0x3B00, "first"}, {0x3C00, "c"}}));
}

// Reading is all the compiler does with its source.
TEST(VrkRun, ReadOnlySourceCompiles) {
    TempDir d;
    write_file(d.file("RO.ASC"), "F1 x\r\n");
    // With write permission gone, an ordinary user's attempt to open the source for writing would
    // fail.
    chmod(d.file("RO.ASC").c_str(), 0444);
    auto r = vrk(d.path(), {"ro"});
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(read_file(d.file("RO.BIN")), table("RO.VRK", {{0x3B00, "x"}}));
}

// A pattern passes the existence test but opens nothing: no empty table may be written,
// nor an existing one replaced.
TEST(VrkRun, SourceThatCannotBeOpened) {
    TempDir d;
    write_file(d.file("ansi.asc"), "F1 x\r\n");
    write_file(d.file("ANSI.BIN"), "kept");
    // The pattern matches ansi.asc, and the table for it would get a name of its own, so the
    // listing below would show a stray file as well as a changed ANSI.BIN.
    auto r = vrk(d.path(), {"an*"});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, "\r\nUnable to read: AN*.ASC");
    EXPECT_EQ(files(d.path()), (std::vector<std::string>{"ANSI.BIN", "ansi.asc"}));
    EXPECT_EQ(read_file(d.file("ANSI.BIN")), "kept");
}

TEST(VrkRun, TableThatCannotBeCreated) {
    TempDir d;
    write_file(d.file("A.ASC"), "F1 x\r\n");
    write_file(d.file("A.BIN"), "old");
    // Only the old table is read-only; its directory can still be written, so a new file could be
    // renamed over it. The compiler must refuse all the same and leave the old bytes.
    chmod(d.file("A.BIN").c_str(), 0444);
    auto r = vrk(d.path(), {"a"});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, "\r\nUnable to create: A.BIN");
    EXPECT_EQ(read_file(d.file("A.BIN")), "old");
    EXPECT_EQ(files(d.path()), (std::vector<std::string>{"A.ASC", "A.BIN"}));
}

// A directory of the table's name cannot be replaced either.
TEST(VrkRun, TableNameTakenByADirectory) {
    TempDir d;
    write_file(d.file("A.ASC"), "F1 x\r\n");
    std::filesystem::create_directory(d.file("A.BIN"));
    auto r = vrk(d.path(), {"a"});
    EXPECT_EQ(r.out, "\r\nUnable to create: A.BIN");
    EXPECT_EQ(files(d.path()), (std::vector<std::string>{"A.ASC", "A.BIN"}));
    EXPECT_TRUE(std::filesystem::is_directory(d.file("A.BIN")));
}

// Comment lines ending in eol, up to exactly n bytes after head.
std::string padded(std::string head, size_t n, const std::string& eol) {
    // Adds filler lines while enough room stays for a last comment of at least one x, which then
    // takes up the rest. From 10 bytes to n = 4993 with CR LF, 497 fillers leave 13 bytes: a
    // semicolon, ten x and the line end. The caller must leave room for at least the semicolon and
    // the line end, since the unsigned subtraction would wrap.
    const std::string filler = "; filler" + eol;
    while (n - head.size() >= filler.size() + 2 + eol.size()) head += filler;
    head += ";" + std::string(n - head.size() - 1 - eol.size(), 'x') + eol;
    EXPECT_EQ(head.size(), n);
    return head;
}

// The source's name follows directly, in the upper case the compiler gives it.
const std::string TRUNCATED = "\r\nOnly the first 5000 bytes were compiled, the rest was not: ";

// The message tells of a loss only when one took place: when reading the whole source would
// have compiled or reported a line that was not.
TEST(VrkRun, LimitOf5000BytesMessageIsTrue) {
    struct Case {
        std::string name, source;
        std::vector<std::pair<u16, std::string>> records;
        bool told;
    };
    const std::pair<u16, std::string> first{0x3B00, "first"}, cut{0x3C00, "cut"};
    // Bytes count from 1. After 4993 bytes of padding the six of "F2 cut" end at byte 4999, so its
    // CR is byte 5000 and the line still counts, though its LF is past the limit. One byte more of
    // padding moves the CR to 5001, and the record is lost and told of.
    const Case cases[] = {
        {"CR LF: the CR is byte 5000, its LF byte 5001",
         padded("F1 first\r\n", 4993, "\r\n") + "F2 cut\r\n",
         {first, cut},
         false},
        {"CR LF: the CR is byte 5001",
         padded("F1 first\r\n", 4994, "\r\n") + "F2 cut\r\n",
         {first},
         true},
        {"CR LF: the line end is bytes 4999 and 5000, one more line follows",
         padded("F1 first\r\n", 4992, "\r\n") + "F2 cut\r\nF3 z\r\n",
         {first, cut},
         true},
        {"LF: the LF is byte 5000, the last",
         padded("F1 first\n", 4993, "\n") + "F2 cut\n",
         {first, cut},
         false},
        {"LF: the LF is byte 5001", padded("F1 first\n", 4994, "\n") + "F2 cut\n", {first}, true},
        {"the rest holds only comments, blank and one-character lines and an unended line",
         padded("F1 first\r\n", 5000, "\r\n") + "; more\r\n\r\n   \r\nx\r\nF9 unended",
         {first},
         false},
        {"the rest holds an end-of-file byte",
         padded("F1 first\r\n", 5000, "\r\n") + "\x1A",
         {first},
         false},
        {"the rest: a lone CR drops the bytes after it",
         padded("F1 first\r\n", 4999, "\r\n") + "\rF9 z\r",
         {first},
         false},
        {"the rest holds a line that names no key",
         padded("F1 first\r\n", 5000, "\r\n") + "hello world\r\n",
         {first},
         true},
        {"the rest holds a key line after a comment longer than a read",
         padded("F1 first\r\n", 5000, "\r\n") + ";" + std::string(3000, 'c') + "\r\nF9 z\r\n",
         {first},
         true},
        {"LF: the rest holds only line ends and comments",
         padded("F1 first\n", 5000, "\n") + "\n\n; c\n",
         {first},
         false},
        {"LF: the rest holds a key line",
         padded("F1 first\n", 5000, "\n") + "F9 z\n",
         {first},
         true},
        {"LF: the line cut by the limit",
         padded("F1 first\n", 4990, "\n") + "F2 cut here\n",
         {first},
         true},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        TempDir d;
        write_file(d.file("BIG.ASC"), k.source);
        // A source under 5000 bytes would never reach the limit and the case would prove nothing,
        // so a wrongly padded one stops the test here.
        ASSERT_GT(k.source.size(), 4999u);
        auto r = vrk(d.path(), {"big"});
        EXPECT_EQ(r.exit_code, 0);
        EXPECT_EQ(r.out, k.told ? TRUNCATED + "BIG.ASC" : "");
        EXPECT_EQ(hex(read_file(d.file("BIG.BIN"))), hex(table("BIG.VRK", k.records)));
    }
}

// A source with no CR byte has LF line ends: each LF ends a line as CR LF does.
TEST(VrkRun, LfOnlySourceCompilesEveryLine) {
    TempDir d;
    write_file(d.file("t.asc"), "F1 a\nF2 b\nF3 c\n");
    auto r = vrk(d.path(), {"t"});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, "");
    // The literals are split before a, b and c because these are hex digits and would otherwise
    // become part of the escape in front of them.
    EXPECT_EQ(hex(read_file(d.file("T.BIN"))), hex("\x03\x00\x05"s
                                                   "T.VRK"
                                                   "\x00\x3B\x01"
                                                   "a"
                                                   "\x00\x3C\x01"
                                                   "b"
                                                   "\x00\x3D\x01"
                                                   "c"s));

    const SourceCase cases[] = {
        {"comments, indents, upper case",
         "; keys\n  F1 dial ; comment\nsf1 x\n\nctrl BKSP \x1B[3~\n",
         {{0x3B00, "dial"}, {0x5400, "x"}, {0x0E7F, "\x1B[3~"}},
         ""},
        {"not found", "hello world\nF2 y\n", {{0x3C00, "y"}}, NOTFOUND + "HELLO world"},
        {"last line without LF",
         "F1 a\nF2 b",
         {{0x3B00, "a"}},
         "",
         "\r\nThe last line has no line end and was not compiled => F2 b"},
        {"1Ah after the last line", "F1 a\n\x1A", {{0x3B00, "a"}}, ""},
    };
    // These cases share the directory of the run above, so each round overwrites K.ASC and
    // replaces the K.BIN of the round before.
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        write_file(d.file("K.ASC"), k.source);
        r = vrk(d.path(), {"k"});
        EXPECT_EQ(r.out, k.out);
        EXPECT_EQ(r.err, k.err);
        EXPECT_EQ(hex(read_file(d.file("K.BIN"))), hex(table("K.VRK", k.records)));
    }
}

// A CR anywhere in the source and it is read as before: lines end with CR LF.
TEST(VrkRun, SourceWithACrKeepsCrLfLineEnds) {
    // One CR decides how the whole source is read, even as its last byte. In the last case the LF
    // after a no longer separates lines as in the test before: it stays in the text of F1, and
    // everything from F2 up to the CR is dropped.
    const SourceCase cases[] = {
        {"CR alone: the first line only", "F1 a\rF2 b\rF3 c\r", {{0x3B00, "a"}}, ""},
        // The LF alone ends the first line and keeps its place in its text; the byte after
        // it starts a drop up to the next CR.
        // The last line, up to the drop, has no CR LF after it.
        {"mixed",
         "F1 a\nF2 b\r\nF3 c\r\nF4 d\nF5 e\n",
         {{0x3B00, "a\n"}, {0x3D00, "c"}},
         "",
         "\r\nThe last line has no line end and was not compiled => F4 d\n"},
        {"one CR at the very end", "F1 a\nF2 b\nF3 c\r", {{0x3B00, "a\n"}}, ""},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        TempDir d;
        write_file(d.file("K.ASC"), k.source);
        auto r = vrk(d.path(), {"k"});
        EXPECT_EQ(r.out, k.out);
        EXPECT_EQ(r.err, k.err);
        EXPECT_EQ(hex(read_file(d.file("K.BIN"))), hex(table("K.VRK", k.records)));
    }
}

// A small disk of its own, unmounted at the end of the scope; empty when mount is refused.
class SmallDisk {
  public:
    // Mounting needs rights that an ordinary user or a container often lacks. A refusal is
    // therefore kept as text for the caller to report and does not fail the test.
    explicit SmallDisk(const std::string& dir) : dir_(dir) {
        std::filesystem::create_directory(dir_);
        // errno is read directly after the failed call, before another call can change it.
        if (mount("tmpfs", dir_.c_str(), "tmpfs", 0, "size=16k") == 0)
            mounted_ = true;
        else
            refusal_ = std::strerror(errno);
    }
    ~SmallDisk() {
        // MNT_DETACH takes the mount out of the directory tree at once, even if something still
        // has a file open on it. A mount left in place would keep the enclosing temporary
        // directory from being removed.
        if (mounted_) umount2(dir_.c_str(), MNT_DETACH);
    }
    bool mounted() const { return mounted_; }
    const std::string& refusal() const { return refusal_; }
    // Fills what is left of the disk.
    void fill(const std::string& name) const {
        int fd = open((dir_ + "/" + name).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // A failed assertion returns from this method only; the calling test runs on, marked as
        // failed.
        ASSERT_GE(fd, 0);
        const std::string block(4096, 'f');
        // Whole blocks take most of the room; the single bytes afterwards use up what was too
        // small for a block, until not one more byte can be written.
        while (write(fd, block.data(), block.size()) > 0) {
        }
        while (write(fd, "f", 1) > 0) {
        }
        close(fd);
    }

  private:
    std::string dir_, refusal_;
    bool mounted_ = false;
};

// A full disk: the new table cannot be written; the old one stays byte for byte and no
// other file is left.
TEST(VrkRun, FailedWriteKeepsTheOldTable) {
    TempDir d;
    // Declared after the temporary directory, so it is destroyed first and the disk is unmounted
    // before the directory around it goes.
    SmallDisk disk(d.file("disk"));
    if (!disk.mounted()) GTEST_SKIP() << "mount of a tmpfs refused: " << disk.refusal();
    const std::string dir = d.file("disk");
    std::string source;
    for (int i = 1; i <= 10; i++)
        source += "F" + std::to_string(i) + " " + std::string(200, 'a') + "\r\n";
    write_file(dir + "/A.ASC", source);
    const std::string old = table("A.VRK", {{0x3B00, "old"}});
    write_file(dir + "/A.BIN", old);
    // The disk is filled only now, because the source and the old table need room on it first.
    disk.fill("FILL");
    auto r = vrk(dir, {"a"});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, "\r\nUnable to write: A.BIN");
    EXPECT_EQ(hex(read_file(dir + "/A.BIN")), hex(old));
    EXPECT_EQ(read_file(dir + "/A.ASC"), source);
    EXPECT_EQ(files(dir), (std::vector<std::string>{"A.ASC", "A.BIN", "FILL"}));

    // No old table: nothing is left either.
    std::filesystem::remove(dir + "/A.BIN");
    // Removing the old table gave back some room, so a second file has to take it before the write
    // can fail again.
    disk.fill("FILL2");
    r = vrk(dir, {"a"});
    EXPECT_EQ(r.out, "\r\nUnable to write: A.BIN");
    EXPECT_EQ(files(dir), (std::vector<std::string>{"A.ASC", "FILL", "FILL2"}));

    // With room again the table is written.
    std::filesystem::remove(dir + "/FILL");
    std::filesystem::remove(dir + "/FILL2");
    r = vrk(dir, {"a"});
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(files(dir), (std::vector<std::string>{"A.ASC", "A.BIN"}));
    // 3 bytes of count and name length, 5 for A.VRK, and ten records of 3 + 200 bytes: 2038 in
    // all.
    EXPECT_EQ(read_file(dir + "/A.BIN").size(), 3u + 5 + 10 * (3 + 200));
}

// The name is taken by a link to nothing: the finished table cannot be renamed to it, and
// its file is removed.
TEST(VrkRun, TableThatCannotTakeItsNameLeavesNothing) {
    TempDir d;
    write_file(d.file("A.ASC"), "F1 x\r\n");
    ASSERT_EQ(symlink("nowhere", d.file("A.BIN").c_str()), 0);
    auto r = vrk(d.path(), {"a"});
    EXPECT_EQ(r.exit_code, 0);
    // "Unable to write", not "Unable to create" as for a read-only table or a directory: here the
    // failure comes at the end, once the table has been written under another name.
    EXPECT_EQ(r.out, "\r\nUnable to write: A.BIN");
    // The listing names the link itself even though it leads nowhere, and would also show a file
    // "nowhere" created through it.
    EXPECT_EQ(files(d.path()), (std::vector<std::string>{"A.ASC", "A.BIN"}));
    EXPECT_TRUE(std::filesystem::is_symlink(d.file("A.BIN")));
}

// A table of the source's name is the source itself under another name: refused before
// anything is written.
TEST(VrkRun, TableThatIsTheSourceIsRefused) {
    const std::string source = "F1 x\r\nF2 y\r\n";
    // What ANSI.BIN is made to be: a hard or a symbolic link to the source, which may be
    // read-only. An empty target stands for the absolute path, known only once the temporary
    // directory exists.
    struct Case {
        std::string name;
        bool hard, read_only;
        std::string target;
    };
    const Case cases[] = {
        {"symbolic link", false, false, "ansi.asc"},
        {"symbolic link by another spelling", false, false, "./sub/../ansi.asc"},
        {"symbolic link, absolute", false, false, ""},
        {"hard link", true, false, "ansi.asc"},
        {"symbolic link to a read-only source", false, true, "ansi.asc"},
        {"hard link of a read-only source", true, true, "ansi.asc"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        TempDir d;
        // Needed by the target ./sub/../ansi.asc, which resolves only if sub exists, and used
        // below as a second working directory.
        std::filesystem::create_directory(d.file("sub"));
        write_file(d.file("ansi.asc"), source);
        if (k.read_only) chmod(d.file("ansi.asc").c_str(), 0444);
        const std::string target = k.target.empty() ? d.file("ansi.asc") : k.target;
        // link() looks its path up from the test's own working directory and so needs the full
        // one. The text of a symbolic link is resolved from the directory the link is in, so there
        // the bare name is enough.
        if (k.hard)
            ASSERT_EQ(link(d.file(target).c_str(), d.file("ANSI.BIN").c_str()), 0);
        else
            ASSERT_EQ(symlink(target.c_str(), d.file("ANSI.BIN").c_str()), 0);
        auto r = vrk(d.path(), {"ansi"});
        EXPECT_EQ(r.exit_code, 0);
        EXPECT_EQ(r.out, "\r\nUnable to create: ANSI.BIN");
        EXPECT_EQ(read_file(d.file("ansi.asc")), source);
        EXPECT_EQ(files(d.path()), (std::vector<std::string>{"ANSI.BIN", "ansi.asc", "sub"}));
        // The other name must still be the kind of link it was made as, not a new file put in its
        // place.
        EXPECT_EQ(std::filesystem::is_symlink(d.file("ANSI.BIN")), !k.hard);
        // The source under the other name, and from another directory.
        r = vrk(d.file("sub"), {"../ANSI.ASC"});
        // The message keeps the directory as typed, and the refusal does not depend on the
        // directory the compiler runs in.
        EXPECT_EQ(r.out, "\r\nUnable to create: ../ANSI.BIN");
        EXPECT_EQ(read_file(d.file("ansi.asc")), source);
        EXPECT_TRUE(files(d.file("sub")).empty());
    }
}

// A table that is a link to another file is replaced by the table itself; the file it led
// to stays as it was.
TEST(VrkRun, LinkedTableIsReplacedNotWrittenThrough) {
    TempDir d;
    write_file(d.file("A.ASC"), "F1 x\r\n");
    write_file(d.file("elsewhere"), "other");
    // Unlike the link to nothing above, this one leads to an existing file that is not the source,
    // and the run must succeed.
    ASSERT_EQ(symlink("elsewhere", d.file("A.BIN").c_str()), 0);
    auto r = vrk(d.path(), {"a"});
    EXPECT_EQ(r.out, "");
    EXPECT_FALSE(std::filesystem::is_symlink(d.file("A.BIN")));
    EXPECT_EQ(read_file(d.file("A.BIN")), table("A.VRK", {{0x3B00, "x"}}));
    EXPECT_EQ(read_file(d.file("elsewhere")), "other");
    EXPECT_EQ(files(d.path()), (std::vector<std::string>{"A.ASC", "A.BIN", "elsewhere"}));
}

}  // namespace

// A source that arrives through a FIFO in pieces is compiled whole.
TEST(VrkRun, SlowFifoSourceCompilesEveryPiece) {
    TempDir d;
    ASSERT_EQ(mkfifo(d.file("SLOW.ASC").c_str(), 0600), 0);
    // Started before the compiler because opening a FIFO for writing waits until the other side
    // opens it for reading. On the test's own thread that open would never return, as the compiler
    // would not have been started.
    std::thread writer([&] {
        int fd = ::open(d.file("SLOW.ASC").c_str(), O_WRONLY);
        // The second piece ends in the middle of "two" and the third begins with the rest, so a
        // compiler that took a short read for the end of the source would lose F2 and F3.
        for (const char* piece : {"F1 one\r\n", "F2 tw", "o\r\nF3 three\r\n"}) {
            // The pause lets the reader empty the FIFO between pieces, so that they arrive in
            // separate reads.
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            (void)!::write(fd, piece, std::strlen(piece));
        }
        ::close(fd);
    });
    auto r = vrk(d.path(), {"slow"});
    // A thread still joinable when its object is destroyed ends the whole process, so nothing
    // between its start and this line may leave the test early, such as a fatal assertion.
    writer.join();
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(hex(read_file(d.file("SLOW.BIN"))),
              hex(table("SLOW.VRK", {{0x3B00, "one"}, {0x3C00, "two"}, {0x3D00, "three"}})));
}
