// XMS: the library's driver interface.
#include <gtest/gtest.h>

#include "lib/mem/mem.h"
#include "pc/machine.h"
#include "pc/memory.h"
#include "pc/settings.h"

namespace {

constexpr u16 SCRATCH = 0x7000;

void boot(u32 kb) {
    pc::settings().xms_kb = kb;
    pc::init();
}

// A move structure at SCRATCH:0 (data from SCRATCH:0100 into the block).
pc::Far put_structure(u32 length, u16 handle, u32 offset) {
    pc::wd(SCRATCH, 0, length);
    pc::ww(SCRATCH, 4, 0);
    pc::wd(SCRATCH, 6, u32(SCRATCH) << 16 | 0x0100);
    pc::ww(SCRATCH, 10, handle);
    pc::wd(SCRATCH, 12, offset);
    return pc::Far{SCRATCH, 0};
}

TEST(Xms, WithoutDriverEverythingFails) {
    boot(0);
    EXPECT_EQ(XMS_DRIVER(), 0xFFFF);
    EXPECT_EQ(XMSMAJOR, 0);
    EXPECT_EQ(XMSMINOR, 0);
    EXPECT_EQ(XMS_ALLOC(64), 0);
    EXPECT_EQ(XMS_DEALLOC(0x0100), 0);
    EXPECT_EQ(XMS_MOVE(put_structure(16, 0x0100, 0)), 0);
    EXPECT_EQ(XMS_FREE() & 0xFFFF, 0u);
}

TEST(Xms, RefusesUntilAVersionTwoDriverIsKnown) {
    boot(1024);
    // The driver is there, but XMS_DRIVER has not been asked.
    EXPECT_EQ(XMS_ALLOC(64), 0);
    EXPECT_EQ(XMS_FREE() & 0xFFFF, 0u);
    ASSERT_EQ(XMS_DRIVER(), 0x0200);
    u16 h = XMS_ALLOC(64);
    ASSERT_NE(h, 0);
    // A version 1 driver is refused as well.
    XMSMAJOR = 1;
    EXPECT_EQ(XMS_ALLOC(64), 0);
    EXPECT_EQ(XMS_MOVE(put_structure(16, h, 0)), 0);
    EXPECT_EQ(XMS_DEALLOC(h), 0);
    XMSMAJOR = 2;
    EXPECT_EQ(XMS_DEALLOC(h), 1);
}

TEST(Xms, VersionTwoDriver) {
    boot(16384);
    EXPECT_EQ(XMS_DRIVER(), 0x0200);
    EXPECT_EQ(XMSMAJOR, 0x02);
    EXPECT_EQ(XMSMINOR, 0x00);
    EXPECT_NE(XMSENTRY, pc::Far{});
    EXPECT_EQ(XMS_FREE(), u32(16384) << 16 | 16384);

    u16 h = XMS_ALLOC(64);
    EXPECT_NE(h, 0);
    EXPECT_EQ(XMS_FREE(), u32(16320) << 16 | 16320);
    EXPECT_EQ(XMS_ALLOC(16384), 0);  // more than is free
    EXPECT_EQ(XMS_DEALLOC(h), 1);
    EXPECT_EQ(XMS_DEALLOC(h), 0);
    EXPECT_EQ(XMS_FREE(), u32(16384) << 16 | 16384);
}

TEST(Xms, MoveNeedsAnEvenLength) {
    boot(1024);
    ASSERT_EQ(XMS_DRIVER(), 0x0200);
    u16 h = XMS_ALLOC(1);
    pc::mem_write(SCRATCH, 0x0100, "ABCDEFGH", 8);
    for (u32 odd : {1u, 7u, 1023u}) EXPECT_EQ(XMS_MOVE(put_structure(odd, h, 0)), 0) << odd;
    EXPECT_EQ(XMS_MOVE(put_structure(8, h, 0)), 1);
    EXPECT_EQ(XMS_MOVE(put_structure(8, h, 1020)), 0);  // past the end of the 1 KB block
}

}  // namespace
