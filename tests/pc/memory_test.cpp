#include "pc/memory.h"

#include <gtest/gtest.h>

#include "pc/cpu.h"

namespace {

TEST(Memory, SegmentOffsetAddressing) {
    pc::mem_clear();
    pc::wb(0xB800, 0x0002, 0x41);
    EXPECT_EQ(pc::RAM[0xB8002], 0x41);
    // The same byte through another segment:offset pair.
    EXPECT_EQ(pc::rb(0xB000, 0x8002), 0x41);
    pc::ww(0x0040, 0x004A, 0x0050);
    EXPECT_EQ(pc::RAM[0x44A], 0x50);
    EXPECT_EQ(pc::rw(0, 0x44A), 0x0050);
}

TEST(Memory, WrapsAtOneMegabyte) {
    pc::mem_clear();
    pc::wb(0xFFFF, 0x0010, 0x5A);  // linear 100000h wraps to 0
    EXPECT_EQ(pc::RAM[0], 0x5A);
    // A word straddling the top of memory.
    pc::ww(0xFFFF, 0x000F, 0x1234);
    EXPECT_EQ(pc::RAM[0xFFFFF], 0x34);
    EXPECT_EQ(pc::RAM[0], 0x12);
    // A block run across the wrap.
    const char text[] = "ABCDEFGH";
    pc::mem_write(0xFFFF, 0x000C, text, 8);
    EXPECT_EQ(pc::RAM[0xFFFFC], 'A');
    EXPECT_EQ(pc::RAM[0xFFFFF], 'D');
    EXPECT_EQ(pc::RAM[0], 'E');
    EXPECT_EQ(pc::RAM[3], 'H');
    char back[8];
    pc::mem_read(0xFFFF, 0x000C, back, 8);
    EXPECT_EQ(std::string(back, 8), "ABCDEFGH");
}

void set_ax(pc::Regs& r) {
    r.ax = 0x1234;
}
void chain_target(pc::Regs& r) {
    r.bx = 0x5678;
}

TEST(Cpu, VectorsDispatchToRegisteredHandlers) {
    pc::mem_clear();
    pc::cpu_init();
    pc::Far a = pc::cpu_register(set_ax);
    EXPECT_EQ(a.seg, pc::ROM_SEG);
    EXPECT_EQ(pc::cpu_register(set_ax), a);
    pc::set_vector(0x60, a);
    EXPECT_EQ(pc::rw(0, 0x60 * 4), a.off);
    EXPECT_EQ(pc::rw(0, 0x60 * 4 + 2), a.seg);
    pc::Regs r;
    pc::intr(0x60, r);
    EXPECT_EQ(r.ax, 0x1234);
    // A vector pointing nowhere known is a plain IRET.
    pc::set_vector(0x61, pc::Far{0x1234, 0x5678});
    pc::Regs r2;
    pc::intr(0x61, r2);
    EXPECT_EQ(r2.ax, 0);
    pc::call_far(pc::cpu_register(chain_target), r2);
    EXPECT_EQ(r2.bx, 0x5678);
}

}  // namespace
