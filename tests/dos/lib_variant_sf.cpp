// The seqfilter build: FILECLOSE does not flush other files; a bare drive given to
// CHANGEDIR is selected and returned.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "lib/dos/dos.h"
#include "pc/dos.h"
#include "pc/machine.h"
#include "pc/settings.h"
#include "support/testutil.h"

namespace {

class LibVariantSf : public ::testing::Test {
  protected:
    void SetUp() override {
        pc::settings().drive_c = dir.path();
        pc::init();
    }
    testutil::TempDir dir;
};

TEST_F(LibVariantSf, CloseFlushesOnlyItsOwnFile) {
    u16 a = FILECREATE("A.TXT", 0);
    u16 b = FILECREATE("B.TXT", 0);
    ASSERT_NE(a, 0);
    ASSERT_NE(b, 0);
    ASSERT_EQ(FILEWRITE("ABC", 3, a), 3);
    ASSERT_EQ(FILEWRITE("XY", 2, b), 2);
    EXPECT_EQ(FILECLOSE(b), 0);
    EXPECT_EQ(DOSERROR.code, 0);
    EXPECT_EQ(testutil::read_file(dir.file("B.TXT")), "XY");
    // A's three bytes are still in the kernel's buffer, so the host file is empty until A is
    // closed itself.
    EXPECT_EQ(testutil::read_file(dir.file("A.TXT")), "");
    FILECLOSE(a);
    EXPECT_EQ(testutil::read_file(dir.file("A.TXT")), "ABC");
}

TEST_F(LibVariantSf, BareDriveSelectsAndReturnsThePath) {
    ASSERT_EQ(mkdir(dir.file("SUB").c_str(), 0755), 0);
    ASSERT_NE(CHANGEDIR("C:\\SUB"), nullptr);
    // Moving to Z: first means the bare "c:" has a drive change to make.
    SETCURRENTDISK(25);
    const char* drive = "c:";
    EXPECT_EQ(CHANGEDIR(drive), drive);
    EXPECT_EQ(DOSERROR.code, 0);
    EXPECT_EQ(u8(pc::dos::current_drive().ax), 2);
    char buf[67];
    ASSERT_NE(GETCURDIR(buf), nullptr);
    // Selecting the drive leaves its directory alone: C: is still in SUB, where it was before the
    // move to Z:.
    EXPECT_STREQ(buf, "C:\\SUB");
    // VERIFYDIR passes on what CHANGEDIR gives for a bare drive, here the caller's pointer.
    EXPECT_EQ(VERIFYDIR(drive), drive);
}

}  // namespace
