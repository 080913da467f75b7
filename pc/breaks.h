// The breaks that interrupt context leaves for the main program, and the safe points where
// it takes them up. Everything that notes a break may run inside a signal handler: it
// touches only flags.
#pragma once
#include "pc/cpu.h"

namespace pc {

// A safe point of the main program, where it takes up what interrupt context left for it.
// DOS's own Ctrl-Break handler (1Bh) only notes the break; here DOS raises 23h for it. When
// DOS's own Ctrl-C handler (23h) asked for the end of the program, the program ends here
// (pc::shutdown with 128 + the signal number, as a shell reports a signal). The keyboard
// services and int 28h call it; the DOS kernel may call it at its console functions.
void check_break();

// Forgets the breaks and aborts left by an earlier run (pc::init).
void events_reset();
// Stops seen so far (Ctrl-C, Ctrl-Break, SIGTERM, SIGHUP, SIGQUIT): a host wait ends when
// it changes.
unsigned stops_seen();
// Marks the process end under way: a break no longer ends the program.
void events_stopping();

// DOS's own handlers of the break vectors.
void dos_int1b(Regs& r);  // Ctrl-Break: notes it for the next safe point
void dos_int23(Regs& r);  // Ctrl-C: answers "end the program" (carry set)

// For the host's events (pc/events.h), from a signal handler: a stop for host signal sig
// is counted (a second one while the end waits for a safe point ends the process now), and
// 23h raised as for a hardware interrupt.
void stop_noted(int sig);
void raise_ctrl_c_now();

}  // namespace pc
