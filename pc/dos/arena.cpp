// The DOS memory arena (48h, 49h, 4Ah, 58h): a chain of memory control blocks in
// conventional memory, from DOS_FIRST_SEG up to DOS_END_SEG.
//
// An MCB is the paragraph before its block: byte 0 'M' (more follow) or 'Z' (the last),
// word 1 the owner (0 = free), word 3 the block's size in paragraphs, bytes 8..15 a name.
// Neighbouring free blocks are joined when an allocation or a resize walks over them.
#include "pc/dos/internal.h"
#include "pc/memory.h"
#include "pc/process.h"

namespace pc::dos {

namespace k {

namespace {

constexpr u8 MORE = 'M';
constexpr u8 LAST = 'Z';
constexpr u16 OWNER_DOS = 0x0008;  // owner of blocks taken before a program has a PSP
enum : u16 { FIRST_FIT = 0, BEST_FIT = 1, LAST_FIT = 2 };

u16 g_strategy = FIRST_FIT;

u8 sig(u16 m) {
    return rb(m, 0);
}
u16 owner(u16 m) {
    return rw(m, 1);
}
u16 size(u16 m) {
    return rw(m, 3);
}
u32 next_of(u16 m) {
    return u32(m) + 1 + size(m);
}

void set_mcb(u16 m, u8 s, u16 own, u16 paras) {
    wb(m, 0, s);
    ww(m, 1, own);
    ww(m, 3, paras);
    mem_fill(m, 5, 0, 11);
}

u16 current_owner() {
    u16 psp = pc::psp_segment();
    return psp ? psp : OWNER_DOS;
}

// Walks the chain and checks every MCB; `stop` ends the walk early (true) at a block.
template <class F>
Err walk(F stop) {
    for (u32 m = DOS_FIRST_SEG;;) {
        if (m >= DOS_END_SEG) return Err::McbDestroyed;
        u8 s = sig(u16(m));
        if (s != MORE && s != LAST) return Err::McbDestroyed;
        if (next_of(u16(m)) > DOS_END_SEG) return Err::McbDestroyed;
        if (stop(u16(m))) return Err::None;
        if (s == LAST) return Err::None;
        m = next_of(u16(m));
    }
}

Err check_chain() {
    return walk([](u16) { return false; });
}

// Joins the free blocks that follow a free block m into it (the chain is known sound).
void join_free(u16 m) {
    while (sig(m) == MORE) {
        u16 n = u16(next_of(m));
        if (owner(n) != 0) break;
        u8 s = sig(n);
        u16 paras = u16(size(m) + 1 + size(n));
        wb(m, 0, s);
        ww(m, 3, paras);
    }
}

// Finds the MCB of the block at seg: McbDestroyed when the chain breaks first, BadBlock
// when seg is no block of it.
Result<u16> find_block(u16 seg) {
    u16 found = 0;
    if (seg <= DOS_FIRST_SEG) return Err::BadBlock;
    u16 want = u16(seg - 1);
    Err e = walk([&](u16 m) {
        if (m == want) found = m;
        return m >= want;
    });
    if (e != Err::None) return e;
    if (found != want) return Err::BadBlock;
    return found;
}

// Cuts block m down to paras; the rest becomes a free block behind it.
void shrink(u16 m, u16 paras) {
    u16 have = size(m);
    if (paras >= have) return;
    u16 rest = u16(m + 1 + paras);
    set_mcb(rest, sig(m), 0, u16(have - paras - 1));
    wb(m, 0, MORE);
    ww(m, 3, paras);
    join_free(rest);
}

Res no_memory(u16 largest) {
    Res r = fail(Err::NoMemory);
    r.bx = largest;
    return r;
}

}  // namespace

void arena_reset() {
    g_strategy = FIRST_FIT;
    set_mcb(DOS_FIRST_SEG, LAST, 0, u16(DOS_END_SEG - DOS_FIRST_SEG - 1));
}

}  // namespace k

using namespace k;

Res alloc(u16 paras) {
    if (Err e = check_chain(); e != Err::None) return fail(e);
    u16 pick = 0, largest = 0;
    bool found = false;
    (void)walk([&](u16 m) {
        if (owner(m) != 0) return false;
        join_free(m);
        u16 s = size(m);
        if (s > largest) largest = s;
        if (s < paras) return false;
        if (!found || g_strategy == LAST_FIT || (g_strategy == BEST_FIT && s < size(pick)))
            pick = m;
        found = true;
        return g_strategy == FIRST_FIT;
    });
    if (!found) return no_memory(largest);
    u16 have = size(pick);
    u16 own = current_owner();
    if (g_strategy == LAST_FIT && have > paras) {
        // The top of the block: the free part stays below.
        u16 m = u16(pick + have - paras);
        set_mcb(m, sig(pick), own, paras);
        wb(pick, 0, MORE);
        ww(pick, 3, u16(have - paras - 1));
        return Res{false, u16(m + 1)};
    }
    ww(pick, 1, own);
    mem_fill(pick, 8, 0, 8);
    shrink(pick, paras);
    return Res{false, u16(pick + 1)};
}

Res free(u16 seg) {
    Result<u16> m = find_block(seg);
    if (!m.ok()) return fail(m.err);
    ww(m.value, 1, 0);
    return Res{};
}

Res resize(u16 seg, u16 paras) {
    if (Err e = check_chain(); e != Err::None) return fail(e);
    Result<u16> found = find_block(seg);
    if (!found.ok()) return fail(found.err);
    u16 m = found.value;
    if (owner(m) == 0) ww(m, 1, current_owner());
    if (paras > size(m)) {
        // Room: the block and the free blocks right behind it.
        u32 room = size(m);
        u16 at = m;
        while (sig(at) == MORE) {
            u16 n = u16(next_of(at));
            if (owner(n) != 0) break;
            room += 1 + size(n);
            at = n;
        }
        if (room < paras) return no_memory(u16(room));
        wb(m, 0, sig(at));
        ww(m, 3, u16(room));
    }
    shrink(m, paras);
    return Res{false, seg};
}

Res get_strategy() {
    return Res{false, g_strategy};
}

Res set_strategy(u16 strategy) {
    if (strategy > LAST_FIT) return fail(Err::BadFunction);
    g_strategy = strategy;
    return Res{};
}

}  // namespace pc::dos
