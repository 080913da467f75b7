// The 8259 and 8253 of the virtual PC, and host signals raised as interrupts.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "pc/bios.h"
#include "pc/cpu.h"
#include "pc/devices.h"
#include "pc/events.h"
#include "pc/host/signals.h"
#include "pc/machine.h"
#include "pc/memory.h"

namespace {

void wait_ms(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// The count advances as interrupt 08h is delivered, so it tells how many timer interrupts got
// through, not how much time has passed.
u32 bios_ticks() {
    return pc::rd(pc::BDA_SEG, pc::bios::bda::TIMER_COUNT);
}

// Ticks of the BIOS clock over a stretch of time.
u32 ticks_during(int ms) {
    u32 t0 = bios_ticks();
    wait_ms(ms);
    return bios_ticks() - t0;
}

TEST(Timer, RunsAt18HzAfterPowerOn) {
    pc::init();
    // The 8253 runs at 1193182 Hz and divides by 65536 at power-on, which gives about 18.2 ticks
    // in this second; the bounds leave room for a loaded host.
    u32 n = ticks_during(1000);
    EXPECT_GE(n, 12u);
    EXPECT_LE(n, 26u);
}

TEST(Timer, DivisorSetsTheRate) {
    pc::init();
    // 0x36 selects channel 0, low byte first, then high byte, so the order of the next two writes
    // matters: 0x4E and 0x17 make 0x174E. Half a second should give about 100 ticks.
    pc::outb(0x43, 0x36);
    pc::outb(0x40, 0x4E);  // 5966: about 200 a second
    pc::outb(0x40, 0x17);
    u32 n = ticks_during(500);
    EXPECT_GE(n, 60u);
    EXPECT_LE(n, 140u);
}

TEST(Timer, MaskedLineStopsAndHoldsOneRequest) {
    pc::init();
    u8 mask = pc::inb(0x21);
    EXPECT_EQ(mask & 0x03, 0);  // timer and keyboard open at power-on
    pc::outb(0x21, u8(mask | 0x01));
    EXPECT_EQ(pc::inb(0x21), mask | 0x01);
    u32 t0 = bios_ticks();
    // About five timer periods pass here, but the controller has a single request bit per line, so
    // the count rises by exactly one on unmasking.
    wait_ms(300);
    EXPECT_EQ(bios_ticks(), t0);
    // Unmasking delivers the request the controller held, then the clock goes on.
    pc::outb(0x21, mask);
    EXPECT_EQ(bios_ticks(), t0 + 1);
    EXPECT_GE(ticks_during(300), 2u);
}

TEST(Timer, TicksWaitWhileInterruptsAreOff) {
    pc::init();
    pc::cli();
    EXPECT_FALSE(pc::interrupts_enabled());
    u32 t0 = bios_ticks();
    wait_ms(200);
    EXPECT_EQ(bios_ticks(), t0);
    // The held tick is delivered before sti() returns, which is why the next line can check it
    // without waiting.
    pc::sti();
    EXPECT_EQ(bios_ticks(), t0 + 1);
}

int g_no_eoi_calls = 0;
void timer_without_eoi(pc::Regs&) {
    g_no_eoi_calls++;
}

TEST(Timer, LineStaysInServiceUntilEndOfInterrupt) {
    pc::init();
    pc::set_vector(0x08, pc::cpu_register(timer_without_eoi));
    wait_ms(300);
    EXPECT_EQ(g_no_eoi_calls, 1);
    // The choice of register lasts, so the later read of port 0x20 needs no second command. Bit 0
    // stands for the timer line.
    pc::outb(0x20, 0x0B);  // read the in-service register
    EXPECT_EQ(pc::inb(0x20) & 0x01, 0x01);
    // After the EOI the request held meanwhile comes at once, and the line is in service
    // again, for lack of another EOI.
    pc::outb(0x20, 0x20);
    EXPECT_EQ(g_no_eoi_calls, 2);
    EXPECT_EQ(pc::inb(0x20) & 0x01, 0x01);
    wait_ms(200);
    EXPECT_EQ(g_no_eoi_calls, 2);
}

// The tick has a signal and a timer of its own: SIGALRM and the process's interval timer
// stay with the process (a fuzzer's time limit uses them), and the machine's cli holds the
// tick but not SIGALRM.
int g_alarms = 0;
void count_alarm(int) {
    g_alarms++;
}

TEST(Timer, LeavesSigalrmAndTheIntervalTimerToTheProcess) {
    struct sigaction mine {
    }, old{};
    mine.sa_handler = count_alarm;
    sigemptyset(&mine.sa_mask);
    ASSERT_EQ(sigaction(SIGALRM, &mine, &old), 0);
    g_alarms = 0;
    pc::init();
    itimerval none{};
    ASSERT_EQ(getitimer(ITIMER_REAL, &none), 0);
    EXPECT_EQ(none.it_value.tv_sec, 0);
    EXPECT_EQ(none.it_value.tv_usec, 0);
    EXPECT_GE(ticks_during(300), 2u);  // the tick runs without it

    pc::cli();
    sigset_t now;
    sigprocmask(SIG_BLOCK, nullptr, &now);
    EXPECT_EQ(sigismember(&now, pc::host::tick_signal()), 1);
    EXPECT_EQ(sigismember(&now, SIGALRM), 0);
    const u32 t0 = bios_ticks();
    itimerval once{};
    once.it_value.tv_usec = 50000;
    ASSERT_EQ(setitimer(ITIMER_REAL, &once, nullptr), 0);
    wait_ms(200);
    EXPECT_EQ(g_alarms, 1);
    EXPECT_EQ(bios_ticks(), t0);
    pc::sti();
    EXPECT_EQ(bios_ticks(), t0 + 1);
    sigaction(SIGALRM, &old, nullptr);
}

// A forked child inherits no timer: its machine makes one of its own.
TEST(Timer, RunsInAForkedChild) {
    pc::init();
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        pc::init();
        _exit(ticks_during(300) >= 2 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

// ---- signals

int g_int1b = 0, g_int23 = 0;
// Starts true, so a false found later can only have been stored by a run of count_23.
bool g_if_in_handler = true;
void count_1b(pc::Regs&) {
    g_int1b++;
}
void count_23(pc::Regs&) {
    g_int23++;
    g_if_in_handler = pc::interrupts_enabled();
}

// KBD_HEAD holds an offset within the BIOS data segment; the word there is the oldest key. Nothing
// is removed, and an empty buffer is not detected.
u16 buffer_front() {
    return pc::rw(pc::BDA_SEG, pc::rw(pc::BDA_SEG, pc::bios::bda::KBD_HEAD));
}

struct SignalCase {
    int sig;
    u8 vector;
    u16 key;
};

TEST(Signals, RaiseTheirInterruptsAndStoreTheKey) {
    const SignalCase cases[] = {
        {SIGINT, 0x23, 0x2E03},
        {SIGQUIT, 0x1B, 0x0000},
        {SIGTERM, 0x1B, 0x0000},
        {SIGHUP, 0x1B, 0x0000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sig);
        pc::init();
        g_int1b = g_int23 = 0;
        pc::set_vector(0x1B, pc::cpu_register(count_1b));
        pc::set_vector(0x23, pc::cpu_register(count_23));
        pc::bios::kbd_push(0x1E61);  // a key typed before; Ctrl-Break empties the buffer
        // raise() returns after the signal handler has run, so the counters are checked at once.
        raise(c.sig);
        EXPECT_EQ(g_int1b, c.vector == 0x1B ? 1 : 0);
        EXPECT_EQ(g_int23, c.vector == 0x23 ? 1 : 0);
        if (c.vector == 0x1B) {
            EXPECT_EQ(buffer_front(), c.key);
            EXPECT_NE(pc::rb(pc::BDA_SEG, pc::bios::bda::BREAK_FLAG) & 0x80, 0);
        } else {
            // Ctrl-C leaves earlier keys alone and queues its own code behind them, so one key has
            // to be read before it shows.
            EXPECT_EQ(buffer_front(), 0x1E61);
            pc::bios::read_key();
            EXPECT_EQ(buffer_front(), c.key);
        }
    }
}

TEST(Signals, HeldWhileInterruptsAreOff) {
    pc::init();
    g_int23 = 0;
    pc::set_vector(0x23, pc::cpu_register(count_23));
    pc::cli();
    raise(SIGINT);
    EXPECT_EQ(g_int23, 0);
    pc::sti();
    EXPECT_EQ(g_int23, 1);
    EXPECT_FALSE(g_if_in_handler);  // a handler runs with interrupts off
    EXPECT_TRUE(pc::interrupts_enabled());
}

TEST(Signals, DosBreakRaisesCtrlCAtTheNextSafePoint) {
    pc::init();
    g_int23 = 0;
    pc::set_vector(0x23, pc::cpu_register(count_23));
    // Vector 1Bh keeps its default handler here. The noted break is used up by the first
    // check_break(), so the second raises nothing.
    raise(SIGTERM);  // DOS's own 1Bh only notes it
    EXPECT_EQ(g_int23, 0);
    pc::check_break();
    EXPECT_EQ(g_int23, 1);
    pc::check_break();
    EXPECT_EQ(g_int23, 1);
}

// Each block runs in a child process; _exit(1) is reached only if check_break() returns, and its
// status would then fail the match. The expected status is 128 plus the signal number, 130 for
// SIGINT.
TEST(SignalsDeath, DosOwnCtrlCEndsTheProgramAtASafePoint) {
    EXPECT_EXIT(
        {
            pc::init();
            raise(SIGINT);
            pc::check_break();
            _exit(1);
        },
        testing::ExitedWithCode(128 + SIGINT), "");
    EXPECT_EXIT(
        {
            pc::init();
            raise(SIGTERM);
            pc::check_break();
            _exit(1);
        },
        testing::ExitedWithCode(128 + SIGTERM), "");
}

// With no check_break() call, the second raise() itself has to end the process.
TEST(SignalsDeath, SecondCtrlCEndsAProgramThatReachesNoSafePoint) {
    EXPECT_EXIT(
        {
            pc::init();
            raise(SIGINT);
            raise(SIGINT);
            _exit(1);
        },
        testing::ExitedWithCode(128 + SIGINT), "");
}

}  // namespace
