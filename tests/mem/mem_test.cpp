// MEM: the extended memory block, its sub-blocks and the copies in and out.
#include "lib/mem/mem.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "pc/cpu.h"
#include "pc/machine.h"
#include "pc/memory.h"
#include "pc/settings.h"

namespace {

constexpr u16 SRC = 0x6000;
constexpr u16 DST = 0x7000;

void boot(u32 kb) {
    pc::settings().xms_kb = kb;
    pc::init();
}

// Records the sizes asked of the driver, then passes the call on.
pc::Far g_driver;
std::vector<u16> g_requests;
void spy(pc::Regs& r) {
    if (r.ah() == 0x09) g_requests.push_back(r.dx);
    pc::call_far(g_driver, r);
}
void spy_on_driver() {
    g_driver = XMSENTRY;
    XMSENTRY = pc::cpu_register(spy);
    g_requests.clear();
}

TEST(Mem, InitWithoutDriver) {
    boot(0);
    MEMREC.HANDLE = 0x1234;  // a stale record is reset
    EXPECT_EQ(MEM_INIT(), &MEMREC);
    EXPECT_EQ(MEMREC.HANDLE, 0);
    EXPECT_EQ(MEMREC.MAJOR, 0xFF);
    EXPECT_EQ(MEMREC.MINOR, 0xFF);
    EXPECT_EQ(MEMREC.LARGEST, 0);
    EXPECT_EQ(MEM_ALLOC_EMB(100), nullptr);
    EXPECT_EQ(MEM_ALLOC(16), 0u);
    EXPECT_EQ(MEM_PUT(16, 0, 0, 0, SRC), 0);
    EXPECT_EQ(MEM_GET(16, 0, DST, 0, 0), 0);
}

TEST(Mem, InitWithDriver) {
    boot(16384);
    EXPECT_EQ(MEM_INIT(), &MEMREC);
    EXPECT_EQ(MEMREC.MAJOR, 2);
    EXPECT_EQ(MEMREC.MINOR, 0);
    EXPECT_EQ(MEMREC.LARGEST, 16384);
    EXPECT_EQ(MEMREC.TOTAL, 16384);
    EXPECT_EQ(MEMREC.HANDLE, 0);
}

TEST(Mem, AllocEmbHalvesTheRequest) {
    boot(300);
    MEM_INIT();
    spy_on_driver();
    EXPECT_EQ(MEM_ALLOC_EMB(1000), &MEMREC);
    EXPECT_EQ(g_requests, (std::vector<u16>{1000, 500, 250}));
    EXPECT_NE(MEMREC.HANDLE, 0);
    EXPECT_EQ(MEMREC.KB, 250);
}

TEST(Mem, AllocEmbStopsBelow64) {
    boot(300);
    MEM_INIT();
    ASSERT_NE(XMS_ALLOC(300), 0);  // nothing left
    spy_on_driver();
    EXPECT_EQ(MEM_ALLOC_EMB(100), nullptr);
    EXPECT_EQ(g_requests, (std::vector<u16>{100}));
    g_requests.clear();
    EXPECT_EQ(MEM_ALLOC_EMB(256), nullptr);
    EXPECT_EQ(g_requests, (std::vector<u16>{256, 128, 64}));
    EXPECT_EQ(MEMREC.HANDLE, 0);
}

TEST(Mem, CopiesNeedABlock) {
    boot(16384);
    MEM_INIT();
    EXPECT_EQ(MEM_PUT(16, 0, 0, 0, SRC), 0);
    EXPECT_EQ(MEM_GET(16, 0, DST, 0, 0), 0);
    EXPECT_EQ(MEM_ALLOC(16), 0u);

    // And after the block is given back.
    ASSERT_NE(MEM_ALLOC_EMB(64), nullptr);
    EXPECT_EQ(MEM_PUT(16, 0, 0, 0, SRC), 1);
    MEM_DEALLOC_EMB();
    EXPECT_EQ(MEMREC.HANDLE, 0);
    EXPECT_EQ(XMS_FREE(), u32(16384) << 16 | 16384);
    EXPECT_EQ(MEM_PUT(16, 0, 0, 0, SRC), 0);
    EXPECT_EQ(MEM_GET(16, 0, DST, 0, 0), 0);
}

TEST(Mem, DataRoundTrip) {
    boot(16384);
    MEM_INIT();
    ASSERT_NE(MEM_ALLOC_EMB(128), nullptr);
    std::vector<u8> data(4000);
    for (std::size_t i = 0; i < data.size(); i++) data[i] = u8(i * 7 + 3);
    pc::mem_write(SRC, 0x0010, data.data(), u32(data.size()));

    // Past the first 64 KB of the block: the offset's high word counts.
    EXPECT_EQ(MEM_PUT(4000, 0x0020, 0x0001, 0x0010, SRC), 1);
    // The move structure is packed: read its fields by value.
    const XMS_MOVEREC m = MEMREC.MOVE;
    EXPECT_EQ(u32(m.LENGTH), 4000u);
    EXPECT_EQ(u16(m.SRCHANDLE), 0);
    EXPECT_EQ(u32(m.SRCOFS), u32(SRC) << 16 | 0x0010);
    EXPECT_EQ(u16(m.DSTHANDLE), MEMREC.HANDLE);
    EXPECT_EQ(u32(m.DSTOFS), 0x00010020u);
    EXPECT_EQ(MEM_PUT(4000, 0x0020, 0x0000, 0x0010, SRC + 0x100), 1);  // another place

    EXPECT_EQ(MEM_GET(4000, 0x0002, DST, 0x0020, 0x0001), 1);
    std::vector<u8> back(4000);
    pc::mem_read(DST, 0x0002, back.data(), 4000);
    EXPECT_EQ(back, data);

    EXPECT_EQ(MEM_PUT(3999, 0, 0, 0x0010, SRC), 0);  // odd
    EXPECT_EQ(MEM_GET(1, 0, DST, 0, 0), 0);
    EXPECT_EQ(MEM_PUT(16, 0xFFF8, 0x0001, 0, SRC), 0);  // runs past the 128 KB block
}

TEST(Mem, AllocHandsOutEighteenSubBlocks) {
    boot(16384);
    MEM_INIT();
    ASSERT_NE(MEM_ALLOC_EMB(64), nullptr);
    for (u32 i = 0; i < MEM_BLOCKS; i++) EXPECT_EQ(MEM_ALLOC(100), i * 100) << i;
    // The 19th fails; a release makes room again, at the same place.
    EXPECT_EQ(MEM_ALLOC(100), 0u);
    EXPECT_EQ(MEM_ALLOC(2), 0u);
    MEM_DEALLOC(100, 500, 0);
    EXPECT_EQ(MEM_ALLOC(100), 500u);
    EXPECT_EQ(MEM_ALLOC(100), 0u);
}

TEST(Mem, SubBlocksMustFitTheBlock) {
    boot(16384);
    MEM_INIT();
    ASSERT_NE(MEM_ALLOC_EMB(64), nullptr);  // 65,536 bytes
    EXPECT_EQ(MEM_ALLOC(60000), 0u);
    EXPECT_EQ(MEM_ALLOC(5536), 60000u);
    EXPECT_EQ(MEM_ALLOC(2), 0u);
    EXPECT_EQ(MEMREC.TABLE[2].USED, 0);
}

TEST(Mem, ReleaseMatchesTheOffsetGivenAndItsSize) {
    boot(16384);
    MEM_INIT();
    ASSERT_NE(MEM_ALLOC_EMB(64), nullptr);
    EXPECT_EQ(MEM_ALLOC(100), 0u);
    EXPECT_EQ(MEM_ALLOC(200), 100u);
    EXPECT_EQ(MEM_ALLOC(50), 300u);
    MEM_DEALLOC(200, 300, 0);  // its end, not its start
    MEM_DEALLOC(100, 100, 0);  // wrong size
    MEM_DEALLOC(200, 100, 1);  // wrong high word
    EXPECT_EQ(MEMREC.TABLE[1].USED, 1);
    MEM_DEALLOC(200, 100, 0);
    EXPECT_EQ(MEMREC.TABLE[1].USED, 0);
    // The later sub-block keeps its place: a new one goes after it, not into the hole.
    EXPECT_EQ(MEM_ALLOC(300), 350u);
    // The hole serves smaller requests, split, and one of its own size.
    EXPECT_EQ(MEM_ALLOC(120), 100u);
    EXPECT_EQ(MEM_ALLOC(80), 220u);
    EXPECT_EQ(MEM_ALLOC(10), 650u);
}

// Random allocations and releases: every live sub-block lies inside the block and apart
// from every other, and the data put into each comes back whole.
TEST(Mem, SubBlocksNeverOverlap) {
    boot(16384);
    MEM_INIT();
    ASSERT_NE(MEM_ALLOC_EMB(64), nullptr);
    struct Live {
        u32 offset;
        u16 bytes;
        u8 tag;
    };
    std::vector<Live> live;
    std::mt19937 rng(7);
    u8 tag = 1;
    auto fill = [](const Live& s) {
        std::vector<u8> v(s.bytes, s.tag);
        pc::mem_write(SRC, 0, v.data(), s.bytes);
        EXPECT_EQ(MEM_PUT(s.bytes, u16(s.offset), u16(s.offset >> 16), 0, SRC), 1);
    };
    for (int step = 0; step < 3000; step++) {
        if (live.empty() || rng() % 3) {
            u16 bytes = u16(2 * (1 + rng() % 1500));
            int used = 0;
            for (const MEM_ENTRY& e : MEMREC.TABLE) used += e.USED;
            u32 offset = MEM_ALLOC(bytes);
            int now = 0;
            for (const MEM_ENTRY& e : MEMREC.TABLE) now += e.USED;
            if (now == used) continue;  // refused
            ASSERT_EQ(now, used + 1);
            ASSERT_LE(offset + bytes, 65536u);
            for (const Live& s : live)
                ASSERT_TRUE(offset + bytes <= s.offset || s.offset + s.bytes <= offset)
                    << "step " << step << ": " << offset << "+" << bytes << " overlaps " << s.offset
                    << "+" << s.bytes;
            live.push_back({offset, bytes, tag++});
            if (!tag) tag = 1;
            fill(live.back());
        } else {
            std::size_t k = rng() % live.size();
            MEM_DEALLOC(live[k].bytes, u16(live[k].offset), u16(live[k].offset >> 16));
            live.erase(live.begin() + long(k));
        }
        // Every live sub-block still holds its own bytes.
        if (step % 50 == 0)
            for (const Live& s : live) {
                std::vector<u8> back(s.bytes);
                ASSERT_EQ(MEM_GET(s.bytes, 0, DST, u16(s.offset), u16(s.offset >> 16)), 1);
                pc::mem_read(DST, 0, back.data(), s.bytes);
                ASSERT_EQ(back, std::vector<u8>(s.bytes, s.tag)) << "step " << step;
            }
    }
}

}  // namespace
