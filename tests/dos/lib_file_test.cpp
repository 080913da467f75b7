/*
 * Checks the library's file and memory routines by running them on a temporary C: and looking at
 * the result, the DOSERROR record and the host file. Failure has no single form: most routines
 * return 0 or null, a seek returns FFFFFFFFh, and FILERENAME returns the DOS code itself. Where 0
 * is also a good result, as for a close, a flush or a read at the end, only DOSERROR tells the two
 * apart. Most file routines clear that record before they work, while FILERENAME and FALLOC leave
 * an old one standing.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <string>

#include "lib/dos/dos.h"
#include "pc/machine.h"
#include "pc/settings.h"
#include "support/testutil.h"

namespace {

class LibFile : public ::testing::Test {
  protected:
    void SetUp() override {
        pc::settings().drive_c = dir.path();
        pc::init();
    }
    // Both halves must be reset. A record with code 0 and a text left over, as after a search,
    // does not pass.
    void expect_clear() {
        EXPECT_EQ(DOSERROR.code, 0);
        EXPECT_EQ(DOSERROR.text, nullptr);
    }
    testutil::TempDir dir;
};

TEST_F(LibFile, MissingFileThenASuccessfulOpen) {
    testutil::write_file(dir.file("HERE.TXT"), "data");
    EXPECT_EQ(FILEOPEN("MISSING.TXT", 0), 0);
    EXPECT_EQ(DOSERROR.code, 2);
    EXPECT_STREQ(DOSERROR.text, "File Not Found");
    u16 h = FILEOPEN("HERE.TXT", 0);
    EXPECT_NE(h, 0);
    expect_clear();
    FILECLOSE(h);
}

TEST_F(LibFile, ReadOnlyFileRefusesWriteAccess) {
    testutil::write_file(dir.file("RO.TXT"), "data");
    ASSERT_EQ(chmod(dir.file("RO.TXT").c_str(), 0444), 0);
    // Modes 1 and 2 ask for writing and read-write access; mode 0 only reads and is still granted
    // below.
    for (u16 mode : {1, 2}) {
        EXPECT_EQ(FILEOPEN("RO.TXT", mode), 0) << mode;
        EXPECT_EQ(DOSERROR.code, 5);
        EXPECT_STREQ(DOSERROR.text, "Access Denied");
    }
    u16 h = FILEOPEN("RO.TXT", 0);
    EXPECT_NE(h, 0);
    FILECLOSE(h);
}

TEST_F(LibFile, CreateWriteReadToTheEnd) {
    u16 h = FILECREATE("OUT.TXT", 0);
    ASSERT_NE(h, 0);
    expect_clear();
    EXPECT_EQ(FILEWRITE("HELLO", 5, h), 5);
    EXPECT_EQ(FILECLOSE(h), 0);
    expect_clear();
    EXPECT_EQ(testutil::read_file(dir.file("OUT.TXT")), "HELLO");

    h = FILEOPEN("out.txt", 2);  // names match in any case
    ASSERT_NE(h, 0);
    // Zeroed so that the five bytes read form a string. Asking for 16 and getting 5 is a short
    // read, not a failure.
    char buf[16] = {};
    EXPECT_EQ(FILEREAD(buf, sizeof buf, h), 5);
    EXPECT_STREQ(buf, "HELLO");
    EXPECT_EQ(FILEREAD(buf, sizeof buf, h), 0);  // end of file is no error
    expect_clear();
    FILECLOSE(h);
}

TEST_F(LibFile, FailuresOnAHandleThatIsNotOpen) {
    // Each routine clears first and records its own failure: a bad handle is code 6.
    static char buf[4];
    struct Case {
        const char* what;
        u16 (*call)();
    } cases[] = {
        {"read", [] { return FILEREAD(buf, 4, 15); }},
        {"write", [] { return FILEWRITE("ab", 2, 15); }},
        {"close", [] { return FILECLOSE(15); }},
    };
    for (const Case& c : cases) {
        DOSERROR = {2, DOSERR_TABLE[2]};
        // A successful close returns 0 too, so the record checked next is what shows the failure.
        EXPECT_EQ(c.call(), 0) << c.what;
        EXPECT_EQ(DOSERROR.code, 6) << c.what;
        EXPECT_STREQ(DOSERROR.text, "Invalid Handle") << c.what;
    }
}

TEST_F(LibFile, CloseOfHandleZeroDoesNothing) {
    DOSERROR = {2, DOSERR_TABLE[2]};
    // Zero is what a failed open returns. Closing it is accepted, but it wipes the record of that
    // failure.
    EXPECT_EQ(FILECLOSE(0), 0);
    expect_clear();
}

TEST_F(LibFile, SeekTakesTheHalvesInEachOrder) {
    testutil::write_file(dir.file("SEEK.BIN"), std::string(70000, 'a') + "XY");
    u16 h = FILEOPEN("SEEK.BIN", 0);
    ASSERT_NE(h, 0);
    // 70000 = 1:4470h
    EXPECT_EQ(FILESEEK(h, 0x1170, 0x0001, 0), 70000u);
    char c[2];
    EXPECT_EQ(FILEREAD(c, 1, h), 1);
    EXPECT_EQ(c[0], 'X');
    // Origin 2 counts from the end, so a distance of 0 gives the size, 70000 + 2.
    EXPECT_EQ(DOSFILESEEK(h, 0x0000, 0x0000, 2), 70002u);
    // Both halves FFFFh make -1, and origin 1 counts from the current position: 70002 - 1 is
    // 70001, the Y.
    EXPECT_EQ(DOSFILESEEK(h, 0xFFFF, 0xFFFF, 1), 70001u);  // back one from the end
    EXPECT_EQ(FILEREAD(c, 1, h), 1);
    EXPECT_EQ(c[0], 'Y');
    expect_clear();
    // A refused move: the failure is recorded and the result is no position at all.
    EXPECT_EQ(FILESEEK(h, 0, 0, 7), 0xFFFFFFFFu);
    EXPECT_NE(DOSERROR.code, 0);
    EXPECT_EQ(DOSFILESEEK(99, 0, 0, 0), 0xFFFFFFFFu);
    EXPECT_EQ(DOSERROR.code, 6);
    FILECLOSE(h);
}

TEST_F(LibFile, FlushWritesAndKeepsTheHandle) {
    u16 h = FILECREATE("FLUSH.TXT", 0);
    ASSERT_NE(h, 0);
    EXPECT_EQ(FILEWRITE("ABC", 3, h), 3);
    EXPECT_EQ(FILEFLUSH(h), 0);
    expect_clear();
    // The host file is read while the handle is open, so the bytes must have left the kernel's
    // buffer by now.
    EXPECT_EQ(testutil::read_file(dir.file("FLUSH.TXT")), "ABC");
    EXPECT_EQ(FILEWRITE("DE", 2, h), 2);  // still open, position unchanged
    FILECLOSE(h);
    EXPECT_EQ(testutil::read_file(dir.file("FLUSH.TXT")), "ABCDE");

    EXPECT_EQ(FILEFLUSH(h), 0);  // closed now: the duplication fails
    // The flush returned 0 here as it did when it worked; the code is the only sign of failure.
    EXPECT_EQ(DOSERROR.code, 6);
}

TEST_F(LibFile, WriteOfNothingCutsTheFile) {
    testutil::write_file(dir.file("CUT.TXT"), "ABCDEF");
    u16 h = FILEOPEN("CUT.TXT", 2);
    ASSERT_NE(h, 0);
    FILESEEK(h, 2, 0, 0);
    // In DOS a write of zero bytes sets the file's length to the current position. The seek to 2
    // leaves "AB", and the result 0 is a success.
    EXPECT_EQ(FILEWRITE("", 0, h), 0);
    expect_clear();
    FILECLOSE(h);
    EXPECT_EQ(testutil::read_file(dir.file("CUT.TXT")), "AB");
}

TEST_F(LibFile, DeleteAndRename) {
    testutil::write_file(dir.file("A.TXT"), "a");
    const char* name = "A.TXT";
    EXPECT_EQ(FILERENAME(name, "B.TXT"), 0);  // 0: renamed
    EXPECT_TRUE(testutil::file_exists(dir.file("B.TXT")));

    DOSERROR = {5, DOSERR_TABLE[5]};
    // A.TXT is already gone, hence code 2. A caller must test this result against 0 and cannot
    // look in DOSERROR.
    EXPECT_EQ(FILERENAME("A.TXT", "C.TXT"), 2);  // the DOS code; the record is untouched
    EXPECT_EQ(DOSERROR.code, 5);

    const char* del = "B.TXT";
    EXPECT_EQ(FILEDEL(del), del);
    expect_clear();
    EXPECT_FALSE(testutil::file_exists(dir.file("B.TXT")));
    EXPECT_EQ(FILEDEL(del), nullptr);
    EXPECT_EQ(DOSERROR.code, 2);
}

TEST_F(LibFile, ExistFindsFilesOnly) {
    testutil::write_file(dir.file("SRC.ASC"), "F1 ATDT");
    ASSERT_EQ(mkdir(dir.file("SUBDIR").c_str(), 0755), 0);
    u8* r = FILEEXIST("SRC.ASC");
    ASSERT_EQ(r, DTA);
    EXPECT_STREQ(reinterpret_cast<char*>(DTA + 30), "SRC.ASC");
    EXPECT_EQ(FILEEXIST("SUBDIR"), nullptr);
    EXPECT_EQ(FILEEXIST("NONE.ASC"), nullptr);
}

TEST_F(LibFile, TempFileNamesTheCreatedFile) {
    // The new name is added to this buffer in place, so it needs room beyond the directory it
    // starts with.
    char path[80] = "C:\\";
    char* r = FILECREATETEMP(path, 0);
    ASSERT_EQ(r, path);
    expect_clear();
    ASSERT_GT(std::strlen(path), 3u);
    // The name is that of a real file, and the handle is not left open.
    u16 h = FILEOPEN(path, 2);
    EXPECT_NE(h, 0);
    FILECLOSE(h);
    EXPECT_EQ(FILEDEL(path), path);

    char bad[80] = "C:\\NODIR\\";
    EXPECT_EQ(FILECREATETEMP(bad, 0), nullptr);
    EXPECT_EQ(DOSERROR.code, 3);
}

TEST_F(LibFile, NamesTooLongFailCleanly) {
    std::string longname(300, 'N');
    EXPECT_EQ(FILEOPEN(longname.c_str(), 0), 0);
    EXPECT_NE(DOSERROR.code, 0);
    EXPECT_EQ(FILECREATE(longname.c_str(), 0), 0);
    EXPECT_NE(DOSERROR.code, 0);
    std::string longpath = "C:\\" + std::string(200, 'D') + "\\";
    char buf[300];
    std::strcpy(buf, longpath.c_str());
    // The path has 3 + 200 + 1 = 204 characters and still fits in buf, so the refusal is about its
    // length for DOS. Any nonzero code is accepted.
    EXPECT_EQ(FILECREATETEMP(buf, 0), nullptr);
    EXPECT_NE(DOSERROR.code, 0);
    EXPECT_EQ(CHANGEDIR(longpath.c_str()), nullptr);
    EXPECT_NE(DOSERROR.code, 0);
}

TEST_F(LibFile, MemoryBlocks) {
    DOSERROR = {2, DOSERR_TABLE[2]};
    u16 seg = FALLOC(100);
    ASSERT_NE(seg, 0);
    EXPECT_EQ(DOSERROR.code, 2);  // recording without clearing leaves the old failure
    EXPECT_EQ(RESIZE(seg, 4000), seg);
    EXPECT_EQ(DEALLOC(seg), seg);
    CLEARERRORLEVEL();
    // Only the segment that FALLOC returned names a block; one paragraph further gives code 9.
    EXPECT_EQ(DEALLOC(u16(seg + 1)), 0);  // no block starts there
    EXPECT_EQ(DOSERROR.code, 9);
    EXPECT_EQ(DEALLOC(0), 0);  // nothing to do
    EXPECT_EQ(DOSERROR.code, 9);

    // 65521 bytes wrap to 0 paragraphs; a block of 0 paragraphs is a real block.
    u16 zero = FALLOC(65521);
    EXPECT_NE(zero, 0);
    EXPECT_EQ(DEALLOC(zero), zero);
    u16 z2 = FALLOC(0);
    EXPECT_NE(z2, 0);
    DEALLOC(z2);

    // More than conventional memory holds: 8, and nothing changes hands.
    u16 a = FALLOC(60000), b = 0;
    // At most ten blocks of 60000 bytes fit in 640K, as eleven need 660000 of 655360. With one
    // held in a, the loop meets its 0 by the tenth pass.
    for (int i = 0; i < 20 && (b = FALLOC(60000)) != 0; i++) {
    }
    EXPECT_EQ(b, 0);
    EXPECT_EQ(DOSERROR.code, 8);
    EXPECT_STREQ(DOSERROR.text, "Insufficient Memory");
    // 65520 is the largest size that does not wrap: 65535 / 16 gives 4095 paragraphs, more than is
    // free behind the block.
    EXPECT_EQ(RESIZE(a, 65520), 0);
    EXPECT_EQ(DOSERROR.code, 8);
}

}  // namespace
