/*
 * Serves extended memory from host vectors, one per handle, while a map in kilobytes decides where
 * each block lies and whether it fits. A program learns the entry point through int2f and
 * far-calls it; driver then picks the function by AH, and the result goes back in the registers.
 * The handlers share g_blocks, which xms_init empties when it sets the size of the map.
 */
#include "pc/xms.h"

#include <cstring>
#include <vector>

#include "pc/cpu.h"
#include "pc/memory.h"
#include "pc/settings.h"

namespace pc::xms {

namespace {

// An extended memory block: its place in the extended memory map (in KB, for the
// largest-free report) and its bytes.
struct Block {
    bool used = false;
    u32 start_kb = 0;
    u32 kb = 0;
    std::vector<u8> data;
};

constexpr u16 HANDLE_BASE = 0x0100;  // handle of block i: HANDLE_BASE + i
constexpr u32 CONV_END = 0x100000;   // conventional runs end below 1 MiB (no HMA)

u32 g_total_kb = 0;
Block g_blocks[MAX_HANDLES];
Far g_entry{};
// The int 2Fh vector found at start, which int2f calls for whatever it does not answer itself.
Far g_prev2f{};

// Handles run from 0100h to 011Fh, so 0 never names a block and locate can use it for conventional
// memory. A freed handle gives null too, until its slot is taken again.
Block* block_of(u16 handle) {
    if (handle < HANDLE_BASE || handle >= HANDLE_BASE + MAX_HANDLES) return nullptr;
    Block& b = g_blocks[handle - HANDLE_BASE];
    return b.used ? &b : nullptr;
}

// Walks the free gaps of the map in address order; f(start, size) returns true to stop.
template <class F>
void for_each_gap(F f) {
    // With 100 KB in all and blocks at 0 to 16 and 40 to 50, f gets (16, 24), then (50, 50).
    u32 at = 0;
    for (;;) {
        // The next used block at or after `at`, by start.
        const Block* next = nullptr;
        // Blocks of 0 KB are skipped: `at` would not move past one, and the walk would never end.
        for (const Block& b : g_blocks)
            if (b.used && b.kb && b.start_kb >= at && (!next || b.start_kb < next->start_kb))
                next = &b;
        u32 end = next ? next->start_kb : g_total_kb;
        if (end > at && f(at, end - at)) return;
        if (!next) return;
        at = next->start_kb + next->kb;
    }
}

void fail(Regs& r, u8 code) {
    r.ax = 0;
    r.set_bl(code);
}

void ok(Regs& r) {
    r.ax = 1;
    r.set_bl(0);
}

void query_free(Regs& r) {
    u32 largest = 0, total = 0;
    for_each_gap([&](u32, u32 size) {
        total += size;
        if (size > largest) largest = size;
        return false;
    });
    if (!total) {
        r.ax = 0;
        r.dx = 0;
        r.set_bl(OUT_OF_MEMORY);
        return;
    }
    r.ax = u16(largest);
    r.dx = u16(total);
    r.set_bl(0);
}

// The slot is sought first, so with all 32 handles in use even a request for 0 KB fails.
void allocate(Regs& r) {
    u32 kb = r.dx;
    int slot = -1;
    for (int i = 0; i < MAX_HANDLES && slot < 0; i++)
        if (!g_blocks[i].used) slot = i;
    if (slot < 0) return fail(r, OUT_OF_HANDLES);
    // First fit; a zero-length block takes a handle and no memory.
    bool found = kb == 0;
    u32 start = 0;
    if (!found)
        for_each_gap([&](u32 at, u32 size) {
            if (size < kb) return false;
            start = at;
            found = true;
            return true;
        });
    if (!found) return fail(r, OUT_OF_MEMORY);
    Block& b = g_blocks[slot];
    b.used = true;
    b.start_kb = start;
    b.kb = kb;
    b.data.assign(std::size_t(kb) * 1024, 0);
    ok(r);
    r.dx = u16(HANDLE_BASE + slot);
}

void release(Regs& r) {
    Block* b = block_of(r.dx);
    if (!b) return fail(r, BAD_HANDLE);
    b->used = false;
    b->kb = 0;
    // Assigning an empty vector lets the host memory go; clear() would keep the capacity.
    b->data = std::vector<u8>();
    ok(r);
}

// One end of a move: a host pointer to its run, or an error code.
struct End {
    u8* p = nullptr;
    u8 err = 0;
};

End locate(u16 handle, u32 offset, u32 length, bool source) {
    End e;
    if (handle == 0) {
        // The high word is the segment: 12345678h gives 12340h + 5678h = 179B8h, while FFFF0010h
        // gives 100000h and is refused.
        u32 linear = (u32(offset >> 16) << 4) + (offset & 0xFFFF);
        if (linear >= CONV_END)
            e.err = source ? BAD_SRC_OFFSET : BAD_DST_OFFSET;
        else if (length > CONV_END - linear)
            e.err = BAD_LENGTH;
        else
            e.p = RAM + linear;
        return e;
    }
    Block* b = block_of(handle);
    if (!b) {
        e.err = source ? BAD_SRC_HANDLE : BAD_DST_HANDLE;
        return e;
    }
    u32 size = u32(b->data.size());
    // Checking the offset first keeps size - offset from wrapping. An offset equal to the size
    // passes with length 0 only.
    if (offset > size)
        e.err = source ? BAD_SRC_OFFSET : BAD_DST_OFFSET;
    else if (length > size - offset)
        e.err = BAD_LENGTH;
    else
        e.p = b->data.data() + offset;
    return e;
}

// Both ends are checked before a byte is copied, so a refused move changes no memory; if both are
// bad, the source's error is returned.
void move(Regs& r) {
    u32 length = rd(r.ds, r.si);
    u16 src_handle = rw(r.ds, u16(r.si + 4));
    u32 src_offset = rd(r.ds, u16(r.si + 6));
    u16 dst_handle = rw(r.ds, u16(r.si + 10));
    u32 dst_offset = rd(r.ds, u16(r.si + 12));
    if (length & 1) return fail(r, BAD_LENGTH);
    End src = locate(src_handle, src_offset, length, true);
    if (src.err) return fail(r, src.err);
    End dst = locate(dst_handle, dst_offset, length, false);
    if (dst.err) return fail(r, dst.err);
    // An empty block may have a null data pointer, which memmove must not get even for 0 bytes.
    if (length) std::memmove(dst.p, src.p, length);
    ok(r);
}

void driver(Regs& r) {
    switch (r.ah()) {
        case 0x00:
            r.ax = VERSION;
            r.bx = REVISION;
            r.dx = 0;
            break;
        case 0x08:
            query_free(r);
            break;
        case 0x09:
            allocate(r);
            break;
        case 0x0A:
            release(r);
            break;
        case 0x0B:
            move(r);
            break;
        default:
            fail(r, NOT_IMPLEMENTED);
            break;
    }
}

void int2f(Regs& r) {
    if (r.ax == 0x4300) {
        r.set_al(0x80);
    } else if (r.ax == 0x4310) {
        r.es = g_entry.seg;
        r.bx = g_entry.off;
    } else {
        call_far(g_prev2f, r);
    }
}

}  // namespace

Far entry() {
    return g_entry;
}

}  // namespace pc::xms

namespace pc {

void xms_init() {
    using namespace xms;
    for (Block& b : g_blocks) b = Block{};
    g_entry = Far{};
    g_prev2f = Far{};
    u32 kb = pc::settings().xms_kb;
    // Sizes travel in 16-bit registers, so a setting of 70000 KB is cut to 65535.
    g_total_kb = kb > 0xFFFF ? 0xFFFF : kb;
    if (!g_total_kb) return;
    g_entry = cpu_register(driver);
    Far self = cpu_register(int2f);
    Far prev = get_vector(0x2F);
    // If the vector already holds int2f, keeping it as the previous one would make int2f call
    // itself without end.
    if (!(prev == self)) g_prev2f = prev;
    set_vector(0x2F, self);
}

}  // namespace pc
