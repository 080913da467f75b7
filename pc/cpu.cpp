#include "pc/cpu.h"

#include <atomic>

#include "pc/memory.h"

namespace pc {

namespace {
// Handlers live at F000:0100 + 4*i.
constexpr u16 HANDLER_BASE = 0x0100;
constexpr int MAX_HANDLERS = 512;
Handler g_handlers[MAX_HANDLERS];
// Read by interrupt code from signal handlers: a slot is filled before the count grows.
volatile int g_count = 0;
volatile bool g_if = true;
void (*g_held_service)() = nullptr;

void iret_handler(Regs&) {}

// No host: no events to block.
class NoEvents : public HostEvents {
  public:
    void start() override {}
    bool block() override { return false; }
    void restore(bool) override {}
    void unblock() override {}
};
NoEvents g_no_events;
HostEvents* g_events = &g_no_events;

}  // namespace

void set_host_events(HostEvents* events) {
    g_events = events ? events : &g_no_events;
}

void events_start() {
    g_events->start();
}

bool events_block() {
    return g_events->block();
}

void events_restore(bool was_blocked) {
    g_events->restore(was_blocked);
}

void events_unblock() {
    g_events->unblock();
}

Far cpu_register(Handler h) {
    int n = g_count;
    for (int i = 0; i < n; i++)
        if (g_handlers[i] == h) return Far{ROM_SEG, u16(HANDLER_BASE + 4 * i)};
    if (n == MAX_HANDLERS) return Far{0, 0};
    g_handlers[n] = h;
    // A visible IRET (CFh) at the address, as a ROM would hold.
    wb(ROM_SEG, u16(HANDLER_BASE + 4 * n), 0xCF);
    std::atomic_signal_fence(std::memory_order_release);
    g_count = n + 1;
    return Far{ROM_SEG, u16(HANDLER_BASE + 4 * n)};
}

Handler cpu_handler_at(Far a) {
    if (a.seg != ROM_SEG || a.off < HANDLER_BASE || (a.off - HANDLER_BASE) % 4) return nullptr;
    int i = (a.off - HANDLER_BASE) / 4;
    return i < g_count ? g_handlers[i] : nullptr;
}

Far get_vector(u8 n) {
    return Far{rw(0, u16(n * 4 + 2)), rw(0, u16(n * 4))};
}

void set_vector(u8 n, Far a) {
    // No interrupt may see half a vector.
    EventGuard guard;
    ww(0, u16(n * 4), a.off);
    ww(0, u16(n * 4 + 2), a.seg);
}

void call_far(Far a, Regs& r) {
    if (Handler h = cpu_handler_at(a)) h(r);
}

void intr(u8 n, Regs& r) {
    call_far(get_vector(n), r);
}

void hw_interrupt(u8 n, Regs& r) {
    bool was_blocked = events_block();
    bool saved = g_if;
    g_if = false;
    intr(n, r);
    // IRET: the flag as it was; a handler that enabled interrupts has unblocked the
    // events, which stay blocked until our caller restores them.
    events_block();
    g_if = saved;
    events_restore(was_blocked);
}

void cli() {
    events_block();
    g_if = false;
}

void sti() {
    events_block();
    g_if = true;
    if (g_held_service) g_held_service();
    events_unblock();
}

void set_held_service(void (*service)()) {
    g_held_service = service;
}

bool interrupts_enabled() {
    return g_if;
}

void cpu_init() {
    events_block();
    g_count = 0;
    Far iret = cpu_register(iret_handler);
    for (int n = 0; n < 256; n++) {
        ww(0, u16(n * 4), iret.off);
        ww(0, u16(n * 4 + 2), iret.seg);
    }
    g_if = true;
    events_unblock();
}

}  // namespace pc
