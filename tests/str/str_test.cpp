/*
 * Tests the string routines of str.h against tables of texts, positions and limits. Most of these
 * routines edit a buffer in place, so the loops copy the table's literal into a local array or a
 * Guarded buffer before the call. Guarded then tells whether bytes past the permitted size were
 * changed. Besides the resulting text, the tests pin down the returned pointer or position, and
 * how null pointers, empty texts and limits that are just reached or just missed are treated.
 */
#include "lib/str/str.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace {

// A buffer with a canary after the bytes a routine may use.
struct Guarded {
    // A nonzero value, so that a stray terminator written past the limit is noticed as well as a
    // stray character.
    static constexpr char CANARY = 0x7E;
    char buf[700];
    // usable counts the terminator too. The text is copied without a length check and must fit in
    // buf, and usable must leave at least eight bytes of buf for intact() to read.
    explicit Guarded(const char* text, size_t usable) : usable_(usable) {
        std::memset(buf, CANARY, sizeof buf);
        std::strcpy(buf, text);
    }
    // Looks only at the eight bytes right after the usable part; a write further away goes
    // unnoticed.
    bool intact() const {
        for (size_t i = usable_; i < usable_ + 8; i++)
            if (buf[i] != CANARY) return false;
        return true;
    }
    std::string str() const { return buf; }

  private:
    size_t usable_;
};

// A null source behaves like "": nothing is appended, and inserting it at position 1 succeeds and
// returns 1. A null text to search, or a null text to search for, gives a null result.
TEST(Str, NullPointerIsTheEmptyString) {
    EXPECT_EQ(STR_LEN(nullptr), 0);
    char dest[8] = "XYZ";
    STR_CPY(dest, nullptr);
    EXPECT_STREQ(dest, "");
    STR_CPY(dest, "AB");
    STR_CAT(dest, nullptr);
    STRN_CAT(dest, nullptr, 8);
    EXPECT_STREQ(dest, "AB");
    EXPECT_EQ(STR_CMP(nullptr, ""), 0);
    EXPECT_EQ(STR_CMP(nullptr, "A"), 1);
    EXPECT_EQ(STR_CHAR(nullptr, 'A'), nullptr);
    EXPECT_EQ(STR_POS(nullptr, "A"), nullptr);
    EXPECT_EQ(STR_POS("A", nullptr), nullptr);
    EXPECT_EQ(STRN_INS(dest, nullptr, 1, 10), 1);
    EXPECT_STREQ(dest, "AB");
    // Writers given no buffer write nothing.
    STR_CPY(nullptr, "AB");
    STR_CAT(nullptr, "AB");
    STRN_CPY(nullptr, "AB", 4);
    STR_UPPER(nullptr);
    FILTERLEADINGSPACES(nullptr);
    NULLSTR(nullptr, 4);
    EXPECT_EQ(FILTERTRAILINGSPACES(nullptr), nullptr);
    EXPECT_EQ(STRNPAD(nullptr, 5, ' '), nullptr);
    EXPECT_EQ(STR_CPYTILCR(nullptr, "AB", 2), nullptr);
    EXPECT_EQ(ADDTRAILINGSLASH(nullptr), nullptr);
    EXPECT_EQ(REMOVETRAILINGSLASH(nullptr), nullptr);
    EXPECT_EQ(GETFILENAMEPTRFROMPATH(nullptr), nullptr);
    EXPECT_EQ(STRIPFILEEXT(nullptr), nullptr);
}

TEST(Str, LengthCopyAppend) {
    EXPECT_EQ(STR_LEN("ANSI.ASC"), 8);
    EXPECT_EQ(STR_LEN(""), 0);
    char dest[16];
    STR_CPY(dest, "NAME");
    STR_CAT(dest, ".BIN");
    EXPECT_STREQ(dest, "NAME.BIN");
    STR_CAT(dest, "");
    EXPECT_STREQ(dest, "NAME.BIN");
}

// The result points into the searched text itself, which is why it is compared with c.s plus an
// offset. Searching for 0 is no failure: in "ANSI.ASC" it gives offset 8, where the terminator
// stands.
TEST(Str, CharFindsTheFirstByte) {
    struct Case {
        const char* s;
        u16 c;
        int pos;  // -1: none
    } cases[] = {
        {"ANSI.ASC", '.', 4},     // a dot in the name
        {"ANSI", '.', -1},        // none
        {"A.B.C", '.', 1},        // the first one
        {"ANSI.ASC", 0, 8},       // the terminator
        {"ANSI.ASC", 0x012E, 4},  // only the low byte counts
        {"AB\xE9", 0xE9, 2},      // bytes above 7Fh
        {"abc", 'B', -1},         // exact, no case folding
        {"", 'A', -1},
    };
    for (const Case& c : cases) {
        char* r = STR_CHAR(c.s, c.c);
        if (c.pos < 0)
            EXPECT_EQ(r, nullptr) << c.s;
        else
            EXPECT_EQ(r, c.s + c.pos) << c.s;
    }
}

