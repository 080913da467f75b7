/*
 * Copies and fills blocks of the emulated memory in runs of at most 64 KiB. A run that crosses 1
 * MiB uses the slack behind it: a read first copies the bottom of memory there, a write or fill
 * copies the slack back down afterwards. mem_move chains a read and a write through a buffer.
 */
#include "pc/memory.h"

namespace pc {

// The highest start, 0xFFFFF, plus a full run of 0x10000 ends at 0x10FFFF, still inside the array.
u8 RAM[MEM_SIZE + 0x10000];

namespace {
// Slack bytes past 1 MiB mirror the bottom of memory; fold a run that used them.
void fold_out(u32 start, u32 n) {
    if (start + n > MEM_SIZE) {
        // Start 0xFFFF0 with n 0x20 gives 0x10 bytes, which land at addresses 0 to 0xF.
        u32 over = start + n - MEM_SIZE;
        std::memcpy(RAM, RAM + MEM_SIZE, over);
    }
}
void fold_in(u32 start, u32 n) {
    if (start + n > MEM_SIZE) {
        u32 over = start + n - MEM_SIZE;
        std::memcpy(RAM + MEM_SIZE, RAM, over);
    }
}
}  // namespace

void mem_read(u16 seg, u16 off, void* dst, u32 n) {
    u8* d = static_cast<u8*>(dst);
    while (n) {
        u32 a = lin(seg, off);
        u32 run = n > 0x10000 ? 0x10000 : n;
        fold_in(a, run);
        std::memcpy(d, RAM + a, run);
        d += run;
        n -= run;
        // 0x1000 paragraphs are 64 KiB, so the offset stays the same.
        seg = u16(seg + 0x1000);
    }
}

void mem_write(u16 seg, u16 off, const void* src, u32 n) {
    const u8* s = static_cast<const u8*>(src);
    while (n) {
        u32 a = lin(seg, off);
        u32 run = n > 0x10000 ? 0x10000 : n;
        std::memcpy(RAM + a, s, run);
        fold_out(a, run);
        s += run;
        n -= run;
        seg = u16(seg + 0x1000);
    }
}

void mem_fill(u16 seg, u16 off, u8 v, u32 n) {
    while (n) {
        u32 a = lin(seg, off);
        u32 run = n > 0x10000 ? 0x10000 : n;
        std::memset(RAM + a, v, run);
        fold_out(a, run);
        n -= run;
        seg = u16(seg + 0x1000);
    }
}

void mem_move(u16 dseg, u16 doff, u16 sseg, u16 soff, u32 n) {
    // Small helper buffer keeps overlap and wrap handling simple.
    static u8 tmp[0x10000];
    while (n) {
        u32 run = n > 0x10000 ? 0x10000 : n;
        mem_read(sseg, soff, tmp, run);
        mem_write(dseg, doff, tmp, run);
        n -= run;
        sseg = u16(sseg + 0x1000);
        dseg = u16(dseg + 0x1000);
    }
}

void mem_clear() {
    std::memset(RAM, 0, sizeof RAM);
}

}  // namespace pc
