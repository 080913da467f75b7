// The BIOS keyboard and the host keyboard behind it: the buffer, keys from pipes and
// from terminal byte sequences, the end of input, polling.
#include "pc/host/keyboard.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "pc/bios.h"
#include "pc/cpu.h"
#include "pc/devices.h"
#include "pc/dos/con.h"
#include "pc/host/keyboard_codes.h"
#include "pc/machine.h"
#include "pc/memory.h"

namespace {

// A machine whose keyboard reads the far end of a pipe.
class Keyboard : public testing::Test {
  protected:
    void SetUp() override {
        pc::init();
        ASSERT_EQ(pipe(fds_), 0);
    }
    // After end_input() the write end is -1 and is skipped; closing the old number again could hit
    // a descriptor opened since.
    void TearDown() override {
        close(fds_[0]);
        if (fds_[1] >= 0) close(fds_[1]);
    }
    // With terminal false each byte is a key of its own; with true, escape sequences and UTF-8 are
    // decoded. A test has to call this before the keyboard reads the pipe.
    void use(bool terminal) { pc::host::keyboard_use_fd(fds_[0], terminal); }
    // The string goes out in one write, so the bytes of an escape sequence are all there when the
    // reader looks for what follows Esc.
    void type(const std::string& s) {
        ASSERT_EQ(write(fds_[1], s.data(), s.size()), ssize_t(s.size()));
    }
    // With the only write end closed, the reader still gets the bytes already in the pipe and then
    // sees end of file.
    void end_input() {
        close(fds_[1]);
        fds_[1] = -1;
    }
    int fds_[2] = {-1, -1};
};

// The ring has 16 slots and one stays free to tell full from empty, hence 15 keys. The refused
// sixteenth must not disturb the others, and three rounds move 45 keys, well past the end of the
// ring.
TEST_F(Keyboard, BufferHoldsFifteenKeysInOrder) {
    for (int round = 0; round < 3; round++) {  // the buffer wraps
        for (u16 i = 0; i < 15; i++) EXPECT_TRUE(pc::bios::kbd_push(u16(0x1E00 + i)));
        EXPECT_FALSE(pc::bios::kbd_push(0x2000));
        for (u16 i = 0; i < 15; i++) EXPECT_EQ(pc::bios::read_key(), 0x1E00 + i);
    }
}

TEST_F(Keyboard, EveryPipeByteIsAKey) {
    use(false);
    // A code is the scan code in the high byte and the character in the low one: a is 0x1E and
    // 0x61. Carriage return and line feed both give Enter, and a byte above ASCII has scan code 0.
    const std::pair<std::string, u16> cases[] = {
        {"a", 0x1E61},  {"Z", 0x2C5A},    {"1", 0x0231},    {"!", 0x0221},    {"/", 0x352F},
        {" ", 0x3920},  {"\r", 0x1C0D},   {"\n", 0x1C0D},   {"\x1b", 0x011B}, {"\t", 0x0F09},
        {"\b", 0x0E08}, {"\x03", 0x2E03}, {"\x1a", 0x2C1A}, {"\x82", 0x0082},
    };
    for (const auto& [bytes, code] : cases) {
        SCOPED_TRACE(bytes);
        type(bytes);
        EXPECT_EQ(pc::bios::read_key(), code);
    }
}

TEST_F(Keyboard, TerminalSequencesBecomeBiosKeys) {
    use(true);
    // Keys without a character have a low byte of 0. In the modified forms the number after the
    // semicolon is the modifier, 5 being Ctrl, so 99;5u is c (99) with Ctrl, 0x2E03. The bytes C3
    // A9 are U+00E9, which is 0x82 in code page 437. The Alt-5 literal is split because \x1b5
    // would be read as one hex escape.
    const std::pair<std::string, u16> cases[] = {
        {"\r", 0x1C0D},
        {"\x7f", 0x0E08},
        {"\t", 0x0F09},
        {"q", 0x1071},
        {"\x01", 0x1E01},
        {"\x1b[A", 0x4800},
        {"\x1b[B", 0x5000},
        {"\x1b[D", 0x4B00},
        {"\x1b[C", 0x4D00},
        {"\x1bOA", 0x4800},
        {"\x1b[H", 0x4700},
        {"\x1b[F", 0x4F00},
        {"\x1b[1~", 0x4700},
        {"\x1b[4~", 0x4F00},
        {"\x1b[5~", 0x4900},
        {"\x1b[6~", 0x5100},
        {"\x1b[2~", 0x5200},
        {"\x1b[3~", 0x5300},
        {"\x1bOP", 0x3B00},
        {"\x1b[15~", 0x3F00},
        {"\x1b[21~", 0x4400},
        {"\x1b[24~", 0x8600},
        {"\x1b[1;2P", 0x5400},
        {"\x1b[1;5Q", 0x5F00},
        {"\x1b[1;3S", 0x6B00},
        {"\x1b[23;2~", 0x8700},
        {"\x1b[24;5~", 0x8A00},
        {"\x1b[21;3~", 0x7100},
        {"\x1b[[A", 0x3B00},
        {"\x1b[11^", 0x5E00},
        {"\x1b[1;5D", 0x7300},
        {"\x1b[1;5H", 0x7700},
        {"\x1b[5;5~", 0x8400},
        {"\x1b[Z", 0x0F00},
        {"\x1bx", 0x2D00},
        {"\x1b"
         "5",
         0x7C00},
        {"\x1b[99;5u", 0x2E03},
        {"\xc3\xa9", 0x0082},
        {"\x1bOp", 0x5230},
    };
    for (const auto& [bytes, code] : cases) {
        SCOPED_TRACE(testing::PrintToString(bytes));
        type(bytes);
        EXPECT_EQ(pc::bios::read_key(), code);
    }
}

TEST_F(Keyboard, UnknownSequencesAndLoneEscape) {
    use(true);
    // A sequence that names no key is skipped; Esc alone waits briefly for more.
    type("\x1b[?1;2cb");
    EXPECT_EQ(pc::bios::read_key(), 0x3062);
    type("\x1b");
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(pc::bios::read_key(), 0x011B);
    // Only a lower bound is checked, since a busy host can make the wait longer.
    EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(30));
    // Esc twice is two keys; Esc before a character after the timeout, Esc then the key.
    type("\x1b\x1b");
    EXPECT_EQ(pc::bios::read_key(), 0x011B);
    EXPECT_EQ(pc::bios::read_key(), 0x011B);
}

