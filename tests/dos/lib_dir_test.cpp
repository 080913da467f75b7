/*
 * Checks the library's directory, search and drive routines against an emulated DOS whose C: is a
 * temporary host directory. Each test goes through one fixture, then compares what a routine
 * returns with the state it leaves behind: DOSERROR, the current drive and directory, the transfer
 * area, or the host directory itself. DOSERROR is global and the fixture does not reset it, so
 * tests that care about an old record put code 2 there first and see whether it is replaced,
 * cleared or kept.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <set>
#include <string>

#include "lib/dos/dos.h"
#include "pc/dos.h"
#include "pc/machine.h"
#include "pc/settings.h"
#include "support/testutil.h"

namespace {

class LibDir : public ::testing::Test {
  protected:
    // The C: setting has to be in place before init starts the machine on it.
    void SetUp() override {
        pc::settings().drive_c = dir.path();
        pc::init();
    }
    void make_dir(const char* name) { ASSERT_EQ(mkdir(dir.file(name).c_str(), 0755), 0); }
    // A failed call becomes a readable text, since a std::string cannot be built from a null
    // pointer. The 67 bytes are "C:\" plus the 64 that DOS may fill for a current directory.
    std::string curdir() {
        char buf[67];
        return GETCURDIR(buf) ? buf : "(failed)";
    }
    testutil::TempDir dir;
};

TEST_F(LibDir, CurrentDirectoryForms) {
    make_dir("SUB");
    make_dir("SUB/DEEP");
    char buf[67];
    // Filled with a nonzero byte, so the terminating zero must come from GETCURDIR. The root is
    // given as a bare "C:", with no backslash after it.
    std::memset(buf, 0x7E, sizeof buf);
    EXPECT_EQ(GETCURDIR(buf), buf);
    EXPECT_STREQ(buf, "C:");
    EXPECT_EQ(DOSERROR.code, 0);

    const char* sub = "C:\\SUB";
    // This compares pointers: on success the caller's own argument comes back.
    EXPECT_EQ(CHANGEDIR(sub), sub);
    EXPECT_EQ(curdir(), "C:\\SUB");
    EXPECT_NE(CHANGEDIR("DEEP"), nullptr);  // relative to the current directory
    EXPECT_EQ(curdir(), "C:\\SUB\\DEEP");
    EXPECT_NE(CHANGEDIR("\\"), nullptr);
    EXPECT_EQ(curdir(), "C:");
}

TEST_F(LibDir, ChangeDirAcceptsALowerCaseDrive) {
    make_dir("TMP");
    // Leaving C: first makes the lower-case "c:" do a real drive change. The directory then reads
    // back in upper case.
    ASSERT_NE(CHANGEDIR("z:\\"), nullptr);
    EXPECT_EQ(curdir().substr(0, 2), "Z:");
    const char* path = "c:\\tmp";
    EXPECT_EQ(CHANGEDIR(path), path);
    EXPECT_EQ(DOSERROR.code, 0);
    EXPECT_EQ(curdir(), "C:\\TMP");
}

TEST_F(LibDir, ChangeDirFailureIsRecorded) {
    DOSERROR = {2, DOSERR_TABLE[2]};
    EXPECT_EQ(CHANGEDIR("C:\\NOWHERE"), nullptr);
    EXPECT_EQ(DOSERROR.code, 3);
    EXPECT_STREQ(DOSERROR.text, "Path Not Found");
    EXPECT_EQ(curdir(), "C:");
}

TEST_F(LibDir, BareDriveThatDoesNotExist) {
    // Y: is no drive: the selection is ignored, and the bare drive changes no directory.
    make_dir("SUB");
    ASSERT_NE(CHANGEDIR("C:\\SUB"), nullptr);
    CHANGEDIR("Y:");
    EXPECT_EQ(DOSERROR.code, 0);
    EXPECT_EQ(curdir(), "C:\\SUB");
}

TEST_F(LibDir, VerifyDirRestoresTheStartingDirectory) {
    make_dir("SUB");
    const char* sub = "C:\\SUB";
    // VERIFYDIR tries the change and then goes back. Because going back clears the record, a
    // caller learns of a failure from the null result and not from DOSERROR.
    EXPECT_EQ(VERIFYDIR(sub), sub);
    EXPECT_EQ(curdir(), "C:");  // started in the root: back in the root

    DOSERROR = {2, DOSERR_TABLE[2]};
    EXPECT_EQ(VERIFYDIR("C:\\NOWHERE"), nullptr);
    EXPECT_EQ(DOSERROR.code, 0);  // the change back clears the record
    EXPECT_EQ(curdir(), "C:");

    // Starting below the root shows that the earlier directory is restored, not simply the root.
    ASSERT_NE(CHANGEDIR(sub), nullptr);
    EXPECT_NE(VERIFYDIR("\\"), nullptr);
    EXPECT_EQ(curdir(), "C:\\SUB");
}

TEST_F(LibDir, VerifyDirOnAnotherDriveMovesThatDrive) {
    // Only the starting drive and its directory come back: Z: stays where the test went.
    std::string host = dir.path();
    // Z: reaches the host's root, so a host path such as /tmp/x becomes Z:\tmp\x.
    std::string zpath = "Z:" + host;
    for (char& c : zpath)
        if (c == '/') c = '\\';
    EXPECT_NE(VERIFYDIR(zpath.c_str()), nullptr);
    EXPECT_EQ(curdir(), "C:");
    ASSERT_EQ(SETCURRENTDISK(25), 1);
    EXPECT_NE(curdir(), "Z:");
    EXPECT_EQ(curdir().substr(0, 3), "Z:\\");
}

TEST_F(LibDir, CreateDirRecordsWithoutClearing) {
    DOSERROR = {2, DOSERR_TABLE[2]};
    const char* name = "NEWDIR";
    EXPECT_EQ(CREATEDIR(name), name);
    EXPECT_EQ(DOSERROR.code, 2);  // success leaves an earlier failure in place
    struct stat st;
    ASSERT_EQ(stat(dir.file("NEWDIR").c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(CREATEDIR(name), nullptr);  // exists
    EXPECT_EQ(DOSERROR.code, 5);
    // A missing parent directory gives code 3, while a name already in use gave 5.
    EXPECT_EQ(CREATEDIR("NODIR\\X"), nullptr);
    EXPECT_EQ(DOSERROR.code, 3);
}

TEST_F(LibDir, SearchFindsFilesAndNeverADirectory) {
    testutil::write_file(dir.file("ONE.TXT"), "1");
    testutil::write_file(dir.file("TWO.DAT"), "22");
    make_dir("SUBDIR");
    // A directory whose name looks like a file's: it must be left out by its attribute, not by its
    // name.
    make_dir("DIR.TXT");
    u8 caller_dta[43];
    // The search works in the library's own DTA and must put the caller's back after every step,
    // including the one that ends it.
    pc::dos::set_dta(caller_dta);

    std::set<std::string> found;
    for (u8* r = FILEFINDFIRST("*.*"); r; r = FILEFINDNEXT()) {
        EXPECT_EQ(r, DTA);
        // Byte 21 of a DOS find record holds the attributes, where 10h marks a directory; the name
        // starts at byte 30.
        EXPECT_EQ(DTA[21] & 0x10, 0);
        found.insert(reinterpret_cast<char*>(DTA + 30));
        EXPECT_EQ(pc::dos::get_dta(), caller_dta);
    }
    EXPECT_EQ(found, (std::set<std::string>{"ONE.TXT", "TWO.DAT"}));
    EXPECT_EQ(pc::dos::get_dta(), caller_dta);
    // The end of the search: code 0, the text kept.
    EXPECT_EQ(DOSERROR.code, 0);
    EXPECT_STREQ(DOSERROR.text, "No More Files");

    ASSERT_EQ(FILEFINDFIRST("TWO.*"), DTA);
    u32 size;
    // The size is a 32-bit value at byte 26, copied out because it is not aligned there. TWO.DAT
    // holds "22", hence 2.
    std::memcpy(&size, DTA + 26, 4);
    EXPECT_EQ(size, 2u);
    EXPECT_EQ(FILEFINDNEXT(), nullptr);
}

TEST_F(LibDir, SearchForNothing) {
    // No match is the end of a search: code 0 with the text kept. FILEEXIST is the same.
    DOSERROR = {2, DOSERR_TABLE[2]};
    EXPECT_EQ(FILEFINDFIRST("*.XYZ"), nullptr);
    EXPECT_EQ(DOSERROR.code, 0);
    EXPECT_STREQ(DOSERROR.text, "No More Files");
    // A missing directory is a real failure with code 3, unlike a pattern that matches nothing.
    EXPECT_EQ(FILEFINDFIRST("C:\\NODIR\\*.*"), nullptr);
    EXPECT_EQ(DOSERROR.code, 3);
    EXPECT_STREQ(DOSERROR.text, "Path Not Found");
}

TEST_F(LibDir, Drives) {
    u16 n = GETLOGICALDRIVES();
    EXPECT_GE(n, 5);
    // DOS returns the drive in AL, counted from A: as 0, so C: is 2 and Z: is 25.
    EXPECT_EQ(u8(pc::dos::current_drive().ax), 2);

    DOSERROR = {2, DOSERR_TABLE[2]};
    struct Case {
        u16 drive;
        u16 want;
    } cases[] = {
        {2, 1},   // C:
        {25, 1},  // Z:
        {24, 0},  // Y: does not exist
        {200, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(EXISTDRIVE(c.drive), c.want) << c.drive;
        EXPECT_EQ(u8(pc::dos::current_drive().ax), 2) << c.drive;
    }
    EXPECT_EQ(DOSERROR.code, 2);  // never touched

    EXPECT_EQ(SETCURRENTDISK(25), 1);
    EXPECT_EQ(u8(pc::dos::current_drive().ax), 25);
    EXPECT_EQ(SETCURRENTDISK(24), 1);  // no such drive: still 1, nothing changes
    EXPECT_EQ(u8(pc::dos::current_drive().ax), 25);
}

}  // namespace
