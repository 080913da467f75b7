// The library's interrupt handlers and flags, the mask routines and the 200 Hz timer.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "lib/dos/dos.h"
#include "lib/startup/startup.h"
#include "pc/bios.h"
#include "pc/cpu.h"
#include "pc/devices.h"
#include "pc/dos.h"
#include "pc/events.h"
#include "pc/host/keyboard.h"
#include "pc/machine.h"
#include "pc/memory.h"
#include "pc/settings.h"
#include "support/testutil.h"

namespace {

// Sleeps in real time while the virtual timer runs on, so tests that count ticks after it accept a
// range, not an exact number.
void wait_ms(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// The 256 interrupt vectors take 4 bytes each from address 0:0, so comparing two copies catches a
// change to any of them.
std::vector<u8> vector_table() {
    std::vector<u8> t(1024);
    pc::mem_read(0, 0, t.data(), 1024);
    return t;
}

TEST(Handlers, RealSignalsOnlySetTheBreakFlags) {
    pc::init();
    NEWISRS();
    raise(SIGINT);
    EXPECT_EQ(CTRL_C_FLG, 1);
    EXPECT_EQ(CTRLBRKFLG, 0);
    for (int sig : {SIGQUIT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(sig);
        // Cleared each time so that every signal has to set the flag itself.
        CTRLBRKFLG = 0;
        kill(getpid(), sig);
        EXPECT_EQ(CTRLBRKFLG, 1);
    }
    // Neither ends the program, at a safe point either.
    pc::check_break();
    pc::bios::idle();
    SUCCEED();
}

int g_old1c_calls = 0;
void old_1c(pc::Regs&) {
    g_old1c_calls++;
}

TEST(Handlers, TimerCountsAndChains) {
    pc::init();
    // The handler has to be in the vector before NEWISRS runs, since NEWISRS takes over what it
    // finds there and passes ticks on to it.
    pc::set_vector(0x1C, pc::cpu_register(old_1c));
    NEWISRS();
    wait_ms(400);
    pc::cli();  // a steady reading
    u16 n = INT1CCOUNTER;
    // 400 ms at about 18.2 ticks a second is about 7; the lower limit leaves room for a slow host.
    // The alert timer runs down from 0 by wrapping, so after 7 ticks it reads 65529.
    EXPECT_GE(n, 4);
    EXPECT_EQ(CLOCKTICKFLG, u8(n));
    EXPECT_EQ(ERROR_ALERT_TIMER, u16(0 - n));
    EXPECT_GE(g_old1c_calls, n);  // the previous handler still sees every tick
    pc::sti();
}

TEST(Handlers, KeyboardFlagAndTheKeyStillArrives) {
    pc::init();
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    pc::host::keyboard_use_fd(fds[0], false);
    NEWISRS();
    ASSERT_EQ(write(fds[1], "q", 1), 1);
    EXPECT_EQ(INT9FLAG, 0);
    // The BIOS answer holds the scan code of the Q key, 0x10, above the character q, 0x71.
    EXPECT_EQ(pc::bios::read_key(), 0x1071);
    EXPECT_EQ(INT9FLAG, 1);
    close(fds[0]);
    close(fds[1]);
}

TEST(Handlers, OldIsrsRestoresTheVectorTable) {
    pc::init();
    OLDISRS();  // before NEWISRS: nothing
    auto table = vector_table();
    NEWISRS();
    // Without this check, the comparison below would also pass if NEWISRS installed nothing.
    EXPECT_NE(vector_table(), table);
    OLDISRS();
    EXPECT_EQ(vector_table(), table);
}

TEST(Handlers, Int2fFlagFollowsTheMultiplexOffset) {
    pc::init();
    NEWISRS();
    EXPECT_EQ(INT2F_FLAG, 1);
    OLDISRS();
    // The segment is not 0, which shows that the offset alone clears the flag.
    pc::set_vector(0x2F, pc::Far{0x1234, 0x0000});
    NEWISRS();
    EXPECT_EQ(INT2F_FLAG, 0);
}

TEST(Pic, SaveRestoreAndSwap) {
    pc::init();
    pc::outb(0x21, 0x12);
    RESTOREPIC();  // nothing saved yet
    EXPECT_EQ(pc::inb(0x21), 0x12);
    SAVEPIC();
    EXPECT_EQ(PICMASK, 0x12);
    pc::outb(0x21, 0x34);
    SWAPPIC();  // the start-up mask in force, the other one parked
    EXPECT_EQ(pc::inb(0x21), 0x12);
    EXPECT_EQ(PICSWAP, 0x34);
    SWAPPIC();  // and back
    EXPECT_EQ(pc::inb(0x21), 0x34);
    EXPECT_EQ(PICSWAP, 0);
    // A mask of 0 parked reads as nothing parked: the next call parks again.
    pc::outb(0x21, 0x00);
    // This call loads 0x12 and parks 0. The next one therefore parks the 0x12 now in force and
    // loads the same value from PICMASK, so the port does not return to 0.
    SWAPPIC();
    EXPECT_EQ(PICSWAP, 0);
    EXPECT_EQ(pc::inb(0x21), 0x12);
    SWAPPIC();
    EXPECT_EQ(PICSWAP, 0x12);
    EXPECT_EQ(pc::inb(0x21), 0x12);
    pc::outb(0x21, 0x56);
    RESTOREPIC();
    EXPECT_EQ(pc::inb(0x21), 0x12);
}

u32 bios_ticks() {
    return pc::rd(pc::BDA_SEG, pc::bios::bda::TIMER_COUNT);
}

TEST(Timer200Hz, CountsAt200HzAndFeedsTheClockOneTickIn11) {
    pc::init();
    pc::Far bios08 = pc::get_vector(0x08);
    INSTALL_INT8();
    u16 t0 = GETNEWINT8TICCOUNT();
    u32 c0 = bios_ticks();
    wait_ms(500);
    pc::cli();
    // The cast keeps the difference right when the 16-bit counter wraps between the readings.
    u16 ticks = u16(GETNEWINT8TICCOUNT() - t0);
    u32 clock = bios_ticks() - c0;
    pc::sti();
    // 500 ms at 200 Hz is 100 ticks, with 40 allowed either way for the host's scheduling. At one
    // in 11 they should move the clock by about 9.
    EXPECT_GE(ticks, 60);
    EXPECT_LE(ticks, 140);
    EXPECT_NEAR(double(clock), ticks / 11.0, 2.0);

    UNINSTALL_INT8();
    EXPECT_EQ(pc::get_vector(0x08), bios08);
    u16 after = GETNEWINT8TICCOUNT();
    c0 = bios_ticks();
    wait_ms(400);
    EXPECT_EQ(GETNEWINT8TICCOUNT(), after);
    u32 n = bios_ticks() - c0;  // back at about 18.2 a second
    EXPECT_GE(n, 4u);
    EXPECT_LE(n, 12u);
}

// ---- critical errors

u8 g_previous_answer = 0;
pc::Regs g_previous_saw;
// AL carries the drive in and the answer out, so the registers are copied before the answer
// overwrites it. The answers are DOS's: 0 ignore, 1 retry, 2 abort, 3 fail.
void previous_24(pc::Regs& r) {
    g_previous_saw = r;
    r.set_al(g_previous_answer);
}

// A text cell is a character byte and then a colour byte, so row 1 starts at offset 160 and every
// second byte is read.
std::string screen_row(int row) {
    std::string s;
    for (int c = 0; c < 80; c++) s += char(pc::rb(pc::COLOR_SEG, u16((row * 80 + c) * 2)));
    return s;
}

TEST(CriticalError, BannerThenThePreviousHandlerAndNeverAbort) {
    struct Case {
        bool write;
        u8 drive, previous;
        pc::dos::CritAnswer result;
        const char* banner;
    };
    // Only Retry passes through; ignore and abort both come back as Fail.
    const Case cases[] = {
        {false, 0, 1, pc::dos::CritAnswer::Retry, "Error reading drive A:"},
        {true, 2, 0, pc::dos::CritAnswer::Fail, "Error writing drive C:"},
        {false, 0, 2, pc::dos::CritAnswer::Fail, "Error reading drive A:"},
        {false, 0, 3, pc::dos::CritAnswer::Fail, "Error reading drive A:"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.previous));
        pc::init();
        pc::set_vector(0x24, pc::cpu_register(previous_24));
        NEWISRS();
        CRTERFLG = 0;
        g_previous_answer = c.previous;
        EXPECT_EQ(pc::dos::critical_error(c.write, c.drive, 2), c.result);
        EXPECT_EQ(CRTERFLG, 1);
        EXPECT_EQ(g_previous_saw.al(), c.drive);  // DOS's registers, passed on
        EXPECT_EQ(g_previous_saw.di, 2);
        EXPECT_EQ(screen_row(0).find(c.banner), 0u) << screen_row(0);
        EXPECT_NE(screen_row(1).find("Retry"), std::string::npos) << screen_row(1);
        OLDISRS();
    }
}

// With DOS's own prompt behind the library's handler, keys from a pipe.
class DriveA : public testing::Test {
  protected:
    void SetUp() override {
        pc::settings().drive_c = dir_.path();
        pc::init();
        ASSERT_EQ(pipe(fds_), 0);
        pc::host::keyboard_use_fd(fds_[0], false);
        NEWISRS();
    }
    void TearDown() override {
        close(fds_[0]);
        // A test that closes the write end itself sets it to -1, so that the descriptor is not
        // closed twice.
        if (fds_[1] >= 0) close(fds_[1]);
    }
    testutil::TempDir dir_;
    int fds_[2] = {-1, -1};
};

TEST_F(DriveA, FailLeavesDriveNotReady) {
    close(fds_[1]);  // no keyboard left: DOS's prompt answers Fail
    fds_[1] = -1;
    EXPECT_EQ(FILEOPEN("A:\\DATA.TXT", 0), 0);
    EXPECT_EQ(DOSERROR.code, 21);
    EXPECT_STREQ(DOSERROR.text, "Drive not ready");
    EXPECT_EQ(CRTERFLG, 1);
    EXPECT_EQ(CTRLBRKFLG, 0);
    EXPECT_EQ(screen_row(0).find("Error reading drive A:"), 0u);
}

// The handler records the critical error itself, whatever was recorded before: a call that
// records nothing of its own (FILERENAME) and one after another failure.
TEST_F(DriveA, TheHandlerRecordsTheCriticalErrorNotThePreviousOne) {
    close(fds_[1]);
    fds_[1] = -1;
    CLEARERRORLEVEL();
    FILERENAME("A:\\X.TXT", "A:\\Y.TXT");
    EXPECT_EQ(DOSERROR.code, 21);
    EXPECT_STREQ(DOSERROR.text, "Drive not ready");
    // A missing file leaves code 2 first, so the 21 after the next open cannot be left over from
    // the rename.
    EXPECT_EQ(FILEOPEN("MISSING.TXT", 0), 0);
    ASSERT_EQ(DOSERROR.code, 2);
    pc::dos::open("A:\\DATA.TXT", 0);  // raw: only the handler records
    EXPECT_EQ(DOSERROR.code, 21);
    EXPECT_STREQ(DOSERROR.text, "Drive not ready");
}

TEST_F(DriveA, RetryRetriesTheOperation) {
    ASSERT_EQ(write(fds_[1], "r", 1), 1);
    // The key is already in the pipe when the error strikes the create, so the prompt finds its
    // answer at once and the repeated operation succeeds.
    pc::dos::inject_device_error(2);
    u16 h = FILECREATE("RETRY.TMP", 0);
    EXPECT_NE(h, 0);
    EXPECT_EQ(CRTERFLG, 1);
    FILECLOSE(h);
    EXPECT_TRUE(testutil::file_exists(dir_.file("RETRY.TMP")));
}

}  // namespace