int g_int1b = 0, g_int09 = 0;
pc::Far g_old09;
void count_1b(pc::Regs&) {
    g_int1b++;
}
// Passing the call on to the former handler keeps the key arriving; this one only counts. g_old09
// must be set before the vector is replaced.
void count_09(pc::Regs& r) {
    g_int09++;
    pc::call_far(g_old09, r);
}

TEST_F(Keyboard, EndedInputAnswersCtrlBreakEveryTime) {
    use(false);
    pc::set_vector(0x1B, pc::cpu_register(count_1b));
    type("k");
    end_input();
    // The key typed before the end still comes first. The four calls after it raise 1Bh three
    // times, because the peek and the read that follows it share one break.
    EXPECT_EQ(pc::bios::read_key(), 0x256B);
    EXPECT_EQ(pc::bios::read_key(), 0x0000);
    EXPECT_EQ(g_int1b, 1);
    pc::bios::Key k = pc::bios::peek_key();
    EXPECT_TRUE(k.avail);
    EXPECT_EQ(k.code, 0x0000);
    EXPECT_EQ(pc::bios::read_key(), 0x0000);
    EXPECT_EQ(pc::bios::read_key(), 0x0000);
    EXPECT_EQ(g_int1b, 3);
}

TEST_F(Keyboard, ReadsOnlyWhatItIsAskedFor) {
    use(false);
    type("ab");
    pc::bios::Key k = pc::bios::peek_key();
    EXPECT_TRUE(k.avail);
    EXPECT_EQ(k.code, 0x1E61);
    EXPECT_EQ(pc::bios::peek_key().code, 0x1E61);  // a peek leaves the key
    char rest = 0;
    // Reading the pipe directly shows that the peeks took a single byte from it. The b is still
    // there for another reader, while the a waits in the BIOS buffer.
    EXPECT_EQ(read(fds_[0], &rest, 1), 1);
    EXPECT_EQ(rest, 'b');
    EXPECT_EQ(pc::bios::read_key(), 0x1E61);
}

// The 200 polls must take at least 150 ms, 0.75 ms each on average, and use less than half of that
// as processor time, so an empty poll has to sleep rather than spin.
TEST_F(Keyboard, EmptyPollGivesTheProcessorAway) {
    use(false);
    rusage before{}, after{};
    getrusage(RUSAGE_SELF, &before);
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < 200; i++) EXPECT_FALSE(pc::bios::peek_key().avail);
    auto wall = std::chrono::steady_clock::now() - t0;
    getrusage(RUSAGE_SELF, &after);
    // Adds user and system time in microseconds; the difference of two samples is what the polls
    // cost.
    auto cpu_us = [](const rusage& u) {
        return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1000000L + u.ru_utime.tv_usec +
               u.ru_stime.tv_usec;
    };
    long wall_us = long(std::chrono::duration_cast<std::chrono::microseconds>(wall).count());
    EXPECT_GE(wall_us, 150000L);
    EXPECT_LT(cpu_us(after) - cpu_us(before), wall_us / 2);
}

