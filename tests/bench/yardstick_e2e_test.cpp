// minfilter, the bench's yardstick, beside the built filter: the same output file and the
// same final screen, byte for byte, on each kind of input the bench times, on small cases
// where a plain model of the screen most easily parts from the filter, and on every file of
// the shared corpus.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "support/testutil.h"

namespace {

using testutil::TempDir;
using namespace std::string_literals;

constexpr int COLS = 80;
constexpr size_t INPUT_BYTES = 300 * 1000;

// Where two byte strings first part: "" when they are the same.
std::string parting(const std::string& a, const std::string& b) {
    const size_t n = std::min(a.size(), b.size());
    size_t i = 0;
    while (i < n && a[i] == b[i]) i++;
    if (i == n && a.size() == b.size()) return "";
    char at[96];
    std::snprintf(at, sizeof at, "part at byte %zu of %zu and %zu", i, a.size(), b.size());
    std::string s = at;
    if (i < n) {
        std::snprintf(at, sizeof at, " (%02X against %02X; row %zu, column %zu as cells)",
                      unsigned((unsigned char)a[i]), unsigned((unsigned char)b[i]), i / 2 / COLS,
                      i / 2 % COLS);
        s += at;
    }
    return s;
}

// Both programs on the file at `path`; each difference of the outputs and of the final
// screens is told with `what`.
void expect_same(const std::string& path, const std::string& what) {
    TempDir dir;
    testutil::RunOptions o;
    o.cwd = dir.path();
    o.env = {"ULVERIN_DISPLAY=none", "ULVERIN_SNAPSHOT=" + dir.file("sf.bin")};
    const auto sf = testutil::run(testutil::bin("seqfilter"), {path, "sf.txt"}, o);
    ASSERT_EQ(sf.exit_code, 0) << what << ": " << sf.err;
    o.env = {};
    const auto mf = testutil::run(testutil::bin("minfilter"), {"-s", "mf.bin", path, "mf.txt"}, o);
    ASSERT_EQ(mf.exit_code, 0) << what << ": " << mf.err;
    const std::string screen = testutil::read_file(dir.file("sf.bin"));
    EXPECT_EQ(screen.size(), size_t(25 * COLS * 2)) << what;
    EXPECT_EQ(
        parting(testutil::read_file(dir.file("sf.txt")), testutil::read_file(dir.file("mf.txt"))),
        "")
        << what << ": the output files (seqfilter's, minfilter's)";
    EXPECT_EQ(parting(screen, testutil::read_file(dir.file("mf.bin"))), "")
        << what << ": the final screens (seqfilter's, minfilter's)";
}

void expect_same_bytes(const std::string& input, const std::string& what) {
    TempDir dir;
    testutil::write_file(dir.file("in.cap"), input);
    expect_same(dir.file("in.cap"), what);
}

// The first INPUT_BYTES of what gen_capture writes for `mode`: the end cuts a code or a
// sequence more often than not, which both must leave unfinished alike.
std::string generated(const std::string& mode) {
    TempDir dir;
    std::vector<std::string> args = {"1"};
    if (!mode.empty()) args.push_back(mode);
    const auto r = testutil::run(testutil::bin("gen_capture"), args);
    EXPECT_EQ(r.exit_code, 0) << mode;
    EXPECT_GE(r.out.size(), INPUT_BYTES) << mode;
    return r.out.substr(0, INPUT_BYTES);
}

// The bench's real art: the corpus's ANSI files one after another, over and over.
std::string art() {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(testutil::corpus_dir() + "/ans")) {
        std::string ext = e.path().extension().string();
        std::transform(ext.begin(), ext.end(), ext.begin(), ::tolower);
        if (ext == ".ans") names.push_back(e.path().string());
    }
    std::sort(names.begin(), names.end());
    std::string once;
    for (const std::string& n : names) once += testutil::read_file(n);
    std::string s;
    while (!once.empty() && s.size() < INPUT_BYTES) s += once;
    return s.substr(0, INPUT_BYTES);
}

// About `size` bytes of codes of every kind with operands of every sort, ANSI sequences with
// odd parameters and finals, control characters and text, in no order: what the bench's
// inputs, made to look like captures, leave untried. The same bytes for the same seed.
std::string mixed(unsigned seed, size_t size) {
    unsigned long long state = 0x2545F4914F6CDD1Dull * (seed + 1);
    auto next = [&](unsigned n) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return unsigned(state % n);
    };
    auto operand = [&] {
        static const unsigned char odd[] = {0, 1, 2, 0x18, 0x19, 0x50, 0x7F, 0x80, 0xFE, 0xFF};
        return char(next(2) ? odd[next(sizeof odd)] : next(256));
    };
    std::string s;
    while (s.size() < size) {
        switch (next(10)) {
            case 0:  // ^V and any command byte, and some bytes after it
                s += '\x16';
                s += char(next(0x1B));
                for (unsigned i = next(7); i; i--) s += operand();
                break;
            case 1:  // a repeat of any character
                s += '\x19';
                s += operand();
                s += operand();
                break;
            case 2: {  // a pattern of codes and text, its length now and then not its own
                std::string p;
                for (unsigned i = next(6); i; i--) {
                    p += next(2) ? "\x16" : "\x19";
                    p += operand();
                    p += operand();
                    p += "ab\r\n";
                }
                s += "\x16\x19";
                s += char(next(5) ? p.size() : next(256));
                s += p;
                s += operand();
                break;
            }
            case 3: {  // ANSI with up to sixteen parameters of up to three digits
                s += "\x1b[";
                for (unsigned i = next(4) ? next(5) : next(17); i; i--)
                    s += std::to_string(next(300)) + (next(4) ? ";" : ";;");
                static const char finals[] = "ABCDHfsunJKm?x\r";
                s += finals[next(sizeof finals)];
                break;
            }
            case 4:  // control characters the screen acts on
                for (unsigned i = 1 + next(5); i; i--) s += "\t\b\a\n\r\x0b\x01\x0c"[next(8)];
                break;
            case 5:
                s += "\x16\x08";
                s += operand();
                s += operand();
                break;
            default:
                for (unsigned i = next(100); i; i--) s += char(' ' + next(95));
                break;
        }
    }
    return s;
}

