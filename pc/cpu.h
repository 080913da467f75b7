// Interrupt vectors and dispatch, and the register frame that handlers see.
//
// A vector is a far pointer in the table at 0000:0000. C++ handlers are registered at far
// addresses in the BIOS ROM segment; raising an interrupt looks the vector up in the table
// and runs whatever handler lives at that address, so a program that re-points a vector
// (DOS 25h) really takes the interrupt over and can chain to the vector it saved.
#pragma once
#include "pc/types.h"

namespace pc {

// The register frame handed to a handler. CF is bit 0 of flags, ZF bit 6, IF bit 9.
struct Regs {
    u16 ax = 0, bx = 0, cx = 0, dx = 0, si = 0, di = 0, bp = 0, ds = 0, es = 0;
    u16 flags = 0x0200;
    // Host frame of the interrupted code, for the divide-error handler: the address of the
    // faulting instruction and its length in bytes (0 when it is not known). A handler that
    // moves ip makes execution resume there.
    std::uintptr_t ip = 0;
    u8 ip_len = 0;

    u8 al() const { return u8(ax); }
    u8 ah() const { return u8(ax >> 8); }
    u8 bl() const { return u8(bx); }
    u8 bh() const { return u8(bx >> 8); }
    u8 cl() const { return u8(cx); }
    u8 ch() const { return u8(cx >> 8); }
    u8 dl() const { return u8(dx); }
    u8 dh() const { return u8(dx >> 8); }
    void set_al(u8 v) { ax = u16((ax & 0xFF00) | v); }
    void set_ah(u8 v) { ax = u16((ax & 0x00FF) | (v << 8)); }
    void set_bl(u8 v) { bx = u16((bx & 0xFF00) | v); }
    void set_bh(u8 v) { bx = u16((bx & 0x00FF) | (v << 8)); }
    void set_cl(u8 v) { cx = u16((cx & 0xFF00) | v); }
    void set_ch(u8 v) { cx = u16((cx & 0x00FF) | (v << 8)); }
    void set_dl(u8 v) { dx = u16((dx & 0xFF00) | v); }
    void set_dh(u8 v) { dx = u16((dx & 0x00FF) | (v << 8)); }
    bool cf() const { return flags & 1; }
    void set_cf(bool v) { flags = u16(v ? (flags | 1) : (flags & ~1)); }
    bool zf() const { return flags & 0x40; }
    void set_zf(bool v) { flags = u16(v ? (flags | 0x40) : (flags & ~0x40)); }
};

using Handler = void (*)(Regs&);

// Registers a handler and returns the far address that stands for it. The same handler
// registered twice gets the same address.
Far cpu_register(Handler h);
// The handler at a far address, or nullptr when none lives there.
Handler cpu_handler_at(Far addr);

// The vector table in memory.
Far get_vector(u8 n);
void set_vector(u8 n, Far addr);

// Raises interrupt n: runs the handler its vector points at (nothing when none).
void intr(u8 n, Regs& r);
// Runs the handler at a far address, as a far call or a chained jump would.
void call_far(Far addr, Regs& r);

// Runs interrupt n as the processor does for a hardware interrupt or a fault: the
// interrupt flag is clear while the handler runs and comes back afterwards.
void hw_interrupt(u8 n, Regs& r);

// Processor interrupt flag. While it is clear, hardware interrupts (timer, keyboard) and
// the Ctrl-C and Ctrl-Break signals that arrive are held and delivered at the next sti().
// A handler runs with the flag clear; one that calls sti() can be interrupted itself.
void cli();
void sti();
bool interrupts_enabled();
// What sti() runs once the flag is set: the interrupt controller delivers the requests it
// held (set by pic_init; nullptr: nothing).
void set_held_service(void (*service)());

// The host's asynchronous events (its timer, Ctrl-C and Ctrl-Break signals), which raise
// interrupts. They are blocked while the interrupt flag is clear, so that they are held and
// delivered at the next sti(). The host installs its own at start-up; until then there are
// none, and blocking them does nothing.
class HostEvents {
  public:
    // The events start arriving (irq_init). Only the first call in a process does anything.
    virtual void start() = 0;
    // Blocks them; true when they were blocked already.
    virtual bool block() = 0;
    // Unblocks them unless was_blocked (the result of the matching block()).
    virtual void restore(bool was_blocked) = 0;
    virtual void unblock() = 0;

  protected:
    // Never destroyed through the seam, and the host's own never at all (it is trivially
    // destructible): signal handlers may still reach it while the process exits.
    ~HostEvents() = default;
};
void set_host_events(HostEvents* events);  // nullptr: none

void events_start();
bool events_block();
void events_restore(bool was_blocked);
void events_unblock();

// Blocks the events for a scope.
class EventGuard {
  public:
    EventGuard() : was_(events_block()) {}
    ~EventGuard() { events_restore(was_); }
    EventGuard(const EventGuard&) = delete;
    EventGuard& operator=(const EventGuard&) = delete;

  private:
    bool was_;
};

// Sets up the vector table: every vector points at a do-nothing IRET handler until the
// BIOS and DOS install their own. The interrupt flag is set.
void cpu_init();

}  // namespace pc
