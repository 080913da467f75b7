// The normaliser and the line compiler on source text in memory.
#include <gtest/gtest.h>

#include <cctype>
#include <iterator>
#include <string>

#include "pc/machine.h"
#include "tests/vrk/vrk_helpers.h"
#include "tests/vrk/vrk_keys.h"

using namespace vrktest;
using namespace std::string_literals;

namespace {

// Drives the compiler's stages on text held in memory and compares buffers, records and output
// with expected values. The Normalise tests load SOURCEBUF, run NORMALISESOURCE and read the
// result back; the LineCompiler tests hand single lines to COMPILELINE; the Lines tests chain
// load, normalise and COMPILELINES in that order. The stages share globals: SOURCEEND marks the
// end of the text, LFENDS tells which line ends apply, RECORDPTR and ENTRYCOUNT show how much has
// been stored. A last test holds KEYTABLE against the KEYS list.
struct NormCase {
    std::string name, in, out;
};

TEST(Normalise, RewritesInPlace) {
    const NormCase cases[] = {
        {"empty", "", ""},
        {"upper-cases up to the first space", "f1 hello World\r\n", "F1 hello World\r\n"},
        {"a tab is not a space", "f1\tx y\r\n", "F1\tX y\r\n"},
        {"indent stops upper-casing", "   f2 text\r\n", "   f2 text\r\n"},
        {"every line starts over", "a b\r\nc d\r\n", "A b\r\nC d\r\n"},
        {"comment to the end of the line", "F1 dial ; comment\r\nF2 x\r\n", "F1 dial \r\nF2 x\r\n"},
        {"semicolon inside the text", "F1 a;b\r\n", "F1 a\r\n"},
        {"comment line", "; all of it\r\nF1 a\r\n", "\r\nF1 a\r\n"},
        {"LF in a comment is dropped", "; x\ny\r\nF1 z\r\n", "\r\nF1 z\r\n"},
        {"zero bytes are dropped",
         "F\0"s
         "1 x\0y\r\n",
         "F1 xy\r\n"},
        {"bytes after a lone CR go up to the next CR", "F1 a\rF2 b\r\nF3 c\r\n",
         "F1 a\r\r\nF3 c\r\n"},
        {"CR CR LF", "F1 a\r\r\nF2 b\r\n", "F1 a\r\r\n"},
        {"lone LF", "F1 a\nF2 b\r\nF3 c\r\n", "F1 a\n\r\nF3 c\r\n"},
        {"no CR at all: each LF a line end, kept as a CR", "a\n\nb c", "A\r\rB c"},
        {"CR at the very end", "f1 x\r", "F1 x\r"},
        {"end-of-file byte stays", "F1 x\r\n\x1A", "F1 x\r\n\x1A"},
        {"only a to z change", "\xE1\x7B@z\x80 q", "\xE1\x7B@Z\x80 q"},
        {"upper-casing stops for good at the first space", "ctrl bksp x\r\n", "CTRL bksp x\r\n"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        load_source(k.in);
        NORMALISESOURCE();
        EXPECT_EQ(normalised(), k.out);
        // SOURCEEND points past the two zero bytes that close the text, so an empty text gives
        // SOURCEBUF + 2. This is an ASSERT because the next two checks read back through the
        // pointer.
        ASSERT_EQ(SOURCEEND, SOURCEBUF + k.out.size() + 2);
        EXPECT_EQ(SOURCEEND[-1], 0);
        EXPECT_EQ(SOURCEEND[-2], 0);
    }
}

// A text without any CR has LF line ends: each LF ends a line as CR LF does elsewhere, so a
// comment ends there and the next line is upper-cased up to its first space.
TEST(Normalise, LfLineEnds) {
    const NormCase cases[] = {
        {"lines", "f1 a\nf2 b\nf3 c\n", "F1 a\rF2 b\rF3 c\r"},
        {"comments end at the LF", "f1 dial ; x\n; all\nf2 y\n", "F1 dial \r\rF2 y\r"},
        {"upper-casing starts over", "ctrl bksp x\nab c\n", "CTRL bksp x\rAB c\r"},
        {"zero bytes dropped",
         "F\0"s
         "1 x\0\n",
         "F1 x\r"},
        {"last line without a line end", "f1 a\nf2 b", "F1 a\rF2 b"},
        {"end-of-file byte", "F1 x\n\x1A", "F1 x\r\x1A"},
        {"no line end at all", "f1 x", "F1 x"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        load_source(k.in);
        NORMALISESOURCE();
        // LFENDS is 1 when the text holds no CR, not when it holds an LF: the case with no line
        // end at all expects 1 too.
        EXPECT_EQ(LFENDS, 1);
        EXPECT_EQ(normalised(), k.out);
        ASSERT_EQ(SOURCEEND, SOURCEBUF + k.out.size() + 2);
    }
}

// One CR anywhere, even after every LF, and the text has CR LF line ends as before.
TEST(Normalise, OneCrKeepsCrLfLineEnds) {
    // With a CR in the text an LF no longer counts as a full line end: in "f1 a\nf2 b\r" the LF is
    // kept, but the bytes f2 b after it are dropped up to the CR.
    const NormCase cases[] = {
        {"CR at the end", "f1 a\nf2 b\r", "F1 a\n\r"},
        {"CR LF at the end", "f1 a\nf2 b\nf3 c\r\n", "F1 a\n\r\n"},
        {"CR alone lines", "f1 a\rf2 b\rf3 c\r", "F1 a\r\r\r"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        load_source(k.in);
        NORMALISESOURCE();
        // load_source leaves LFENDS alone, so after a test that ended with 1 this holds because
        // NORMALISESOURCE sets the flag anew for the text it is given.
        EXPECT_EQ(LFENDS, 0);
        EXPECT_EQ(normalised(), k.out);
    }
}

// The largest source: SOURCEMAX bytes plus the two closing zeros fill SOURCEBUF to its last byte,
// which puts SOURCEEND one past the array. With no space in it, the whole text is upper-cased.
TEST(Normalise, FullBufferEndsWithinIt) {
    load_source(std::string(SOURCEMAX, 'x'));
    NORMALISESOURCE();
    EXPECT_EQ(SOURCEEND, SOURCEBUF + sizeof SOURCEBUF);
    EXPECT_EQ(normalised(), std::string(SOURCEMAX, 'X'));
}

class LineCompiler : public ::testing::Test {
  protected:
    // Runs once before each TEST_F, not before each case of a loop, so a loop over compile() that
    // stores records has to rewind RECORDPTR and ENTRYCOUNT itself.
    void SetUp() override {
        pc::init();
        ENTRYCOUNT = 0;
        RECORDPTR = RECORDBUF;
    }
    // One line through COMPILELINE; returns what it wrote to standard output.
    std::string compile(const std::string& line) {
        std::string copy = line.substr(0, LINEMAX);
        // The loop runs one step past the text to write the closing zero, so up to LINEMAX + 1
        // bytes of LINEBUF are set.
        for (size_t i = 0; i <= copy.size(); i++) LINEBUF[i] = i < copy.size() ? copy[i] : 0;
        CaptureStdout cap;
        COMPILELINE(LINEBUF);
        return cap.take();
    }
};

const std::string NOTFOUND = "\r\nKey Press Description not found => ";
const std::string TOOLONG = "\r\nKey Sequence longer than 255 bytes => ";

struct LineCase {
    std::string line;
    u16 code;  // 0: no record
    std::string text;
};

TEST_F(LineCompiler, NamesTheKey) {
    // The place in the line decides, not the order of the table: "SF1 x" also holds "F1 " one byte
    // later, yet gives 0x5400 although F1 is listed first, and in "F1 BS x" the F1 wins over BS,
    // which is listed before it.
    const LineCase cases[] = {
        {"F1 ATDT", 0x3B00, "ATDT"},
        {"SF1 x", 0x5400, "x"},
        {"CF10 x", 0x6700, "x"},
        {"F10 x", 0x4400, "x"},
        {"F1 BS x", 0x3B00, "BS x"},      // a description later in the line
        {"xyz F2 text", 0x3C00, "text"},  // bytes before the description are ignored
        {"\tF2 text", 0x3C00, "text"},
        {"F1   a  b", 0x3B00, "a  b"},  // leading spaces of the text go, inner stay
        {"TAB x", 0x0F09, "x"},
        {"CTRL+I x", 0x1709, "x"},
        {"CTRL BKSP x", 0x0E7F, "x"},
        {"CTRL ENTER \x1B[A", 0x1C0A, "\x1B[A"},  // a byte stands for itself
        {"CTRL \\/| x", 0x2B1C, "x"},
        {"KEYPAD7 x", 0x4737, "x"},
        {"HOME/7 x", 0x4700, "x"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.line);
        RECORDPTR = RECORDBUF;
        ENTRYCOUNT = 0;
        EXPECT_EQ(compile(k.line), "");
        ASSERT_EQ(ENTRYCOUNT, 1);
        EXPECT_EQ(records(), (std::vector<Record>{{k.code, k.text}}));
    }
}

TEST_F(LineCompiler, ReportsLinesThatNameNoKey) {
    const std::string cases[] = {
        "F1",           // a key needs a text
        "F1\tx",        // a tab does not separate
        "CTRL bksp x",  // the part after the space must be upper case
        "F10x F1 y",    // only the first occurrence of F1 counts, and it is not followed by a space
        "ESC x",       "ab",
    };
    for (const auto& line : cases) {
        SCOPED_TRACE(line);
        EXPECT_EQ(compile(line), NOTFOUND + line);
        EXPECT_EQ(ENTRYCOUNT, 0);
        EXPECT_EQ(RECORDPTR, RECORDBUF);
    }
}

TEST_F(LineCompiler, ShortLinesPassSilently) {
    // Lines of fewer than two bytes give neither a record nor a message; "ab" in the test above is
    // already long enough to be reported.
    for (const std::string line : {"", "x"}) {
        EXPECT_EQ(compile(line), "");
        EXPECT_EQ(RECORDPTR, RECORDBUF);
    }
}

TEST_F(LineCompiler, TextOf255BytesFitsAndLongerIsRefused) {
    // A record keeps its text length in one byte, so 255 is the most it can hold: 2 bytes of code,
    // 1 of length and 255 of text make 258.
    const std::string longest(TEXTMAX, 'a');
    EXPECT_EQ(compile("F1 " + longest), "");
    EXPECT_EQ(records(), (std::vector<Record>{{0x3B00, longest}}));

    // With one byte more the line is refused and echoed whole, not cut to fit. The count and the
    // pointer still show just the first record.
    const std::string line = "F2 " + longest + "b";
    EXPECT_EQ(compile(line), TOOLONG + line);
    EXPECT_EQ(ENTRYCOUNT, 1);
    EXPECT_EQ(RECORDPTR, RECORDBUF + 3 + TEXTMAX);
}

TEST_F(LineCompiler, NeverWritesPastRecordBuf) {
    // Five bytes are left. "F1 abc" needs 2 + 1 + 3 = 6 and is dropped without a message; "F1 ab"
    // needs exactly 5 and brings RECORDPTR to the end of the buffer.
    RECORDPTR = RECORDBUF + RECORDMAX - 5;
    EXPECT_EQ(compile("F1 abc"), "");
    EXPECT_EQ(RECORDPTR, RECORDBUF + RECORDMAX - 5);
    EXPECT_EQ(compile("F1 ab"), "");
    EXPECT_EQ(RECORDPTR, RECORDBUF + RECORDMAX);
}

class Lines : public LineCompiler {
  protected:
    // Normalised text through COMPILELINES; returns what it wrote to standard output.
    std::string run(const std::string& source) {
        // Nothing here rewinds RECORDPTR or ENTRYCOUNT, so the expectations for single cases below
        // depend on COMPILELINES starting both afresh.
        load_source(source);
        NORMALISESOURCE();
        CaptureStdout cap;
        COMPILELINES();
        return cap.take();
    }
};

struct LinesCase {
    std::string name, source;
    std::vector<Record> want;
    std::string out;
};

TEST_F(Lines, CompileLineByLine) {
    const std::string a200(200, 'a');
    // In the long case 3 + 200 + 297 bytes make exactly 500. The filling is spaces because
    // trailing ones are trimmed, which keeps the text at 200 bytes; 297 more letters would be
    // refused as over 255.
    const LinesCase cases[] = {
        {"empty", "", {}, ""},
        {"two lines, same key, in order", "F1 a\r\nF1 b\r\n", {{0x3B00, "a"}, {0x3B00, "b"}}, ""},
        {"first line in full", "F5 x\r\n; c\r\n\r\nF6 y\r\n", {{0x3F00, "x"}, {0x4000, "y"}}, ""},
        {"last line without CR LF is lost", "F1 a\r\nF2 b", {{0x3B00, "a"}}, ""},
        {"last line ended by CR alone counts",
         "F1 a\r\nF2 b\r",
         {{0x3B00, "a"}, {0x3C00, "b"}},
         ""},
        {"1Ah after the last line changes nothing", "F1 a\r\n\x1A", {{0x3B00, "a"}}, ""},
        {"blank, comment and one-character lines",
         "   \r\n;x\r\nq\r\nF3 c\r\n",
         {{0x3D00, "c"}},
         ""},
        {"not found goes on", "zz top\r\nF4 d\r\n", {{0x3E00, "d"}}, NOTFOUND + "ZZ top"},
        {"trailing spaces trimmed", "F1 a  \r\n", {{0x3B00, "a"}}, ""},
        {"a line over 500 bytes: first 500, two passed over, rest a line",
         "F1 " + a200 + std::string(297, ' ') + "XYF2 zzz\r\n",
         {{0x3B00, a200}, {0x3C00, "zzz"}},
         ""},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(run(k.source), k.out);
        EXPECT_EQ(records(), k.want);
        EXPECT_EQ(ENTRYCOUNT, k.want.size());
    }
}

// A source without a CR compiles as the same source with CR LF for every LF would.
TEST_F(Lines, LfLineEndsCompileAsCrLf) {
    const std::string a200(200, 'a'), line500 = "F1 " + a200 + std::string(297, ' ');
    const LinesCase cases[] = {
        {"every line", "F1 a\nF2 b\nF3 c\n", {{0x3B00, "a"}, {0x3C00, "b"}, {0x3D00, "c"}}, ""},
        {"first line in full", "F5 x\n; c\n\nF6 y\n", {{0x3F00, "x"}, {0x4000, "y"}}, ""},
        {"last line without LF is lost", "F1 a\nF2 b", {{0x3B00, "a"}}, ""},
        {"1Ah after the last line changes nothing", "F1 a\n\x1A", {{0x3B00, "a"}}, ""},
        {"blank, comment and one-character lines", "   \n;x\nq\nF3 c\n", {{0x3D00, "c"}}, ""},
        {"not found goes on", "zz top\nF4 d\n", {{0x3E00, "d"}}, NOTFOUND + "ZZ top"},
        {"a line of 500 bytes", line500 + "\nF2 z\n", {{0x3B00, a200}, {0x3C00, "z"}}, ""},
        {"a line of 501 bytes: the byte and the LF passed over",
         line500 + "Q\nF2 z\n",
         {{0x3B00, a200}, {0x3C00, "z"}},
         ""},
        {"a line over 500 bytes: first 500, two passed over, rest a line",
         line500 + "XYF2 zzz\n",
         {{0x3B00, a200}, {0x3C00, "zzz"}},
         ""},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(run(k.source), k.out);
        EXPECT_EQ(LFENDS, 1);
        EXPECT_EQ(records(), k.want);
        EXPECT_EQ(ENTRYCOUNT, k.want.size());
        // The same lines with CR LF.
        std::string crlf;
        // Turns each LF into CR LF. In the 501-byte case Q and the CR are then the two bytes
        // passed over and the LF begins the next line; F2 is still found, as bytes before a
        // description are ignored.
        for (char c : k.source) crlf += c == '\n' ? "\r\n" : std::string(1, c);
        EXPECT_EQ(run(crlf), k.out);
        EXPECT_EQ(records(), k.want);
    }
}

}  // namespace

namespace {

// The table in its listed order; descriptions compare in the upper case they are matched in.
TEST(KeyTable, ListedOrderAndCodes) {
    ASSERT_EQ(std::size(KEYTABLE), std::size(KEYS));
    for (size_t i = 0; i < std::size(KEYS); i++) {
        SCOPED_TRACE(KEYS[i].first);
        std::string want = KEYS[i].first, got = KEYTABLE[i].desc;
        // Both sides are upper-cased because a compile earlier in the same process may have
        // changed the case of KEYTABLE's descriptions. The cast is needed since toupper is
        // undefined for negative char values.
        for (char& c : want) c = char(std::toupper(static_cast<unsigned char>(c)));
        for (char& c : got) c = char(std::toupper(static_cast<unsigned char>(c)));
        EXPECT_EQ(got, want);
        EXPECT_EQ(KEYTABLE[i].code, KEYS[i].second);
    }
}

}  // namespace