// An empty sub is never found, not even in an empty text, unlike strstr, which would return the
// start. In "AAAB" the try at offset 0 fails on the third byte, and the search must resume at
// offset 1, not after the bytes already compared, to find "AAB".
TEST(Str, PosFindsTheFirstOccurrence) {
    struct Case {
        const char* s;
        const char* sub;
        int pos;  // -1: none
    } cases[] = {
        {"X.ASCII", ".ASC", 1},
        {"SF1 A", "F1", 1},
        {"ABC", "", -1},
        {"", "A", -1},
        {"", "", -1},
        {"AB", "ABC", -1},  // sub longer than s
        {"ABC", "ABC", 0},
        {"ABC", "BC", 1},  // at the last possible position
        {"ABC", "C", 2},
        {"AAAB", "AAB", 1},  // a partial match first
        {"ABAB", "AB", 0},   // the leftmost wins
        {"ABC", "ABD", -1},
        {"ABCD", "CE", -1},  // the first byte found, the rest would pass
                             // the end
        {"abc", "B", -1},
    };
    for (const Case& c : cases) {
        char* r = STR_POS(c.s, c.sub);
        if (c.pos < 0)
            EXPECT_EQ(r, nullptr) << c.s << " / " << c.sub;
        else
            EXPECT_EQ(r, c.s + c.pos) << c.s << " / " << c.sub;
    }
}

// The size is that of the whole buffer, terminator included. With size 12 at most eleven
// characters fit, so "ABCDEFGH" takes only three more from ".BIN" and becomes "ABCDEFGH.BI".
TEST(Str, BoundedAppendAndCopy) {
    struct Case {
        const char* dest;
        const char* src;
        u16 size;
        const char* want;
    } cases[] = {
        {"NAME", ".BIN", 12, "NAME.BIN"},
        {"ABCDEFGH", ".BIN", 12, "ABCDEFGH.BI"},
        {"ABCDEFGHIJK", ".BIN", 12, "ABCDEFGHIJK"},      // already size - 1
        {"ABCDEFGHIJKLM", ".BIN", 12, "ABCDEFGHIJKLM"},  // longer: never shortened
        {"", "ABC", 1, ""},
        {"", "ABC", 4, "ABC"},
        {"AB", "", 12, "AB"},
    };
    for (const Case& c : cases) {
        // The buffer is size bytes (or the text already in it, when that is longer).
        size_t usable = std::max<size_t>(c.size, std::strlen(c.dest) + 1);
        Guarded g(c.dest, usable);
        STRN_CAT(g.buf, c.src, c.size);
        EXPECT_EQ(g.str(), c.want) << c.dest << " + " << c.src;
        EXPECT_TRUE(g.intact()) << c.dest << " + " << c.src;
    }

    Guarded zero("XY", 0);
    STRN_CAT(zero.buf, "ABC", 0);  // a buffer of no bytes takes nothing
    STRN_CPY(zero.buf, "ABC", 0);
    EXPECT_EQ(zero.str(), "XY");

    struct CpyCase {
        const char* src;
        u16 size;
        const char* want;
    } cpy[] = {
        {"ABC", 1, ""},
        {"ABCDEFG", 5, "ABCD"},
        {"AB", 5, "AB"},
    };
    for (const CpyCase& c : cpy) {
        Guarded g("OLD TEXT", 9);
        // Wipes the old text from offset size on, so that buf[size] holds a canary to check
        // afterwards. It also removes the old terminator, so the copy has to write its own. The
        // count 9 - c.size requires sizes of at most 9 in the table.
        std::memset(g.buf + c.size, Guarded::CANARY, 9 - c.size);
        STRN_CPY(g.buf, c.src, c.size);
        EXPECT_EQ(g.str(), c.want);
        EXPECT_EQ(g.buf[c.size], Guarded::CANARY) << c.src;
    }
}

TEST(Str, NullstrClearsExactlyCount) {
    char buf[6] = "ABCDE";
    NULLSTR(buf, 0);
    EXPECT_STREQ(buf, "ABCDE");
    NULLSTR(buf + 1, 3);
    // Compared as six raw bytes, since a C string comparison would stop at the first cleared byte
    // and miss that E is still there.
    EXPECT_EQ(std::string(buf, 6), std::string("A\0\0\0E\0", 6));
}

