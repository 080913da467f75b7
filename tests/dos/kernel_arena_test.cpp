// The DOS memory arena: the MCB chain, the three strategies and the errors 7, 8 and 9.
#include <gtest/gtest.h>

#include "pc/dos.h"
#include "pc/machine.h"
#include "pc/memory.h"

namespace {

namespace dos = pc::dos;

// DOS_END_SEG is the first segment past the arena, and the 1 taken off is the paragraph that the
// block's own MCB fills.
constexpr u16 ALL = pc::DOS_END_SEG - pc::DOS_FIRST_SEG - 1;  // the one free block at start

// A failure is recorded but doesn't end the test: the caller goes on with the error code from ax
// as if it were a segment.
u16 take(u16 paras) {
    dos::Res r = dos::alloc(paras);
    EXPECT_FALSE(r.cf) << paras;
    return r.ax;
}
// alloc returns the segment of the data, and the MCB lies one paragraph below it: signature at
// offset 0, owner at 1, size in paragraphs at 3.
u8 sig(u16 seg) {
    return pc::rb(u16(seg - 1), 0);
}
u16 owner(u16 seg) {
    return pc::rw(u16(seg - 1), 1);
}
u16 size(u16 seg) {
    return pc::rw(u16(seg - 1), 3);
}

class Arena : public ::testing::Test {
  protected:
    void SetUp() override { pc::init(); }
};

TEST_F(Arena, StartsAsOneFreeBlockOfConventionalMemory) {
    EXPECT_EQ(pc::rb(pc::DOS_FIRST_SEG, 0), 'Z');
    EXPECT_EQ(pc::rw(pc::DOS_FIRST_SEG, 1), 0);
    EXPECT_EQ(pc::rw(pc::DOS_FIRST_SEG, 3), ALL);
    // No block can be this large, so the call serves as a query: it fails and leaves the size of
    // the largest free block in bx.
    dos::Res r = dos::alloc(0xFFFF);
    EXPECT_TRUE(r.cf);
    EXPECT_EQ(r.ax, u16(dos::Err::NoMemory));
    EXPECT_EQ(r.bx, ALL);
    EXPECT_EQ(dos::get_strategy().ax, 0);
}

TEST_F(Arena, BlocksAreChainedWithTheirOwner) {
    pc::set_psp_segment(0x1234);
    u16 a = take(16);
    EXPECT_EQ(a, pc::DOS_FIRST_SEG + 1);
    EXPECT_EQ(sig(a), 'M');
    EXPECT_EQ(owner(a), 0x1234);
    EXPECT_EQ(size(a), 16);
    u16 rest = u16(a + 16);  // the free remainder's MCB
    EXPECT_EQ(pc::rb(rest, 0), 'Z');
    EXPECT_EQ(pc::rw(rest, 1), 0);
    // The 17 are the 16 paragraphs of the block and one for the MCB that the split added.
    EXPECT_EQ(pc::rw(rest, 3), ALL - 17);
    // A zero-size block is a block too.
    u16 z = take(0);
    EXPECT_EQ(z, a + 17);
    EXPECT_EQ(size(z), 0);
    EXPECT_FALSE(dos::free(z).cf);
}

// Holes of 100 and 20 paragraphs, then the rest at the top: each strategy picks its own.
TEST_F(Arena, EachStrategyPicksItsBlock) {
    struct Case {
        u16 strategy;
        const char* name;
    };
    for (Case c : {Case{0, "first"}, Case{1, "best"}, Case{2, "last"}}) {
        SCOPED_TRACE(c.name);
        // Each strategy starts from a fresh arena, so the holes lie at the same segments every
        // time.
        pc::init();
        // The blocks of 10 stay allocated as walls; without them the freed holes would join each
        // other or the free rest.
        take(10);
        u16 big = take(100);
        take(10);
        u16 small = take(20);
        take(10);
        EXPECT_FALSE(dos::free(big).cf);
        EXPECT_FALSE(dos::free(small).cf);
        ASSERT_FALSE(dos::set_strategy(c.strategy).cf);
        EXPECT_EQ(dos::get_strategy().ax, c.strategy);
        u16 got = take(15);
        // 15 paragraphs fit in both holes and in the rest. First fit takes the lower hole of 100,
        // best fit the tighter one of 20, and last fit cuts from the top, so that its data ends at
        // DOS_END_SEG.
        u16 want = c.strategy == 0 ? big : c.strategy == 1 ? small : u16(pc::DOS_END_SEG - 15);
        EXPECT_EQ(got, want);
        EXPECT_EQ(size(got), 15);
        if (c.strategy == 2) {
            EXPECT_EQ(sig(got), 'Z') << "the top of the last block";
        }
        // The chain still reaches the end of conventional memory.
        dos::Res r = dos::alloc(0xFFFF);
        // NoMemory and not McbDestroyed: the walk met only sound MCBs.
        EXPECT_EQ(r.ax, u16(dos::Err::NoMemory));
    }
    for (u16 bad : {3, 0x40, 0x80, 0xFFFF})
        EXPECT_EQ(dos::set_strategy(bad).ax, u16(dos::Err::BadFunction)) << bad;
}

TEST_F(Arena, FreeBlocksJoinAndTheLargestIsReported) {
    u16 a = take(100);
    u16 b = take(100);
    u16 c = take(100);
    // The inner call fails and gives the largest size, which the outer one then takes exactly.
    // With nothing else free, the 302 paragraphs below can come only from a, b and c.
    take(dos::alloc(0xFFFF).bx);  // all the rest
    EXPECT_EQ(dos::alloc(1).bx, 0);
    dos::free(a);
    dos::free(b);
    dos::free(c);
    dos::Res r = dos::alloc(1000);
    EXPECT_TRUE(r.cf);
    // 100 + 1 + 100 + 1 + 100: the MCBs of b and c become usable space, while that of a heads the
    // joined block.
    EXPECT_EQ(r.bx, 302) << "three blocks and two MCBs";
    EXPECT_EQ(take(302), a);
}

TEST_F(Arena, ResizeGrowsIntoFreeNeighboursAndShrinks) {
    u16 a = take(10);
    u16 b = take(10);
    u16 c = take(10);
    dos::free(b);
    dos::Res r = dos::resize(a, 30);
    EXPECT_TRUE(r.cf) << "c stands in the way";
    EXPECT_EQ(r.ax, u16(dos::Err::NoMemory));
    // The 10 of a, the MCB of b and the 10 of b.
    EXPECT_EQ(r.bx, 21);
    EXPECT_EQ(size(a), 10) << "a failed resize changes nothing";
    EXPECT_FALSE(dos::resize(a, 21).cf);
    EXPECT_EQ(size(a), 21);
    EXPECT_EQ(a + 21 + 1, c);
    EXPECT_FALSE(dos::resize(a, 5).cf);
    EXPECT_EQ(size(a), 5);
    // Shrinking from 21 to 5 puts a new MCB at a + 5, so the free data starts at a + 6 and has 21
    // - 5 - 1 = 15 paragraphs, an exact fit.
    EXPECT_EQ(take(15), a + 6) << "the cut-off part is free again";
    // The last block grows to the end of memory.
    dos::Res big = dos::resize(c, 0xFFFF);
    EXPECT_TRUE(big.cf);
    EXPECT_FALSE(dos::resize(c, big.bx).cf);
    EXPECT_EQ(sig(c), 'Z');
    EXPECT_EQ(c + size(c), pc::DOS_END_SEG);
}

TEST_F(Arena, InvalidBlocksAndABrokenChain) {
    u16 a = take(10);
    u16 b = take(10);
    // None of these has an MCB in the paragraph below it: the first MCB's own segment, points
    // inside a and b, and addresses outside the arena.
    for (u16 seg : {u16(0), u16(1), u16(pc::DOS_FIRST_SEG), u16(a + 1), u16(b + 5), u16(0xB800)}) {
        EXPECT_EQ(dos::free(seg).ax, u16(dos::Err::BadBlock)) << std::hex << seg;
        EXPECT_EQ(dos::resize(seg, 1).ax, u16(dos::Err::BadBlock)) << std::hex << seg;
    }
    pc::wb(u16(b - 1), 0, 'X');  // a program wrote over b's MCB
    EXPECT_EQ(dos::alloc(1).ax, u16(dos::Err::McbDestroyed));
    EXPECT_EQ(dos::free(b).ax, u16(dos::Err::McbDestroyed));
    EXPECT_EQ(dos::resize(a, 1).ax, u16(dos::Err::McbDestroyed));
    // The same block could not be resized just above, since that call reported the broken
    // neighbour; freeing it does not.
    EXPECT_FALSE(dos::free(a).cf) << "the chain up to a is sound";
    pc::wb(u16(b - 1), 0, 'M');
    // The signature is sound again, so the size alone must give the chain away.
    pc::ww(u16(b - 1), 3, 0xF000);  // a size that runs past the end
    EXPECT_EQ(dos::alloc(1).ax, u16(dos::Err::McbDestroyed));
    EXPECT_EQ(dos::ext_error().ax, u16(dos::Err::McbDestroyed));
}

}  // namespace
