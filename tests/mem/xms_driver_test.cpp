// The virtual PC's XMS driver at register level: found through int 2Fh, its functions and
// error codes.
#include <gtest/gtest.h>

#include "pc/cpu.h"
#include "pc/machine.h"
#include "pc/memory.h"
#include "pc/settings.h"
#include "pc/xms.h"

namespace {

// A conventional-memory scratch area for move structures and data.
constexpr u16 SCRATCH = 0x7000;

// Sets the memory size before pc::init(), since the machine takes the setting as it starts; 0
// starts it without a driver.
void boot(u32 kb) {
    pc::settings().xms_kb = kb;
    pc::init();
}

// Far-calls the driver with the function in AH and hands back all the registers, so a test can
// read AX, BL or DX from the result. For calls that only succeed or fail, AX is 1 or 0, with the
// error code in BL.
pc::Regs call(u8 function, u16 dx = 0) {
    pc::Regs r;
    r.set_ah(function);
    r.dx = dx;
    pc::call_far(pc::xms::entry(), r);
    return r;
}

// A refused request is recorded but does not stop the test: the caller still gets whatever DX
// holds.
u16 alloc(u16 kb) {
    pc::Regs r = call(0x09, kb);
    EXPECT_EQ(r.ax, 1) << "allocating " << kb << " KB";
    return r.dx;
}

// Handle 0 means conventional memory, and its offset is then a segment:offset pair from conv().
// Alignment pads this struct, so it can't be copied to the driver as it stands.
struct Move {
    u32 length;
    u16 src_handle;
    u32 src_offset;
    u16 dst_handle;
    u32 dst_offset;
};

// Writes the fields at the packed offsets 0, 4, 6, 10 and 12 and points DS:SI at them. Each call
// overwrites the structure at SCRATCH:0, so test data has to lie elsewhere.
pc::Regs move(const Move& m) {
    pc::wd(SCRATCH, 0, m.length);
    pc::ww(SCRATCH, 4, m.src_handle);
    pc::wd(SCRATCH, 6, m.src_offset);
    pc::ww(SCRATCH, 10, m.dst_handle);
    pc::wd(SCRATCH, 12, m.dst_offset);
    pc::Regs r;
    r.set_ah(0x0B);
    r.ds = SCRATCH;
    r.si = 0;
    pc::call_far(pc::xms::entry(), r);
    return r;
}

// The segment goes in the high word: conv(0x6000, 0x0010) is 0x60000010, which addresses linear
// 0x60010.
u32 conv(u16 seg, u16 off) {
    return u32(seg) << 16 | off;
}

TEST(XmsDriver, FoundThroughMultiplexInterrupt) {
    boot(16384);
    pc::Regs r;
    r.ax = 0x4300;
    pc::intr(0x2F, r);
    EXPECT_EQ(r.al(), 0x80);
    // Cleared so that ES:BX can only come from the second call.
    r = pc::Regs{};
    r.ax = 0x4310;
    pc::intr(0x2F, r);
    const pc::Far entry{r.es, r.bx};
    EXPECT_EQ(entry, pc::xms::entry());
    EXPECT_NE(pc::cpu_handler_at(entry), nullptr);

    r = call(0x00);
    // The version is in BCD: 2.00.
    EXPECT_EQ(r.ax, 0x0200);
    EXPECT_EQ(r.dx, 0);  // no HMA
    r = call(0x08);
    EXPECT_EQ(r.ax, 16384);
    EXPECT_EQ(r.dx, 16384);
}

TEST(XmsDriver, AbsentWhenSettingIsZero) {
    boot(0);
    pc::Regs r;
    r.ax = 0x4300;
    pc::intr(0x2F, r);
    EXPECT_NE(r.al(), 0x80);
    EXPECT_EQ(pc::xms::entry(), pc::Far{});
}

pc::Regs g_chained;
void other_2f(pc::Regs& r) {
    g_chained = r;
    // A changed BX shows that the earlier handler's results get back to the caller.
    r.bx = 0xBEEF;
}

TEST(XmsDriver, OtherMultiplexFunctionsGoToThePreviousHandler) {
    boot(1024);
    // The vector has to be set before xms_init(), which puts the driver in front of the handler it
    // finds there.
    pc::set_vector(0x2F, pc::cpu_register(other_2f));
    pc::xms_init();  // as a driver loaded after another multiplex handler
    pc::Regs r;
    r.ax = 0x1600;
    pc::intr(0x2F, r);
    EXPECT_EQ(g_chained.ax, 0x1600);
    EXPECT_EQ(r.bx, 0xBEEF);
    r = pc::Regs{};
    r.ax = 0x4300;
    pc::intr(0x2F, r);
    EXPECT_EQ(r.al(), 0x80);
}

TEST(XmsDriver, UnknownFunctionsAreNotImplemented) {
    boot(1024);
    for (u8 f : {0x01, 0x03, 0x07, 0x0C, 0x0E, 0x10, 0xFF}) {
        pc::Regs r = call(f);
        EXPECT_EQ(r.ax, 0) << int(f);
        EXPECT_EQ(r.bl(), pc::xms::NOT_IMPLEMENTED) << int(f);
    }
}

TEST(XmsDriver, FreeMemoryReportsLargestAndTotal) {
    boot(300);
    // The three blocks use up all 300 KB, with b between a and c.
    u16 a = alloc(100), b = alloc(100), c = alloc(100);
    pc::Regs r = call(0x08);
    EXPECT_EQ(r.ax, 0);
    EXPECT_EQ(r.dx, 0);
    EXPECT_EQ(r.bl(), pc::xms::OUT_OF_MEMORY);
    EXPECT_EQ(call(0x09, 1).bl(), pc::xms::OUT_OF_MEMORY);

    // Two free blocks apart: the largest is one of them.
    EXPECT_EQ(call(0x0A, a).ax, 1);
    EXPECT_EQ(call(0x0A, c).ax, 1);
    r = call(0x08);
    EXPECT_EQ(r.ax, 100);
    EXPECT_EQ(r.dx, 200);
    // 150 KB is less than the 200 KB total, but neither 100 KB hole can hold it.
    EXPECT_EQ(call(0x09, 150).bl(), pc::xms::OUT_OF_MEMORY);
    // Freeing the middle joins them.
    EXPECT_EQ(call(0x0A, b).ax, 1);
    r = call(0x08);
    EXPECT_EQ(r.ax, 300);
    EXPECT_EQ(r.dx, 300);
    alloc(300);
}

TEST(XmsDriver, HandlesRunOutAndAreChecked) {
    boot(1024);
    // An empty block takes a handle but no memory; the loop then uses up the remaining handles at
    // 1 KB each.
    u16 first = alloc(0);
    for (int i = 1; i < pc::xms::MAX_HANDLES; i++) alloc(1);
    pc::Regs r = call(0x09, 1);
    EXPECT_EQ(r.ax, 0);
    EXPECT_EQ(r.bl(), pc::xms::OUT_OF_HANDLES);

    EXPECT_EQ(call(0x0A, first).ax, 1);
    r = call(0x0A, first);  // twice
    EXPECT_EQ(r.ax, 0);
    EXPECT_EQ(r.bl(), pc::xms::BAD_HANDLE);
    // Handle 0 stands for conventional memory in moves and is never a block to free.
    EXPECT_EQ(call(0x0A, 0).bl(), pc::xms::BAD_HANDLE);
    EXPECT_EQ(call(0x0A, 0xFFFF).bl(), pc::xms::BAD_HANDLE);
    alloc(1);  // the freed handle serves again
}

TEST(XmsDriver, MovesBetweenConventionalAndExtendedMemory) {
    boot(1024);
    u16 h = alloc(128);
    const char text[] = "Extended memory round trip!";  // 28 bytes with the zero
    pc::mem_write(0x6000, 0x0010, text, sizeof text);
    // Into the block past its first 64 KB, back out to another place.
    EXPECT_EQ(move({sizeof text, 0, conv(0x6000, 0x0010), h, 0x10002}).ax, 1);
    EXPECT_EQ(move({sizeof text, h, 0x10002, 0, conv(0x6800, 0x0000)}).ax, 1);
    char back[sizeof text];
    pc::mem_read(0x6800, 0, back, sizeof back);
    EXPECT_STREQ(back, text);

    // Within the block, overlapping forwards and backwards.
    EXPECT_EQ(move({sizeof text, h, 0x10002, h, 0x10006}).ax, 1);
    // The 28-byte runs overlap by 24 bytes going up and 22 going down, so copying in one fixed
    // direction would spoil one of the two moves.
    EXPECT_EQ(move({sizeof text, h, 0x10006, h, 0x10000}).ax, 1);
    EXPECT_EQ(move({sizeof text, h, 0x10000, 0, conv(0x6800, 0)}).ax, 1);
    pc::mem_read(0x6800, 0, back, sizeof back);
    EXPECT_STREQ(back, text);

    // A zero length moves nothing and succeeds; so does a run that ends at the block's end.
    EXPECT_EQ(move({0, h, 128 * 1024, 0, conv(0x6800, 0)}).ax, 1);
    // 131,056 + 16 is exactly the block's 131,072 bytes.
    EXPECT_EQ(move({16, 0, conv(0x6000, 0), h, 128 * 1024 - 16}).ax, 1);
}

TEST(XmsDriver, MoveErrors) {
    boot(1024);
    u16 h = alloc(4);  // 4096 bytes
    u16 gone = alloc(4);
    call(0x0A, gone);
    // Limits behind the cases: 4090 + 16 = 4106 overruns the 4096-byte block. FFFF:0000 is 16
    // bytes below 1 MiB, so 32 bytes run past it, while FFFF:0010 is already at 1 MiB.
    struct Case {
        const char* what;
        Move m;
        u8 error;
    } cases[] = {
        {"odd length", {7, 0, conv(0x6000, 0), h, 0}, pc::xms::BAD_LENGTH},
        {"odd length out", {4095, h, 0, 0, conv(0x6000, 0)}, pc::xms::BAD_LENGTH},
        {"source handle freed", {2, gone, 0, h, 0}, pc::xms::BAD_SRC_HANDLE},
        {"source handle never given", {2, 0x1234, 0, h, 0}, pc::xms::BAD_SRC_HANDLE},
        {"destination handle freed", {2, h, 0, gone, 0}, pc::xms::BAD_DST_HANDLE},
        {"source offset past the block", {2, h, 4097, 0, conv(0x6000, 0)}, pc::xms::BAD_SRC_OFFSET},
        {"destination offset past the block",
         {2, 0, conv(0x6000, 0), h, 0x80000000},
         pc::xms::BAD_DST_OFFSET},
        {"run past the block's end", {16, 0, conv(0x6000, 0), h, 4090}, pc::xms::BAD_LENGTH},
        {"run longer than the block", {8192, h, 0, h, 0}, pc::xms::BAD_LENGTH},
        {"conventional run past 1 MiB", {32, h, 0, 0, conv(0xFFFF, 0x0000)}, pc::xms::BAD_LENGTH},
        {"conventional source above 1 MiB",
         {2, 0, conv(0xFFFF, 0x0010), h, 0},
         pc::xms::BAD_SRC_OFFSET},
        {"conventional destination above 1 MiB",
         {2, h, 0, 0, conv(0xFFFF, 0xFFF0)},
         pc::xms::BAD_DST_OFFSET},
    };
    for (const Case& c : cases) {
        pc::mem_fill(0xFFFF, 0, 0x5A, 16);  // the top of memory, which the failures leave alone
        pc::Regs r = move(c.m);
        EXPECT_EQ(r.ax, 0) << c.what;
        EXPECT_EQ(r.bl(), c.error) << c.what;
        // This is the last byte below 1 MiB; a move that copied what fitted before failing would
        // reach it.
        EXPECT_EQ(pc::rb(0xFFFF, 0x000F), 0x5A) << c.what;
    }
}

}  // namespace
