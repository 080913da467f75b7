// The VRK build: FILECLOSE has DOS flush every disk buffer; a bare drive given to
// CHANGEDIR is selected and gives no path back.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "lib/dos/dos.h"
#include "pc/dos.h"
#include "pc/machine.h"
#include "pc/settings.h"
#include "support/testutil.h"

namespace {

class LibVariantVrk : public ::testing::Test {
  protected:
    void SetUp() override {
        pc::settings().drive_c = dir.path();
        pc::init();
    }
    testutil::TempDir dir;
};

TEST_F(LibVariantVrk, CloseFlushesEveryFile) {
    u16 a = FILECREATE("A.TXT", 0);
    u16 b = FILECREATE("B.TXT", 0);
    ASSERT_NE(a, 0);
    ASSERT_NE(b, 0);
    ASSERT_EQ(FILEWRITE("ABC", 3, a), 3);
    ASSERT_EQ(testutil::read_file(dir.file("A.TXT")), "");  // still in the kernel's buffer
    FILECLOSE(0);                                           // closes and flushes nothing
    EXPECT_EQ(testutil::read_file(dir.file("A.TXT")), "");
    EXPECT_EQ(FILECLOSE(b), 0);
    EXPECT_EQ(testutil::read_file(dir.file("A.TXT")), "ABC");
    FILECLOSE(a);
}

TEST_F(LibVariantVrk, BareDriveSelectsAndGivesNoPath) {
    ASSERT_EQ(mkdir(dir.file("SUB").c_str(), 0755), 0);
    ASSERT_NE(CHANGEDIR("C:\\SUB"), nullptr);
    SETCURRENTDISK(25);
    EXPECT_EQ(CHANGEDIR("c:"), nullptr);
    EXPECT_EQ(DOSERROR.code, 0);  // not a failure: nothing is recorded
    EXPECT_EQ(u8(pc::dos::current_drive().ax), 2);
    char buf[67];
    ASSERT_NE(GETCURDIR(buf), nullptr);
    EXPECT_STREQ(buf, "C:\\SUB");  // the drive's directory is left as it was
    EXPECT_EQ(VERIFYDIR("C:"), nullptr);
}

}  // namespace