// The result is 1 when the first text sorts before the second and -1 when it sorts after, the
// opposite of strcmp; callers that sort must allow for it. The byte 80h counts as 128 and so comes
// after 'A' (65), where a signed char would come before it.
TEST(Str, CompareHasTheReversedSign) {
    struct Case {
        const char* a;
        const char* b;
        i16 want;
    } cases[] = {
        {"ABD", "ABC", -1}, {"ABC", "ABD", 1}, {"", "", 0},
        {"ABC", "ABC", 0},  {"AB", "ABC", 1},   // a beginning of the other is the smaller
        {"ABC", "AB", -1},  {"\x80", "A", -1},  // unsigned bytes
        {"a", "B", -1},                         // no case folding
    };
    for (const Case& c : cases) EXPECT_EQ(STR_CMP(c.a, c.b), c.want) << c.a << " vs " << c.b;
}

// The characters @ [ ` { are the direct neighbours of the letter ranges and catch a bound that is
// off by one. Only the low byte of the argument counts: 0x0161 is taken as 61h, 'a'.
TEST(Str, CaseConversionTouchesAsciiLettersOnly) {
    struct Case {
        u16 c;
        u8 upper;
        u16 lower;
    } cases[] = {
        {'a', 'A', 'a'},    {'z', 'Z', 'z'},    {'A', 'A', 'a'},    {'Z', 'Z', 'z'},
        {'@', '@', '@'},    {'[', '[', '['},    {'`', '`', '`'},    {'{', '{', '{'},
        {0xE1, 0xE1, 0xE1}, {0x0161, 'A', 'a'}, {0x1241, 'A', 'a'}, {'0', '0', '0'},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TO_UPPER(c.c), c.upper) << std::hex << c.c;
        EXPECT_EQ(TO_LOWER(c.c), c.lower) << std::hex << c.c;
    }
    char s[] = "abz AZ {`@[} \xE1\x81 09";
    STR_UPPER(s);
    EXPECT_STREQ(s, "ABZ AZ {`@[} \xE1\x81 09");
}

// max limits the length of the resulting text without its terminator: "ABEF" plus "CD" is six
// characters, accepted with max 6 and refused with 5. Success returns pos and refusal pos - 1,
// which wraps to 0xFFFF for position 0. A result of 4 can thus mean either, and only comparing it
// with the pos passed in tells which.
TEST(Str, BoundedInsert) {
    struct Case {
        const char* dest;
        const char* ins;
        u16 pos, max;
        u16 result;
        const char* want;
    } cases[] = {
        {"ABEF", "CD", 2, 10, 2, "ABCDEF"},
        {"ABEF", "CD", 2, 5, 1, "ABEF"},       // too long: refused with pos - 1
        {"ABEF", "CD", 0, 5, 0xFFFF, "ABEF"},  // refusal at position 0
        {"ABEF", "CD", 2, 6, 2, "ABCDEF"},     // exactly max
        {"ABEF", "CD", 0, 6, 0, "CDABEF"},
        {"ABEF", "CD", 4, 6, 4, "ABEFCD"},  // pos = len appends
        {"ABEF", "CD", 5, 10, 4, "ABEF"},   // pos past the end: refused
        {"", "XY", 0, 2, 0, "XY"},
        {"AB", "", 1, 2, 1, "AB"},
    };
    for (const Case& c : cases) {
        // One byte more than max, for the terminator.
        Guarded g(c.dest, c.max + 1);
        EXPECT_EQ(STRN_INS(g.buf, c.ins, c.pos, c.max), c.result) << c.dest << " " << c.pos;
        EXPECT_EQ(g.str(), c.want) << c.dest << " " << c.pos;
        EXPECT_TRUE(g.intact());
    }
}

TEST(Str, PadPointsAtTheTerminator) {
    struct Case {
        const char* s;
        u16 width;
        char pad;
        const char* want;
    } cases[] = {
        {"AB", 5, ' ', "AB   "}, {"ABCDEF", 3, ' ', "ABCDEF"}, {"ABC", 3, '*', "ABC"},
        {"", 2, '-', "--"},      {"AB", 0x0104, '.', "AB.."},  // width is 8-bit
        {"AB", 0, '.', "AB"},
    };
    for (const Case& c : cases) {
        // The usable size follows the low byte of the width, as the routine does: 0x0104 pads "AB"
        // to four characters, which with the terminator makes five bytes. A text longer than the
        // width keeps its own length.
        Guarded g(c.s, std::max<size_t>(u8(c.width), std::strlen(c.s)) + 1);
        char* end = STRNPAD(g.buf, c.width, u16(u8(c.pad)));
        EXPECT_EQ(g.str(), c.want);
        EXPECT_EQ(end, g.buf + std::strlen(c.want));
        EXPECT_TRUE(g.intact());
    }
    // 255 is the greatest width that eight bits can hold; a counter that wrapped there would stop
    // early or run past the 256 bytes.
    Guarded wide("X", 256);
    char* end = STRNPAD(wide.buf, 255, 'Y');
    EXPECT_EQ(end, wide.buf + 255);
    EXPECT_EQ(*end, 0);
    EXPECT_TRUE(wide.intact());
}

