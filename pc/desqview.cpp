// The DESQview stand-in. When the setting turns it on, it answers the presence call with
// version 2 and hands out a shadow buffer of 32 KiB at E000:0000, in the upper memory
// area: outside the DOS arena and outside video memory, so no DOS allocation can meet it
// and its segment always differs from the video segment. The buffer starts as a copy of
// the screen at the moment of the first request; from then on the BIOS writes the active
// page there and the display shows it.
#include "pc/desqview.h"

#include "pc/memory.h"
#include "pc/settings.h"

namespace pc {

namespace {
constexpr u16 SHADOW_SEG = 0xE000;
constexpr u32 SHADOW_BYTES = 0x8000;
constexpr u8 VERSION = 0x02;
bool g_present = false;
bool g_in_use = false;
}  // namespace

void desqview_init() {
    g_present = pc::settings().desqview;
    g_in_use = false;
}

namespace desqview {

bool present() {
    return g_present;
}

u8 presence_answer(u16 cx, u16 dx) {
    return g_present && cx == 0x4445 && dx == 0x5351 ? VERSION : 0xFF;
}

Far shadow(Far es_di, Far screen, u32 bytes) {
    if (!g_present) return es_di;
    if (!g_in_use) {
        for (u32 i = 0; i < SHADOW_BYTES; i += 2) ww(SHADOW_SEG, u16(i), 0x0720);
        const u32 n = bytes < SHADOW_BYTES ? bytes : SHADOW_BYTES;
        mem_move(SHADOW_SEG, 0, screen.seg, screen.off, n);
        g_in_use = true;
    }
    return Far{SHADOW_SEG, 0};
}

bool in_use() {
    return g_in_use;
}

Far buffer() {
    return g_in_use ? Far{SHADOW_SEG, 0} : Far{};
}

}  // namespace desqview
}  // namespace pc
