#include "pc/cpu.h"

#include "pc/memory.h"

namespace pc {

namespace {
// Handlers live at F000:0100 + 4*i.
constexpr u16 HANDLER_BASE = 0x0100;
constexpr int MAX_HANDLERS = 512;
Handler g_handlers[MAX_HANDLERS];
int g_count = 0;
bool g_if = true;

void iret_handler(Regs&) {}
}  // namespace

Far cpu_register(Handler h) {
    for (int i = 0; i < g_count; i++)
        if (g_handlers[i] == h) return Far{ROM_SEG, u16(HANDLER_BASE + 4 * i)};
    if (g_count == MAX_HANDLERS) return Far{0, 0};
    g_handlers[g_count] = h;
    // A visible IRET (CFh) at the address, as a ROM would hold.
    wb(ROM_SEG, u16(HANDLER_BASE + 4 * g_count), 0xCF);
    return Far{ROM_SEG, u16(HANDLER_BASE + 4 * g_count++)};
}

Handler cpu_handler_at(Far a) {
    if (a.seg != ROM_SEG || a.off < HANDLER_BASE || (a.off - HANDLER_BASE) % 4) return nullptr;
    int i = (a.off - HANDLER_BASE) / 4;
    return i < g_count ? g_handlers[i] : nullptr;
}

Far get_vector(u8 n) { return Far{rw(0, u16(n * 4 + 2)), rw(0, u16(n * 4))}; }

void set_vector(u8 n, Far a) {
    ww(0, u16(n * 4), a.off);
    ww(0, u16(n * 4 + 2), a.seg);
}

void call_far(Far a, Regs& r) {
    if (Handler h = cpu_handler_at(a)) h(r);
}

void intr(u8 n, Regs& r) { call_far(get_vector(n), r); }

void cli() { g_if = false; }
void sti() { g_if = true; }
bool interrupts_enabled() { return g_if; }

void cpu_init() {
    g_count = 0;
    g_if = true;
    Far iret = cpu_register(iret_handler);
    for (int n = 0; n < 256; n++) set_vector(u8(n), iret);
}

}  // namespace pc