TEST_F(Keyboard, KeyPressGoesThroughInt09) {
    use(false);
    g_old09 = pc::get_vector(0x09);
    pc::set_vector(0x09, pc::cpu_register(count_09));
    type("z");
    EXPECT_EQ(pc::bios::read_key(), 0x2C7A);
    EXPECT_EQ(g_int09, 1);
}

TEST_F(Keyboard, MaskedKeyboardLineDoesNotHang) {
    use(false);
    // Bit 1 of the mask is the keyboard line. With it set the key cannot be delivered, and
    // read_key() answers 0x0000 instead of waiting for good.
    pc::outb(0x21, u8(pc::inb(0x21) | 0x02));
    type("z");
    EXPECT_EQ(pc::bios::read_key(), 0x0000);
    pc::outb(0x21, u8(pc::inb(0x21) & ~0x02));  // the held key arrives
    EXPECT_EQ(pc::bios::read_key(), 0x2C7A);
}

// The key arrives by interrupt, so a read that kept interrupts off would wait forever. read_key()
// turns them on for the wait and restores the flag before returning.
TEST_F(Keyboard, WaitingForAKeyEnablesInterrupts) {
    use(false);
    pc::cli();
    type("z");
    EXPECT_EQ(pc::bios::read_key(), 0x2C7A);
    EXPECT_FALSE(pc::interrupts_enabled());  // the caller's flag is back
    pc::sti();
}

TEST_F(Keyboard, Int16Services) {
    use(false);
    pc::Regs r;
    // Service 01h reports through the zero flag: set for no key, clear with the key in AX. It
    // leaves the key in the buffer, so service 00h returns the same code below.
    r.set_ah(0x01);
    pc::intr(0x16, r);
    EXPECT_TRUE(r.zf());
    type("m");
    r.set_ah(0x01);
    pc::intr(0x16, r);
    EXPECT_FALSE(r.zf());
    EXPECT_EQ(r.ax, 0x326D);
    r.ax = 0;
    pc::intr(0x16, r);
    EXPECT_EQ(r.ax, 0x326D);
}

TEST_F(Keyboard, ConsoleReadsAnEditedLineInPieces) {
    use(true);
    type("ab\x7f");
    // Typed apart from the first part because \x7fc in one literal would be a single hex escape.
    // The 0x7F erases the b, and Enter completes the line as ac, carriage return, line feed.
    type("c\r");
    u8 buf[8] = {};
    EXPECT_EQ(pc::con::read(buf, 2), 2);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), 2), "ac");
    // Eight bytes are asked for but two come: a read gives the rest of the current line and does
    // not wait for another.
    EXPECT_EQ(pc::con::read(buf, 8), 2);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), 2), "\r\n");
    end_input();
    EXPECT_EQ(pc::con::read(buf, 8), 0);
}

// The second argument is the terminal's modifier number, 1 plus Shift 1, Alt 2 and Ctrl 4, so 7 is
// Alt with Ctrl. F1 to F10 have consecutive codes: Shift-F4 is 0x54 + 3 = 0x57. F11 and F12 lie
// elsewhere, and a number past 12 gives -1.
TEST(KeyCodes, ModifiersOfFunctionAndCursorKeys) {
    using pc::host::function_key;
    EXPECT_EQ(function_key(1, 1), 0x3B00);
    EXPECT_EQ(function_key(10, 1), 0x4400);
    EXPECT_EQ(function_key(11, 1), 0x8500);
    EXPECT_EQ(function_key(4, 2), 0x5700);   // SF4
    EXPECT_EQ(function_key(10, 3), 0x7100);  // AF10
    EXPECT_EQ(function_key(12, 5), 0x8A00);  // CF12
    EXPECT_EQ(function_key(1, 7), 0x6800);   // Ctrl-Alt: Alt wins
    EXPECT_EQ(function_key(13, 1), -1);
    EXPECT_EQ(pc::host::csi_key('A', 1, 3, 0), 0x9800);  // Alt-Up
    EXPECT_EQ(pc::host::csi_key('C', 1, 2, 0), 0x4D00);  // Shift-Right: as alone
    // The second argument is the terminal's erase byte. A byte equal to it becomes Backspace,
    // 0x0E08; otherwise 0x7F and 0x08 keep their own character under different scan codes.
    EXPECT_EQ(pc::host::terminal_byte_key(0x08, 0x08), 0x0E08);
    EXPECT_EQ(pc::host::terminal_byte_key(0x7F, 0x08), 0x0E7F);
    EXPECT_EQ(pc::host::terminal_byte_key(0x08, 0x7F), 0x2308);
    EXPECT_EQ(pc::host::unicode_to_cp437(0x2591), 0xB0);
    EXPECT_EQ(pc::host::unicode_to_cp437(0x4E00), -1);
}

}  // namespace
