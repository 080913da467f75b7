// The breaks' flags. Everything but check_break may run inside a signal handler.
#include "pc/breaks.h"

#include <csignal>

#include "pc/process.h"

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

void stop_noted(int sig) {
    // A second break while the end of the program is still waiting for a safe point: the
    // program is not reaching one, so it ends now.
    if (g_abort_sig && !g_stopping) abort_now(u8(128 + g_abort_sig));
    g_stops = g_stops + 1;
    g_break_sig = sig;
}

void raise_ctrl_c_now() {
    raise_ctrl_c(true);
}

void dos_int1b(Regs&) {
    g_break_pending = 1;
}

void dos_int23(Regs& r) {
    // DOS's own: end the program.
    r.set_cf(true);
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
