// The host's drive: what it tells the kernel of Linux entries, and the changes it makes.
#include "pc/host/hostdrive.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>

#include "support/testutil.h"

namespace {

using pc::dos::Entry;

// Each test gets a fresh temporary folder of its own and works on the drive that host_drive()
// hands out by reference.
class HostDrive : public ::testing::Test {
  protected:
    // The root is resolved first, so that a path built by at() can equal what real_path() returns
    // even when the temporary folder is itself reached through a link.
    void SetUp() override { root = drive.real_path(tmp.path()); }
    std::string at(const std::string& name) const { return root + "/" + name; }
    testutil::TempDir tmp;
    pc::dos::Drive& drive = pc::host::host_drive();
    std::string root;
};

TEST_F(HostDrive, EntriesAsTheKernelSeesThem) {
    testutil::write_file(at("f.txt"), "12345");
    testutil::write_file(at("ro.txt"), "");
    ASSERT_EQ(chmod(at("ro.txt").c_str(), 0444), 0);
    ASSERT_EQ(::mkdir(at("dir").c_str(), 0755), 0);
    ASSERT_EQ(symlink("f.txt", at("link").c_str()), 0);
    // symlink() does not check its target, so this link can be made although "missing" never
    // exists.
    ASSERT_EQ(symlink("missing", at("dangling").c_str()), 0);
    // 2001-02-03 04:05:06 local time.
    struct tm tm {};
    // struct tm counts years from 1900 and months from 0: 101 and 1 stand for 2001 and February,
    // which Entry gives as 2001 and 2.
    tm.tm_year = 101;
    tm.tm_mon = 1;
    tm.tm_mday = 3;
    tm.tm_hour = 4;
    tm.tm_min = 5;
    tm.tm_sec = 6;
    // -1 lets mktime() work out daylight saving time itself, so the hour reads back as 4 in the
    // local zone.
    tm.tm_isdst = -1;
    struct timeval tv[2] = {{mktime(&tm), 0}, {mktime(&tm), 0}};
    ASSERT_EQ(utimes(at("f.txt").c_str(), tv), 0);

    Entry e;
    ASSERT_EQ(drive.stat(at("f.txt"), e), 0);
    EXPECT_FALSE(e.folder);
    EXPECT_TRUE(e.writable);
    EXPECT_EQ(e.size, 5u);
    EXPECT_EQ(e.modified.year, 2001);
    EXPECT_EQ(e.modified.month, 2);
    EXPECT_EQ(e.modified.day, 3);
    EXPECT_EQ(e.modified.hour, 4);
    EXPECT_EQ(e.modified.minute, 5);
    EXPECT_EQ(e.modified.second, 6);
    Entry through, link;
    ASSERT_EQ(drive.stat(at("link"), through), 0);
    // e must still hold f.txt for both comparisons; the later stat calls overwrite it.
    EXPECT_TRUE(pc::dos::same_entry(through, e)) << "a link is its target";
    ASSERT_EQ(drive.lstat(at("link"), link), 0);
    EXPECT_FALSE(pc::dos::same_entry(link, e)) << "lstat: the link itself";
    ASSERT_EQ(drive.stat(at("ro.txt"), e), 0);
    EXPECT_FALSE(e.writable);
    ASSERT_EQ(drive.stat(at("dir"), e), 0);
    EXPECT_TRUE(e.folder);
    EXPECT_EQ(e.size, 0u);
    EXPECT_EQ(drive.stat(at("dangling"), e), ENOENT);
    EXPECT_EQ(drive.lstat(at("dangling"), e), 0);
    // The path goes through a plain file, which is ENOTDIR and not ENOENT.
    EXPECT_EQ(drive.stat(at("f.txt/x"), e), ENOTDIR);

    std::vector<std::string> names;
    ASSERT_EQ(drive.list(root, names), 0);
    // Sorted because the test relies on no order from list(); the names come without "." and "..",
    // and the dangling link is among them.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"dangling", "dir", "f.txt", "link", "ro.txt"}));
    EXPECT_EQ(drive.list(at("none"), names), ENOENT);
    EXPECT_EQ(drive.list(at("f.txt"), names), ENOTDIR);
    EXPECT_EQ(drive.real_path(at("dir/../link")), at("f.txt"));
    // A missing part gives an empty string, even where ".." would cancel it on paper.
    EXPECT_EQ(drive.real_path(at("none/..")), "");
}

// The steps build on one another: d can be removed only once the rename has moved its file out to
// g.
TEST_F(HostDrive, ChangesAndTheirErrors) {
    EXPECT_EQ(drive.make_folder(at("d")), 0);
    EXPECT_EQ(drive.make_folder(at("d")), EEXIST);
    EXPECT_EQ(drive.make_folder(at("no/d")), ENOENT);
    testutil::write_file(at("d/f"), "x");
    EXPECT_EQ(drive.remove_folder(at("d")), ENOTEMPTY);
    EXPECT_EQ(drive.remove(at("d")), EISDIR);
    EXPECT_EQ(drive.rename(at("d/f"), at("g")), 0);
    EXPECT_EQ(testutil::read_file(at("g")), "x");
    EXPECT_EQ(drive.rename(at("d/f"), at("h")), ENOENT);
    EXPECT_EQ(drive.remove_folder(at("d")), 0);
    EXPECT_EQ(drive.remove(at("g")), 0);
    EXPECT_EQ(drive.remove(at("g")), ENOENT);
    std::vector<std::string> names;
    ASSERT_EQ(drive.list(root, names), 0);
    // The failed calls left nothing behind either: d and g are gone, and h was never made.
    EXPECT_TRUE(names.empty());
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    EXPECT_EQ(drive.current_folder(), cwd);
}

}  // namespace
