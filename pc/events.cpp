// Host signals as interrupts. Everything here may run inside a signal handler: it touches
// only flags, the keyboard buffer and the vectors' handlers (which, for the BIOS's and
// DOS's defaults and the library's, only set flags and counters), never the heap or stdio.
#include "pc/events.h"

#include <csignal>

#include "pc/bios.h"
#include "pc/dos.h"
#include "pc/machine.h"
#include "pc/memory.h"
#include "pc/pic.h"

namespace pc {

namespace {

// Set by DOS's own 23h handler (carry set on return): the signal whose break ends the run.
volatile std::sig_atomic_t g_abort_sig = 0;
// Set by DOS's own 1Bh handler: a Ctrl-Break for DOS to act on at the next safe point.
volatile std::sig_atomic_t g_break_pending = 0;
// The signal behind the latest break (SIGINT for one from the keyboard itself).
volatile std::sig_atomic_t g_break_sig = SIGINT;
volatile std::sig_atomic_t g_stopping = 0;
volatile std::sig_atomic_t g_stops = 0;

// A second break while the end of the program is still waiting for a safe point: the
// program is not reaching one, so it ends now.
void abort_if_stuck() {
    if (g_abort_sig && !g_stopping) abort_now(u8(128 + g_abort_sig));
}

// Raises 23h; a handler that answers with carry set asks DOS to end the program.
void raise_ctrl_c(bool from_event) {
    Regs r;
    if (from_event)
        hw_interrupt(0x23, r);
    else
        intr(0x23, r);
    if (r.cf()) g_abort_sig = g_break_sig;
}

}  // namespace

void events_reset() {
    g_abort_sig = 0;
    g_break_pending = 0;
    g_break_sig = SIGINT;
    g_stopping = 0;
    g_stops = 0;
}

unsigned stops_seen() {
    return unsigned(g_stops);
}

void events_stopping() {
    g_stopping = 1;
}

void on_timer_signal() {
    pic_request(0);
}

void on_ctrl_c_signal(int sig) {
    abort_if_stuck();
    g_stops = g_stops + 1;
    g_break_sig = sig;
    // The key goes into the buffer as the BIOS stores it; DOS then raises 23h.
    bios::kbd_push(0x2E03);
    raise_ctrl_c(true);
}

void on_break_signal(int sig) {
    abort_if_stuck();
    g_stops = g_stops + 1;
    g_break_sig = sig;
    // What the BIOS does for Ctrl-Break: buffer emptied, key 0000h, break bit, int 1Bh.
    ww(BDA_SEG, bios::bda::KBD_HEAD, rw(BDA_SEG, bios::bda::KBD_TAIL));
    bios::kbd_push(0x0000);
    wb(BDA_SEG, bios::bda::BREAK_FLAG, u8(rb(BDA_SEG, bios::bda::BREAK_FLAG) | 0x80));
    Regs r;
    hw_interrupt(0x1B, r);
}

void dos_int1b(Regs&) {
    g_break_pending = 1;
}

void dos_int23(Regs& r) {
    // DOS's own: end the program.
    r.set_cf(true);
}

[[noreturn]] void divide_overflow_end() {
    static const char text[] = "\r\nDivide overflow\r\n";
    dos::write(2, text, sizeof text - 1);
    events_stopping();
    shutdown(u8(128 + SIGFPE));
}

std::uintptr_t on_divide_fault(Regs& r) {
    std::uintptr_t at = r.ip;
    hw_interrupt(0x00, r);
    // A handler that leaves the division in place would only meet it again.
    if (r.ip == at || r.ip == 0) divide_overflow_end();
    return r.ip;
}

void check_break() {
    if (g_stopping) return;
    if (g_break_pending) {
        g_break_pending = 0;
        raise_ctrl_c(false);
    }
    if (g_abort_sig) {
        int sig = g_abort_sig;
        events_stopping();
        shutdown(u8(128 + sig));
    }
}

}  // namespace pc
