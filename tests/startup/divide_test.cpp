// A division by zero under the library's divide-error handler: the division has no
// effect, no register changes, and the program goes on after it, whatever the encoding.
#include <gtest/gtest.h>

#include <cstdint>

#include "lib/startup/startup.h"
#include "pc/machine.h"

#if defined(__x86_64__)

namespace {

using u64 = std::uint64_t;

// Zero divisors for the memory forms.
alignas(16) u8 g_zero[512];
u32 g_zero_word;

struct After {
    u64 rax, rdx, marker;
};

// Each case divides by zero with rcx = 0, r9 = 0, rdi = 0 and rsi, r12, r13 = g_zero, then
// sets the marker. Prefix forms are written as bytes, so that the assembler cannot drop
// or reorder them.
#define DIVIDE_CASE(NAME, INSN)                                         \
    After NAME() {                                                      \
        After a{0x1111222233334444ull, 0x5555666677778888ull, 0};       \
        asm volatile(                                                   \
            "xorl %%ecx, %%ecx\n\t"                                     \
            "xorl %%r9d, %%r9d\n\t"                                     \
            "xorl %%edi, %%edi\n\t"                                     \
            "movq %[mem], %%rsi\n\t"                                    \
            "movq %[mem], %%r12\n\t"                                    \
            "movq %[mem], %%r13\n\t" INSN                               \
            "\n\t"                                                      \
            "movq $1, %[marker]\n\t"                                    \
            : "+a"(a.rax), "+d"(a.rdx), [marker] "+r"(a.marker)         \
            : [mem] "r"(g_zero), [word] "m"(g_zero_word)                \
            : "rcx", "rsi", "rdi", "r9", "r12", "r13", "cc", "memory"); \
        return a;                                                       \
    }

DIVIDE_CASE(div_r32, "divl %%ecx")                                    // F7 F1
DIVIDE_CASE(div_r64, "divq %%rcx")                                    // REX.W
DIVIDE_CASE(div_r8, "divb %%cl")                                      // F6
DIVIDE_CASE(div_r16, "divw %%cx")                                     // 66
DIVIDE_CASE(idiv_r9, "idivl %%r9d")                                   // REX.B
DIVIDE_CASE(div_mem, "divl (%%rsi)")                                  // mod 0
DIVIDE_CASE(idiv_disp8, "idivq 8(%%rsi)")                             // mod 1
DIVIDE_CASE(div_disp32, "divl 0x104(%%rsi)")                          // mod 2
DIVIDE_CASE(div_sib, "divl (%%rsi,%%rdi,4)")                          // SIB
DIVIDE_CASE(div_sib_disp8, "divl 0x10(%%rsi,%%rdi,8)")                // SIB, disp8
DIVIDE_CASE(div_sib_nobase, "movq %%rsi, %%rdi\n\tdivl 0(,%%rdi,1)")  // SIB, disp32
DIVIDE_CASE(div_rip, "divl %[word]")                                  // RIP-relative
DIVIDE_CASE(div_r12, "divq 8(%%r12)")                                 // REX.B base needing a SIB
DIVIDE_CASE(div_r13, "divl (%%r13)")                                  // REX.B base as disp8 0
DIVIDE_CASE(div_ds, ".byte 0x3e, 0xf7, 0xf1")                         // ds: div ecx
DIVIDE_CASE(div_cs_ds_rex, ".byte 0x2e, 0x3e, 0x48, 0xf7, 0xf1")      // cs: ds: div rcx
DIVIDE_CASE(div_16_cs_mem, ".byte 0x66, 0x2e, 0xf7, 0x36")            // div word cs:[rsi]
DIVIDE_CASE(div_addr32, ".byte 0x67, 0xf7, 0xf1")                     // addr32 div ecx

TEST(DivideError, EveryEncodingIsSteppedOverWithNoEffect) {
    pc::init();
    NEWISRS();
    struct Case {
        const char* name;
        After (*run)();
    };
    const Case cases[] = {
        {"div_r32", div_r32},
        {"div_r64", div_r64},
        {"div_r8", div_r8},
        {"div_r16", div_r16},
        {"idiv_r9", idiv_r9},
        {"div_mem", div_mem},
        {"idiv_disp8", idiv_disp8},
        {"div_disp32", div_disp32},
        {"div_sib", div_sib},
        {"div_sib_disp8", div_sib_disp8},
        {"div_sib_nobase", div_sib_nobase},
        {"div_rip", div_rip},
        {"div_r12", div_r12},
        {"div_r13", div_r13},
        {"div_ds", div_ds},
        {"div_cs_ds_rex", div_cs_ds_rex},
        {"div_16_cs_mem", div_16_cs_mem},
        {"div_addr32", div_addr32},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        After a = c.run();
        EXPECT_EQ(a.rax, 0x1111222233334444ull);
        EXPECT_EQ(a.rdx, 0x5555666677778888ull);
        EXPECT_EQ(a.marker, 1u);
    }
}

// A plain C++ division by zero: the program survives it and its operands are intact.
__attribute__((noinline, no_sanitize("undefined"))) int divide(volatile int& a, volatile int& b) {
    return a / b;
}

TEST(DivideError, ProgramSurvivesAnOrdinaryDivision) {
    pc::init();
    NEWISRS();
    volatile int a = 84, b = 0;
    volatile int q = divide(a, b);
    (void)q;
    EXPECT_EQ(a, 84);
    EXPECT_EQ(b, 0);
    b = 2;
    EXPECT_EQ(divide(a, b), 42);
}

}  // namespace

#endif
