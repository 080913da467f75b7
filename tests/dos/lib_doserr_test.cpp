/*
 * Checks the error texts and the routines that record a DOS failure in DOSERROR (a code and a
 * text) and ERRORLEVEL. The table and the two clearing routines are tested without starting a
 * machine; the rest provoke real failures on a temporary C: and read the record afterwards.
 */
#include <gtest/gtest.h>

#include <string>

#include "lib/dos/dos.h"
#include "pc/cpu.h"
#include "pc/dos.h"
#include "pc/machine.h"
#include "pc/settings.h"
#include "support/testutil.h"

namespace {

TEST(LibDosErr, TableTextsAreExact) {
    const char* direct[32] = {
        "Success",
        "Invalid Function #",
        "File Not Found",
        "Path Not Found",
        "Too Many Open Files",
        "Access Denied",
        "Invalid Handle",
        "MCB`s Trashed",
        "Insufficient Memory",
        "Invalid Memory Block",
        "Invalid Environment",
        "Invalid Format",
        "Invalid Access Code",
        "Invalid Data",
        "Reserved",
        "Invalid Drive",
        "Removing Current Directory Not Allowed",
        "Device Not Same",
        "No More Files",
        "Disk Write-Protected",
        "Unknown unit",
        "Drive not ready",
        "Unknown command",
        "Data (CRC) error",
        "Bad structure length",
        "Seek error",
        "Unknown media type",
        "Sector not found",
        "Printer out of paper",
        "Write error",
        "Read error",
        "General failure",
    };
    for (int i = 0; i < 32; i++) EXPECT_STREQ(DOSERR_TABLE[i], direct[i]) << i;
    // Critical-error codes 0..12 share the texts of extended codes 19..31.
    for (int crit = 0; crit <= 12; crit++)
        EXPECT_STREQ(DOSERR_TABLE[32 + crit], direct[19 + crit]) << crit;
    // The last three entries belong to critical codes 13 to 15, as 32 + 13 is 45. The table
    // therefore cannot be indexed by an extended code above 31: entry 32 is "Disk
    // Write-Protected", but extended code 32 means "Sharing Violation".
    EXPECT_STREQ(DOSERR_TABLE[45], "Reserved");
    EXPECT_STREQ(DOSERR_TABLE[46], "Reserved");
    EXPECT_STREQ(DOSERR_TABLE[47], "Invalid Disk Change");
}

TEST(LibDosErr, ClearingRoutines) {
    DOSERROR = {18, DOSERR_TABLE[18]};
    ERRORLEVEL = 7;
    // CLEARDOSERR zeroes the code alone and keeps the text, which is how a finished search still
    // reads "No More Files". CLEARERRORLEVEL drops the text as well.
    CLEARDOSERR();
    EXPECT_EQ(DOSERROR.code, 0);
    EXPECT_STREQ(DOSERROR.text, "No More Files");
    CLEARERRORLEVEL();
    EXPECT_EQ(DOSERROR.code, 0);
    EXPECT_EQ(DOSERROR.text, nullptr);
    EXPECT_EQ(ERRORLEVEL, 7);  // untouched by the clear
}

class LibDosErrFs : public ::testing::Test {
  protected:
    void SetUp() override {
        pc::settings().drive_c = dir.path();
        pc::init();
    }
    testutil::TempDir dir;
};

TEST_F(LibDosErrFs, RecordsTheLatestFailure) {
    EXPECT_EQ(FILEOPEN("NOSUCH.TXT", 0), 0);
    EXPECT_EQ(DOSERROR.code, 2);
    EXPECT_STREQ(DOSERROR.text, "File Not Found");
    EXPECT_EQ(ERRORLEVEL, 2);
    // DOSERR asks DOS again and gives the same.
    CLEARERRORLEVEL();
    EXPECT_STREQ(DOSERR(), "File Not Found");
    EXPECT_EQ(DOSERROR.code, 2);
    // The result is the recorded text pointer itself, so the addresses are compared.
    EXPECT_EQ(SETERRORLEVEL(), DOSERROR.text);
}

TEST_F(LibDosErrFs, DeviceErrorsUpToCode34) {
    // Device errors with critical codes 13..15 come back as extended codes 32..34.
    struct Case {
        u8 crit;
        u8 code;
        const char* text;
    } cases[] = {
        {0, 19, "Disk Write-Protected"},
        {13, 32, "Sharing Violation"},
        {14, 33, "Lock Violation"},
        {15, 34, "Invalid Disk Change"},
    };
    // Interrupt 24h is DOS's critical-error handler. Answering 3 in AL makes DOS fail the call and
    // return an error to the program.
    pc::set_vector(0x24, pc::cpu_register([](pc::Regs& r) { r.set_al(3); }));  // Fail
    testutil::write_file(dir.file("DATA.TXT"), "x");
    for (const Case& c : cases) {
        u16 h = FILEOPEN("DATA.TXT", 2);
        ASSERT_NE(h, 0);
        // Set up after the open, so that the write is what meets the error. The recorded code is
        // the critical code plus 19: 0 gives 19, and 13 gives 32.
        pc::dos::inject_device_error(c.crit);
        char b[4] = "abc";
        EXPECT_EQ(FILEWRITE(b, 3, h), 0);
        EXPECT_EQ(DOSERROR.code, c.code) << int(c.crit);
        EXPECT_STREQ(DOSERROR.text, c.text) << int(c.crit);
        EXPECT_EQ(ERRORLEVEL, c.code);
        FILECLOSE(h);
    }
}

}  // namespace
