// End to end: an input that may only be read is filtered like any other; the filter never
// writes to its input. Other failures to open it are told as before.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "seqfilter/seqfilter.h"
#include "support/testutil.h"

namespace {

using testutil::TempDir;

const std::string CAPTURE = "\x1b[2J\x1b[1;33mart\x16\x01\x1f on\r\n\x19-\x05 read only\r\n";
const std::string FILTERED = "art on\r\n read only\r\n";

testutil::RunResult run_in(const std::string& cwd, const std::vector<std::string>& args) {
    testutil::RunOptions o;
    o.cwd = cwd;
    return testutil::run(testutil::bin("seqfilter"), args, o);
}

// Restores a folder's write permission at the end, so that the temporary tree can go.
struct Writable {
    std::string path;
    ~Writable() { chmod(path.c_str(), 0755); }
};

TEST(SeqfilterReadOnlyInput, IsFilteredAndLeftAsItWas) {
    TempDir dir;
    std::filesystem::create_directory(dir.file("locked"));
    testutil::write_file(dir.file("art.ans"), CAPTURE);
    testutil::write_file(dir.file("locked/art.ans"), CAPTURE);
    testutil::write_file(dir.file("locked/plain.ans"), CAPTURE);
    ASSERT_EQ(chmod(dir.file("art.ans").c_str(), 0444), 0);
    ASSERT_EQ(chmod(dir.file("locked/art.ans").c_str(), 0444), 0);
    // A folder without write permission: files the user may not change, kept by another.
    ASSERT_EQ(chmod(dir.file("locked").c_str(), 0555), 0);
    Writable restore{dir.file("locked")};
    for (const std::string input : {"art.ans", "locked/art.ans", "locked/plain.ans"}) {
        SCOPED_TRACE(input);
        std::filesystem::remove(dir.file("out.txt"));
        auto r = run_in(dir.path(), {input, "out.txt"});
        EXPECT_EQ(r.exit_code, 0) << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(testutil::read_file(dir.file("out.txt")), FILTERED);
        EXPECT_EQ(testutil::read_file(dir.file(input)), CAPTURE);
    }
    struct stat st {};
    ASSERT_EQ(stat(dir.file("art.ans").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0444u);
}

TEST(SeqfilterReadOnlyInput, OtherFailuresAreToldAsBefore) {
    TempDir dir;
    std::filesystem::create_directory(dir.file("folder"));
    const std::string banner(BANNER_TEXT, BANNER_LEN);
    struct Case {
        std::string input, out;
    };
    const Case cases[] = {
        {"missing.ans", banner + "File Not Found missing.ans"},
        {"nodir/art.ans", banner + "Path Not Found nodir/art.ans"},
        // A folder is refused for reading as for writing.
        {"folder", banner + "Access Denied folder"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.input);
        auto r = run_in(dir.path(), {k.input, "out.txt"});
        EXPECT_EQ(r.exit_code, 0);
        EXPECT_EQ(r.out, k.out);
        EXPECT_FALSE(testutil::file_exists(dir.file("out.txt")));
    }
}

}  // namespace
