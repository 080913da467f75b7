// The divide error: SIGFPE raised through int 00h with the host instruction pointer.
#include <gtest/gtest.h>

#include <cstdint>

#include "pc/cpu.h"
#include "pc/machine.h"

#if defined(__x86_64__)

namespace {

std::uint16_t g_seen_ax = 0;
std::uintptr_t g_seen_ip = 0;
unsigned g_seen_len = 0;

// Steps over "divl %ecx" (F7 F1), checking that it is what the frame points at.
void skip_two(pc::Regs& r) {
    g_seen_ax = r.ax;
    g_seen_ip = r.ip;
    g_seen_len = r.ip_len;
    const auto* p = reinterpret_cast<const std::uint8_t*>(r.ip);
    if (p[0] == 0xF7 && p[1] == 0xF1) r.ip += 2;
}

void leave_in_place(pc::Regs&) {}

struct After {
    std::uint64_t rax, rdx, marker;
};

After divide_ecx_by_zero() {
    After a{0x123456789ABCDEF0ull, 0x0FEDCBA987654321ull, 0};
    asm volatile(
        "xorl %%ecx, %%ecx\n\t"
        "divl %%ecx\n\t"
        "movq $1, %[m]\n\t"
        : "+a"(a.rax), "+d"(a.rdx), [m] "+r"(a.marker)
        :
        : "rcx", "cc");
    return a;
}

TEST(DivideError, HandlerMovesTheInstructionPointer) {
    pc::init();
    pc::set_vector(0x00, pc::cpu_register(skip_two));
    After a = divide_ecx_by_zero();
    EXPECT_EQ(a.marker, 1u);
    EXPECT_EQ(a.rax, 0x123456789ABCDEF0ull);
    EXPECT_EQ(a.rdx, 0x0FEDCBA987654321ull);
    EXPECT_EQ(g_seen_ax, 0xDEF0);
    EXPECT_NE(g_seen_ip, 0u);
    EXPECT_EQ(g_seen_len, 2u);  // the frame knows the division's length
}

TEST(DivideErrorDeath, DosOwnHandlerEndsTheProgram) {
    EXPECT_EXIT(
        {
            pc::init();
            divide_ecx_by_zero();
            _exit(1);
        },
        testing::ExitedWithCode(128 + 8), "Divide overflow");
}

TEST(DivideErrorDeath, HandlerThatLeavesTheDivisionEndsTheProgram) {
    // Resuming at the division would only fault again, for ever.
    EXPECT_EXIT(
        {
            pc::init();
            pc::set_vector(0x00, pc::cpu_register(leave_in_place));
            divide_ecx_by_zero();
            _exit(1);
        },
        testing::ExitedWithCode(128 + 8), "Divide overflow");
}

}  // namespace

#endif
