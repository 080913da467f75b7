// What a run loads at its start: a run of plain files loads neither libarchive nor FreeType
// (the fonts are compiled in), and where the build links the codecs and the C++ runtime in,
// nothing but the C library; a pack loads libarchive when it is read, and a libarchive that
// cannot be loaded is named with its package.
#include <gtest/gtest.h>

#include <string>

#include "seqrender/packlib.h"
#include "support/testutil.h"
#include "tests/seqrender/pack.h"

namespace {

using testutil::bin;
using testutil::run;

// The shared libraries the dynamic linker looked for during the run, one name a line.
std::string libraries_looked_for(const std::string& debug_err) {
    std::string names;
    const std::string key = "find library=";
    for (size_t at = debug_err.find(key); at != std::string::npos;
         at = debug_err.find(key, at + 1)) {
        const size_t from = at + key.size();
        names += debug_err.substr(from, debug_err.find_first_of(" \n", from) - from) + "\n";
    }
    return names;
}

TEST(SeqrenderStart, APackAloneLoadsLibarchiveAndNothingLoadsFreetype) {
    testutil::TempDir dir;
    testutil::write_file(dir.file("art.ans"), "\x1b[1;31mred\r\n");
    ASSERT_TRUE(srtest::write_zip(dir.file("pack.zip"), {{"in/pack.ans", "\x1b[32mgreen"}}));
    testutil::RunOptions o;
    o.cwd = dir.path();
    o.env = {"LD_DEBUG=libs"};

    const auto plain = run(bin("seqrender"), {"-o", "out", "art.ans"}, o);
    EXPECT_EQ(plain.exit_code, 0) << plain.err;
    EXPECT_TRUE(testutil::file_exists(dir.file("out/art.ans.png")));
    const std::string at_start = libraries_looked_for(plain.err);
    EXPECT_NE(at_start.find("libc.so"), std::string::npos) << plain.err.substr(0, 2000);
    EXPECT_EQ(at_start.find("libarchive"), std::string::npos) << at_start;
    EXPECT_EQ(at_start.find("libfreetype"), std::string::npos) << at_start;
#if ULV_STARTS_ON_LIBC
    // libdeflate, zlib, giflib and the C++ runtime linked in: the C library alone (its
    // maths part too, where the runtime asks for it).
    for (std::string rest = at_start; !rest.empty();) {
        const std::string lib = rest.substr(0, rest.find('\n'));
        rest.erase(0, lib.size() + 1);
        EXPECT_TRUE(lib == "libc.so.6" || lib == "libm.so.6") << at_start;
    }
#endif

    const auto packed = run(bin("seqrender"), {"-o", "out", "pack.zip"}, o);
    EXPECT_EQ(packed.exit_code, 0) << packed.err;
    EXPECT_TRUE(testutil::file_exists(dir.file("out/in/pack.ans.png")));
    const std::string with_pack = libraries_looked_for(packed.err);
    EXPECT_NE(with_pack.find(std::string(sr::PACK_LIBRARY) + "\n"), std::string::npos) << with_pack;
    EXPECT_EQ(with_pack.find("libfreetype"), std::string::npos) << with_pack;
}

TEST(SeqrenderStart, ALibarchiveThatCannotBeLoadedIsNamedWithItsPackage) {
    const sr::PackLib& lib = sr::pack_lib();
    ASSERT_TRUE(lib.loaded()) << lib.why;
    EXPECT_EQ(lib.why, "");
    struct Case {
        const char* file;
        const char* reason;
    };
    const Case cases[] = {
        {"libarchive-none.so.13", "libarchive-none.so.13: cannot open shared object file"},
        // Found, but not libarchive.
        {"libz.so.1", "the one installed lacks a function it needs"},
    };
    for (const Case& c : cases) {
        const sr::PackLib l = sr::load_pack_lib(c.file);
        EXPECT_FALSE(l.loaded()) << c.file;
        EXPECT_EQ(l.why.rfind(std::string("ZIP packs are read with ") + c.file +
                                  " (the Debian package libarchive13): ",
                              0),
                  0u)
            << l.why;
        EXPECT_NE(l.why.find(c.reason), std::string::npos) << l.why;
    }
}

}  // namespace
