// Find first and next: wild cards, attributes, 8.3 aliases and the transfer area.
#include <sys/time.h>

#include <cstring>
#include <vector>

#include "dos/kernel_fixture.h"

namespace {

// Runs DOS searches over a small host directory and checks names, end codes and the raw bytes of
// the transfer area. SetUp fills drive C: and hands dta to the kernel; all() then drives
// find_first and find_next, reading each name from dta and leaving the code that ended the search
// in last. Tests of layout and resumption call the kernel directly, because all() keeps only
// names. Each test gets a fresh machine and directory, so files added by one are not seen by
// another.
class Find : public KernelTest {
  protected:
    void SetUp() override {
        KernelTest::SetUp();
        put("a.txt", "1");
        put("b.TXT", "22");
        put("readme", "333");
        put("longfilename.txt", "long one");
        put("longfilename2.txt", "long two");
        put("archive.tar.gz", "");
        put(".hidden", "");
        ::mkdir(host("sub").c_str(), 0777);
        ::mkdir(host("sub.dir").c_str(), 0777);
        // This has to follow KernelTest::SetUp, which starts the machine: a fresh machine has a
        // transfer area of its own.
        dos::set_dta(dta);
    }

    // Every name a search finds.
    std::vector<std::string> all(const char* pattern, u16 attr = 0x20) {
        std::vector<std::string> out;
        dos::Res r = dos::find_first(pattern, attr);
        while (!r.cf) {
            // Each successful call overwrites the same area, so the name is copied out before the
            // next find_next.
            out.push_back(reinterpret_cast<const char*>(dta + 30));
            r = dos::find_next();
        }
        // Holds the failing call's code whether find_first or find_next ended the loop, so a bad
        // path can be told from a search that ran out.
        last = r.ax;
        return out;
    }