TEST(Yardstick, SameAsTheFilterOnEachKindOfBenchInput) {
    ASSERT_FALSE(testutil::corpus_dir().empty()) << "no corpus";
    expect_same_bytes(generated(""), "the synthetic capture");
    expect_same_bytes(art(), "the real art");
    expect_same_bytes(generated("dense"), "the dense capture");
    expect_same_bytes(generated("avatar"), "the AVATAR capture");
}

// Many short inputs, not one long one: only the final screens are compared, and a long input
// clears away most of what the screens did on the way.
TEST(Yardstick, SameAsTheFilterOnCodesOfEveryKindInNoOrder) {
    for (unsigned seed = 0; seed < 200; seed++)
        expect_same_bytes(mixed(seed, 200 + seed * 15),
                          "codes in no order, seed " + std::to_string(seed));
}

TEST(Yardstick, SameAsTheFilterWhereTheScreenIsHardestToModel) {
    static const struct {
        const char* what;
        std::string input;
    } CASES[] = {
        {"a pattern leaves a clear's operands half given: a go to takes its row from them, "
         "the next clear its attribute",
         "\x16\x19\x04\x16\x0c\x5f\x02\x01\x16\x08\x01\x16\x0c\x80Y."s},
        {"the cursor far below the window: a clear to the end scrolls for itself, the next "
         "character again",
         "\x1b[2Jone\r\ntwo\x16\x08\xc8\x05\x1b[Jx"s},
        {"a tab in the last column and one in attribute 0",
         "\x1b[1;80H\ta\x16\x01\x00\x1b[5;78H\tb"s},
        {"a clear of an area that runs past the window's last row",
         "\x1b[24;1Hbottom\x16\x0c\x1e\x05\x4fz"s},
        {"repeats of a line feed, a carriage return, a backspace and a form feed",
         "row\x19\n\x30x\x19\r\x02y\x19\x08\x05z\x19\x0c\x01w"s},
        {"an area scrolled, and one whose rows cross",
         "a\r\nb\r\nc\x16\x0a\x02\x01\x05\x03\x14"
         "d\x16\x0a\x01\x09\x00\x03\x4f"s},
        {"save, a move below the window and restore", "ab\x1b[s\x1b[30B\x1b[99Ccd\x1b[uef"s},
        {"save far below the screen: the restore leaves the row",
         "\x16\x08\x40\x05\x1b[s\x1b[Hx\x1b[uy"s},
        {"the cursor more rows below the window than it has: every row scrolls away",
         "\x1b[24;1Hlast\x1b[99;1Hx"s},
        {"parameters past the first twenty characters of a sequence",
         "\x1b[" + std::string(30, ';') + "5;10Hx"},
        {"a sequence ended by a code, and one cut by the end", "\x1b[3\x19-\x05m\x1b[12;3"s},
        {"a repeat of no characters with the cursor below the window: nothing scrolls",
         "a\x16\x08\x60\x01\x19-\x00"s},
        {"patterns of text and repeats alone drawn down past the window's last row, with a "
         "repeat of none; one whose repeat lacks its count; one longer than its room; one "
         "repeating a character below the space",
         "\x1b[23;70H\x16\x19\x09"
         "ab\x19\xdb\x28z\x19-\x00\xc8\x16\x19\x04xy\x19=\x05\x16\x19\x70"s +
             std::string(99, 'q') + "\x19#\x05" + std::string(10, 'r') +
             "\x03\x16\x19\x04"
             "a\x19\x01\x03\x02end"},
        {"a pattern cut by the end",
         "\x16\x19\x10"
         "abc"s},
    };
    for (const auto& c : CASES) expect_same_bytes(c.input, c.what);
}

TEST(Yardstick, SameAsTheFilterOnEveryCorpusFile) {
    const std::string corpus = testutil::corpus_dir();
    ASSERT_FALSE(corpus.empty()) << "no corpus";
    std::vector<std::string> files;
    for (const auto& e : std::filesystem::recursive_directory_iterator(corpus))
        if (e.is_regular_file()) files.push_back(e.path().string());
    std::sort(files.begin(), files.end());
    ASSERT_GT(files.size(), 40u);
    for (const std::string& f : files) expect_same(f, f.substr(corpus.size() + 1));
}

}  // namespace
