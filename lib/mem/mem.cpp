// MEM: one extended memory block, divided into up to 18 sub-blocks.
//
// A sub-block's offset is the sum of the sizes of the table entries before it. So that
// no sub-block ever moves or overlaps another, a released entry keeps its size as a hole;
// only free entries past the last used one are cut back to size 0. A hole is reused for a
// request of its own size, or split when a spare entry is left at the end of the table;
// neighbouring holes are joined. A sub-block is released by the offset MEM_ALLOC gave and
// its size.
#include "lib/mem/mem.h"

#include "pc/memory.h"

MEM_REC MEMREC{};

namespace {

int last_used() {
    for (int i = MEM_BLOCKS - 1; i >= 0; i--)
        if (MEMREC.TABLE[i].USED) return i;
    return -1;
}

void remove_entry(int i) {
    for (int j = i; j < MEM_BLOCKS - 1; j++) MEMREC.TABLE[j] = MEMREC.TABLE[j + 1];
    MEMREC.TABLE[MEM_BLOCKS - 1] = MEM_ENTRY{};
}

void insert_entry(int i, MEM_ENTRY e) {
    if (i >= MEM_BLOCKS) return;
    for (int j = MEM_BLOCKS - 1; j > i; j--) MEMREC.TABLE[j] = MEMREC.TABLE[j - 1];
    MEMREC.TABLE[i] = e;
}

// Joins the hole at i with a hole that follows it, when the size still fits.
void join_next(int i) {
    MEM_ENTRY* t = MEMREC.TABLE;
    if (i < 0 || i + 1 >= MEM_BLOCKS || t[i].USED || t[i + 1].USED) return;
    if (u32(t[i].SIZE) + t[i + 1].SIZE > 0xFFFF) return;
    t[i].SIZE = u16(t[i].SIZE + t[i + 1].SIZE);
    remove_entry(i + 1);
}

u16 move() {
    const XMS_MOVEREC& m = MEMREC.MOVE;
    pc::wd(MEM_MOVEAREA.seg, MEM_MOVEAREA.off, m.LENGTH);
    pc::ww(MEM_MOVEAREA.seg, u16(MEM_MOVEAREA.off + 4), m.SRCHANDLE);
    pc::wd(MEM_MOVEAREA.seg, u16(MEM_MOVEAREA.off + 6), m.SRCOFS);
    pc::ww(MEM_MOVEAREA.seg, u16(MEM_MOVEAREA.off + 10), m.DSTHANDLE);
    pc::wd(MEM_MOVEAREA.seg, u16(MEM_MOVEAREA.off + 12), m.DSTOFS);
    return XMS_MOVE(MEM_MOVEAREA);
}

}  // namespace

MEM_REC* MEM_INIT() {
    MEMREC.HANDLE = 0;
    MEMREC.KB = 0;
    MEMREC.MAJOR = MEMREC.MINOR = 0;
    MEMREC.LARGEST = MEMREC.TOTAL = 0;
    u16 version = XMS_DRIVER();
    MEMREC.MAJOR = u8(version >> 8);
    MEMREC.MINOR = u8(version);
    u32 free = XMS_FREE();
    MEMREC.LARGEST = u16(free);
    MEMREC.TOTAL = u16(free >> 16);
    return &MEMREC;
}

MEM_REC* MEM_ALLOC_EMB(u16 kilobytes) {
    u16 request = kilobytes;
    for (;;) {
        if (u16 handle = XMS_ALLOC(request)) {
            MEMREC.HANDLE = handle;
            MEMREC.KB = request;
            return &MEMREC;
        }
        request /= 2;
        if (request < 64) return nullptr;
    }
}

void MEM_DEALLOC_EMB() {
    if (!MEMREC.HANDLE) return;
    XMS_DEALLOC(MEMREC.HANDLE);
    MEMREC.HANDLE = 0;
}

u32 MEM_ALLOC(u16 bytes) {
    if (!MEMREC.HANDLE) return 0;
    MEM_ENTRY* t = MEMREC.TABLE;
    int last = last_used();
    u32 offset = 0;
    for (int i = 0; i < MEM_BLOCKS; i++) {
        if (!t[i].USED) {
            if (i > last) {
                // Past every used entry: a new sub-block, if it fits in the block.
                if (offset + bytes > u32(MEMREC.KB) * 1024) return 0;
                t[i] = MEM_ENTRY{1, bytes};
                return offset;
            }
            if (t[i].SIZE == bytes) {
                t[i].USED = 1;
                return offset;
            }
            if (t[i].SIZE > bytes && !t[MEM_BLOCKS - 1].USED && t[MEM_BLOCKS - 1].SIZE == 0) {
                insert_entry(i + 1, MEM_ENTRY{0, u16(t[i].SIZE - bytes)});
                t[i] = MEM_ENTRY{1, bytes};
                return offset;
            }
        }
        offset += t[i].SIZE;
    }
    return 0;
}

void MEM_DEALLOC(u16 bytes, u16 offset_lo, u16 offset_hi) {
    if (!MEMREC.HANDLE) return;
    MEM_ENTRY* t = MEMREC.TABLE;
    u32 want = u32(offset_hi) << 16 | offset_lo;
    u32 offset = 0;
    for (int i = 0; i < MEM_BLOCKS; i++) {
        if (t[i].USED && offset == want && t[i].SIZE == bytes) {
            t[i].USED = 0;
            if (t[i].SIZE == 0) {
                remove_entry(i);  // holds nothing
            } else {
                join_next(i);
                join_next(i - 1);
            }
            for (int j = MEM_BLOCKS - 1; j >= 0 && !t[j].USED; j--) t[j].SIZE = 0;
            return;
        }
        offset += t[i].SIZE;
    }
}

u16 MEM_PUT(u16 length, u16 block_lo, u16 block_hi, u16 src_offset, u16 src_segment) {
    if (!MEMREC.HANDLE) return 0;
    XMS_MOVEREC& m = MEMREC.MOVE;
    m.LENGTH = length;
    m.SRCHANDLE = 0;
    m.SRCOFS = u32(src_segment) << 16 | src_offset;
    m.DSTHANDLE = MEMREC.HANDLE;
    m.DSTOFS = u32(block_hi) << 16 | block_lo;
    return move();
}

u16 MEM_GET(u16 length, u16 dst_offset, u16 dst_segment, u16 block_lo, u16 block_hi) {
    if (!MEMREC.HANDLE) return 0;
    XMS_MOVEREC& m = MEMREC.MOVE;
    m.LENGTH = length;
    m.SRCHANDLE = MEMREC.HANDLE;
    m.SRCOFS = u32(block_hi) << 16 | block_lo;
    m.DSTHANDLE = 0;
    m.DSTOFS = u32(dst_segment) << 16 | dst_offset;
    return move();
}
