// Block access to the current page. A run that lies in one piece of memory is copied as a
// block; one that wraps the segment offset (or 1 MiB) goes cell by cell, each cell at its
// wrapped offset in VSEG.
#include <cstring>

#include "lib/video/vidint.h"
#include "pc/cpu.h"
#include "pc/devices.h"

namespace vid {

void put_cells(u32 idx, const u8* src, u32 n) {
    if (!clip(idx, n)) return;
    if (u8* p = page_run(idx, n)) {
        std::memcpy(p, src, n * 2);
        return;
    }
    for (u32 i = 0; i < n; ++i)
        pc::ww(VIDEO.VSEG, cell_off(idx + i), u16(src[2 * i] | (src[2 * i + 1] << 8)));
}

// Clears are the most cells a capture writes: where the machine has the wider stores,
// they are used.
#if defined(__x86_64__) && !defined(__clang__)
[[gnu::target_clones("avx2", "default")]]
#endif
void fill_cells(u32 idx, u16 cell, u32 n) {
    if (!clip(idx, n)) return;
    if (u8* p = page_run(idx, n)) {
        fill_run(p, cell, n);
        return;
    }
    for (u32 i = 0; i < n; ++i) pc::ww(VIDEO.VSEG, cell_off(idx + i), cell);
}

void put_chars(u32 idx, const u8* chars, u8 attr, u32 n) {
    if (!clip(idx, n)) return;
    if (u8* p = page_run(idx, n)) {
        text_cells(p, chars, attr, n);
        return;
    }
    for (u32 i = 0; i < n; ++i) pc::ww(VIDEO.VSEG, cell_off(idx + i), u16(chars[i] | (attr << 8)));
}

void set_attrs(u32 idx, u8 attr, u32 n) {
    if (!clip(idx, n)) return;
    for (u32 i = 0; i < n; ++i) pc::wb(VIDEO.VSEG, u16(cell_off(idx + i) + 1), attr);
}

namespace {

// The front move (vidint.h) in vectors of W bytes, four of them a step.
template <unsigned W>
[[gnu::always_inline]] inline void move_front_by(u8* d, const u8* s, u32 bytes) {
    typedef u64 Bytes __attribute__((vector_size(W)));
    u32 i = 0;
    for (; i + 4 * W <= bytes; i += 4 * W) {
        Bytes a, b, c, e;
        std::memcpy(&a, s + i, W);
        std::memcpy(&b, s + i + W, W);
        std::memcpy(&c, s + i + 2 * W, W);
        std::memcpy(&e, s + i + 3 * W, W);
        std::memcpy(d + i, &a, W);
        std::memcpy(d + i + W, &b, W);
        std::memcpy(d + i + 2 * W, &c, W);
        std::memcpy(d + i + 3 * W, &e, W);
    }
    for (; i + W <= bytes; i += W) {
        Bytes a;
        std::memcpy(&a, s + i, W);
        std::memcpy(d + i, &a, W);
    }
    for (; i + 8 <= bytes; i += 8) {
        u64 v;
        std::memcpy(&v, s + i, 8);
        std::memcpy(d + i, &v, 8);
    }
    for (; i < bytes; ++i) d[i] = s[i];
}

#if defined(__x86_64__) && !defined(__clang__)
// Where the machine has 64-byte vectors a scroll takes a quarter of the steps.
[[gnu::target("avx512f")]] void move_front_wide(u8* d, const u8* s, u32 bytes) {
    move_front_by<64>(d, s, bytes);
}
const bool g_wide = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f") != 0;
}();
#endif

}  // namespace

#if defined(__x86_64__) && !defined(__clang__)
[[gnu::target_clones("avx2", "default")]]
#endif
void move_front(u8* d, const u8* s, u32 bytes) {
#if defined(__x86_64__) && !defined(__clang__)
    if (g_wide) return move_front_wide(d, s, bytes);
#endif
    move_front_by<32>(d, s, bytes);
}

void move_cells(u32 dst, u32 src, u32 n) {
    u32 total = page_cells();
    if (dst >= total || src >= total) return;
    if (n > total - dst) n = total - dst;
    if (n > total - src) n = total - src;
    if (!n) return;
    u8* d = page_run(dst, n);
    u8* s = page_run(src, n);
    if (d && s) {
        if (d < s)
            move_front(d, s, n * 2);
        else
            std::memmove(d, s, n * 2);
        return;
    }
    if (dst > src) {
        for (u32 i = n; i-- > 0;)
            pc::ww(VIDEO.VSEG, cell_off(dst + i), pc::rw(VIDEO.VSEG, cell_off(src + i)));
    } else {
        for (u32 i = 0; i < n; ++i)
            pc::ww(VIDEO.VSEG, cell_off(dst + i), pc::rw(VIDEO.VSEG, cell_off(src + i)));
    }
}

void read_cells(u32 idx, u8* dst, u32 n) {
    u32 want = n;
    if (!clip(idx, n)) n = 0;
    if (n) {
        if (const u8* p = page_run(idx, n)) {
            std::memcpy(dst, p, n * 2);
        } else {
            for (u32 i = 0; i < n; ++i) {
                u16 c = pc::rw(VIDEO.VSEG, cell_off(idx + i));
                dst[2 * i] = u8(c);
                dst[2 * i + 1] = u8(c >> 8);
            }
        }
    }
    // Cells beyond the page read as zero.
    if (want > n) std::memset(dst + n * 2, 0, (want - n) * 2);
}

void snow_wait() {
    constexpr int LIMIT = 0x10000;
    u16 status = u16(VIDEO.CRTPORT + 6);
    pc::cli();
    for (int i = 0; i < LIMIT && (pc::inb(status) & 1); ++i) {
    }
    for (int i = 0; i < LIMIT && !(pc::inb(status) & 1); ++i) {
    }
    pc::sti();
}

}  // namespace vid