TEST(Str, LeadingAndTrailingSpaces) {
    struct Case {
        const char* s;
        const char* lead;   // after FILTERLEADINGSPACES
        const char* trail;  // after FILTERTRAILINGSPACES of the original
    } cases[] = {
        {"   AB", "AB", "   AB"},
        {"   ", "   ", ""},           // spaces only keep them, trailing empties them
        {"  \rX", "  \rX", "  \rX"},  // CR after the spaces: unchanged
        {"AB  ", "AB  ", "AB"},
        {"\tAB\t ", "\tAB\t ", "\tAB\t"},  // a tab is no space
        {"  A B  ", "A B  ", "  A B"},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        // Two copies, because both routines edit in place and the trail column applies to the
        // original text, not to one already stripped at the front.
        char a[16], b[16];
        std::strcpy(a, c.s);
        std::strcpy(b, c.s);
        FILTERLEADINGSPACES(a);
        EXPECT_STREQ(a, c.lead) << '[' << c.s << ']';
        EXPECT_EQ(FILTERTRAILINGSPACES(b), b);
        EXPECT_STREQ(b, c.trail) << '[' << c.s << ']';
    }
    // The leading filter leaves a text of nothing but spaces as it is, so it is the second call
    // that empties it.
    char s[] = "   ";
    FILTERLEADINGSPACES(s);
    FILTERTRAILINGSPACES(s);
    EXPECT_STREQ(s, "");
}

// max counts characters without the terminator, so 500 of them need 501 bytes. The copy ends at
// the first CR, which is not copied, or at max, and is terminated in both cases.
TEST(Str, CopyUntilCr) {
    std::string letters(600, 'Q');
    Guarded g("", 501);
    EXPECT_EQ(STR_CPYTILCR(g.buf, letters.c_str(), 500), g.buf);
    EXPECT_EQ(g.str(), std::string(500, 'Q'));
    EXPECT_TRUE(g.intact());

    struct Case {
        const char* src;
        u16 max;
        const char* want;
    } cases[] = {
        {"AB\rCD", 10, "AB"}, {"\rAB", 10, ""},    {"AB\nCD", 10, "AB\nCD"},  // only CR ends a line
        {"ABCD", 1, "A"},     {"ABCD", 4, "ABCD"},
    };
    for (const Case& c : cases) {
        Guarded h("", c.max + 1);
        STR_CPYTILCR(h.buf, c.src, c.max);
        EXPECT_EQ(h.str(), c.want);
        EXPECT_TRUE(h.intact());
    }
}

TEST(Str, TrailingSlash) {
    struct Case {
        const char* path;
        const char* added;
        const char* removed;
    } cases[] = {
        {"C:", "C:\\", "C:"},
        {"C:\\", "C:\\", "C:"},
        {"A", "A", "A"},
        {"\\", "\\", ""},
        {"", "", ""},
        {"C:\\DIR\\", "C:\\DIR\\", "C:\\DIR"},
        {"C:\\DIR", "C:\\DIR\\", "C:\\DIR"},
        {"DIR/", "DIR/\\", "DIR/"},  // only a backslash counts
    };
    for (const Case& c : cases) {
        char a[16], b[16];
        std::strcpy(a, c.path);
        std::strcpy(b, c.path);
        EXPECT_EQ(ADDTRAILINGSLASH(a), a);
        EXPECT_STREQ(a, c.added) << c.path;
        EXPECT_EQ(REMOVETRAILINGSLASH(b), b);
        EXPECT_STREQ(b, c.removed) << c.path;
    }
}

TEST(Str, FileNameAndExtension) {
    struct Case {
        const char* path;
        int name;  // offset of the file-name part
    } cases[] = {
        {"C:\\DIR\\FILE.EXT", 7}, {"C:FILE", 2}, {"\\FILE", 0}, {"FILE", 0},
        {"dir/sub/f", 8},         {"DIR\\", 4},  {":", 0},      {"", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GETFILENAMEPTRFROMPATH(c.path), c.path + c.name) << c.path;

    struct Ext {
        const char* path;
        const char* want;
    } ext[] = {
        {"NAME.EXT", "NAME"},
        {"NAME", "NAME"},
        {"A.B.C", "A"},
        {"C:\\D.X\\F", "C:\\D"},  // the first dot, wherever it is
    };
    for (const Ext& c : ext) {
        char p[16];
        // The extension is cut off in the buffer itself, so the path must first be copied out of
        // its literal, which may not be written to.
        std::strcpy(p, c.path);
        EXPECT_EQ(STRIPFILEEXT(p), p);
        EXPECT_STREQ(p, c.want);
    }
}

}  // namespace