    // Larger than the 43 bytes a search fills, so that a write past the end can be seen.
    u8 dta[64] = {};
    u16 last = 0;
};

using V = std::vector<std::string>;

TEST_F(Find, WildCardsMatchAsOnDos) {
    struct Case {
        const char* pattern;
        V want;
    };
    // An alias has six letters of the name, ~ and a number, then the last extension:
    // archive.tar.gz becomes ARCHIV~1.GZ. The wanted names are in search order, since the vectors
    // are compared element by element.
    const Case cases[] = {
        {"*.*", {"A.TXT", "ARCHIV~1.GZ", "B.TXT", "LONGFI~1.TXT", "LONGFI~2.TXT", "README"}},
        {"*", {"README"}},  // no extension
        {"*.", {"README"}},
        {"?.txt", {"A.TXT", "B.TXT"}},
        {"????????.???",
         {"A.TXT", "ARCHIV~1.GZ", "B.TXT", "LONGFI~1.TXT", "LONGFI~2.TXT", "README"}},
        {"long*.t?t", {"LONGFI~1.TXT", "LONGFI~2.TXT"}},
        {"*.tx", {}},
        {"r*", {"README"}},
        {"readme.*", {"README"}},
        {"longfi~1.txt", {"LONGFI~1.TXT"}},
        {"b.txt", {"B.TXT"}},
        {"longfilename2.txt", {"LONGFI~2.TXT"}},  // a plain long name finds its file
        {"C:\\*.gz", {"ARCHIV~1.GZ"}},
        {"sub\\*.*", {}},
        {"*.zip", {}},
    };
    for (const Case& c : cases) {
        V got = all(c.pattern);
        EXPECT_EQ(got, c.want) << c.pattern;
        EXPECT_EQ(last, u16(dos::Err::NoMoreFiles)) << c.pattern;
    }
    EXPECT_EQ(all("nodir\\*.*"), V{});
    EXPECT_EQ(last, u16(dos::Err::PathNotFound));
}

TEST_F(Find, DirectoriesAndHiddenNamesOnlyWhenAsked) {
    EXPECT_EQ(all("sub"), V{});
    EXPECT_EQ(all("s*.*"), V{});
    EXPECT_EQ(all("s*.*", 0x10), (V{"SUB", "SUB.DIR"}));
    // The failed find_next that ended the search leaves this byte alone, so it still describes
    // SUB.DIR.
    EXPECT_EQ(dta[21], 0x10);
    // The hidden bit adds names to the normal ones rather than selecting only hidden ones.
    // HIDDEN~1 comes first, which fits the order of the host names, where .hidden precedes a.txt.
    EXPECT_EQ(all("*.*", 0x02), (V{"HIDDEN~1", "A.TXT", "ARCHIV~1.GZ", "B.TXT", "LONGFI~1.TXT",
                                   "LONGFI~2.TXT", "README"}));
    EXPECT_EQ(all("*.*", 0x08), V{}) << "no volume label";
}

TEST_F(Find, AliasesOpenTheirFilesAndAvoidRealNames) {
    EXPECT_EQ(contents("LONGFI~1.TXT"), "long one");
    EXPECT_EQ(contents("longfi~2.txt"), "long two");
    EXPECT_EQ(contents("LONGFI~3.TXT"), "<error 2>");
    // A real name of the alias form keeps it; the long name takes the next number.
    put("LONGFI~1.TXT", "real");
    EXPECT_EQ(all("longfi*.*"), (V{"LONGFI~1.TXT", "LONGFI~2.TXT", "LONGFI~3.TXT"}));
    EXPECT_EQ(contents("LONGFI~1.TXT"), "real");
    EXPECT_EQ(contents("LONGFI~2.TXT"), "long one");
    EXPECT_EQ(contents("LONGFI~3.TXT"), "long two");
    // The same listing gives the same aliases every time.
    EXPECT_EQ(all("*.*"), all("*.*"));
}

TEST_F(Find, TheTransferAreaHoldsTheDosLayout) {
    // 70000 is 65536 + 4464, so the size needs its upper 16-bit word too.
    put("ro.dat", std::string(70000, 'x'));
    chmod(host("ro.dat").c_str(), 0444);
    // 1999-12-31 23:59:58 local time.
    struct tm tm {};
    tm.tm_year = 99;
    tm.tm_mon = 11;
    tm.tm_mday = 31;
    tm.tm_hour = 23;
    tm.tm_min = 59;
    tm.tm_sec = 58;
    // Lets mktime work out whether daylight saving applies, so the local time stays 23:59:58.
    tm.tm_isdst = -1;
    struct timeval tv[2] = {{mktime(&tm), 0}, {mktime(&tm), 0}};
    utimes(host("ro.dat").c_str(), tv);
    std::memset(dta, 0xAA, sizeof dta);
    ASSERT_FALSE(dos::find_first("RO.DAT", 0x20).cf);
    EXPECT_EQ(dta[21], 0x21) << "archive, read-only";
    // DOS keeps seconds in steps of two: 58 is stored as 29.
    EXPECT_EQ(dta[22] | dta[23] << 8, (23 << 11) | (59 << 5) | 29);
    // The year counts from 1980, so 1999 is 19, and the month from 1, unlike tm_mon.
    EXPECT_EQ(dta[24] | dta[25] << 8, (19 << 9) | (12 << 5) | 31);
    EXPECT_EQ(u32(dta[26] | dta[27] << 8 | dta[28] << 16 | dta[29] << 24), 70000u);
    EXPECT_STREQ(reinterpret_cast<char*>(dta + 30), "RO.DAT");
    // The name field is bytes 30 to 42. RO.DAT and its terminator end at 36, and the rest must be
    // cleared of the 0xAA fill.
    for (int i = 37; i < 43; i++) EXPECT_EQ(dta[i], 0) << i;
    EXPECT_EQ(dta[43], 0xAA) << "43 bytes only";
    EXPECT_EQ(dos::find_next().ax, u16(dos::Err::NoMoreFiles));
    EXPECT_EQ(dos::find_next().ax, u16(dos::Err::NoMoreFiles));
}

TEST_F(Find, SearchesGoOnFromTheAreaTheyAreGiven) {
    u8 other[43];
    ASSERT_FALSE(dos::find_first("*.txt", 0x20).cf);
    EXPECT_STREQ(reinterpret_cast<char*>(dta + 30), "A.TXT");
    dos::set_dta(other);
    ASSERT_FALSE(dos::find_first("*.gz", 0x20).cf);
    dos::set_dta(dta);
    // The *.gz search ran in between, yet this one goes on after A.TXT because its own area is
    // current again.
    ASSERT_FALSE(dos::find_next().cf);
    EXPECT_STREQ(reinterpret_cast<char*>(dta + 30), "B.TXT");
    dos::set_dta(other);
    EXPECT_EQ(dos::find_next().ax, u16(dos::Err::NoMoreFiles));
    // An area that never held a search has nothing to go on with.
    u8 blank[43] = {};
    dos::set_dta(blank);
    EXPECT_EQ(dos::find_next().ax, u16(dos::Err::NoMoreFiles));
    // Bytes that are not zero but belong to no search must also end in a plain error.
    std::memset(blank, 0xFF, sizeof blank);
    EXPECT_EQ(dos::find_next().ax, u16(dos::Err::NoMoreFiles));
}

TEST_F(Find, TheDefaultTransferAreaIsTheKernels) {
    // SetUp pointed the area at dta; starting the machine again brings back the default one.
    pc::init();
    u8* d = dos::get_dta();
    ASSERT_NE(d, nullptr);
    ASSERT_FALSE(dos::find_first("readme", 0x20).cf);
    EXPECT_STREQ(reinterpret_cast<char*>(d + 30), "README");
}

}  // namespace
