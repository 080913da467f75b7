// The host's events as interrupts, and the breaks they leave for the main program.
//
// The host's signal handlers call the on_* functions. Everything they do may run inside a
// signal handler: it touches only flags, the keyboard buffer and the vectors' handlers.
#pragma once
#include <cstdint>

#include "pc/cpu.h"

namespace pc {

// The timer tick (IRQ 0), Ctrl-C (the key into the buffer, then 23h) and Ctrl-Break (the
// BIOS's break: buffer emptied, key 0000h, then 1Bh). sig is the host signal behind the
// break; a program that ends for it ends with 128 + sig.
void on_timer_signal();
void on_ctrl_c_signal(int sig);
void on_break_signal(int sig);
// The divide error: raises int 00h with the faulting instruction's address in r.ip.
// Returns the address to resume at.
std::uintptr_t on_divide_fault(Regs& r);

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

// The end of a program whose division by zero no handler stepped over.
[[noreturn]] void divide_overflow_end();

// DOS's own handlers of the break vectors.
void dos_int1b(Regs& r);  // Ctrl-Break: notes it for the next safe point
void dos_int23(Regs& r);  // Ctrl-C: answers "end the program" (carry set)

}  // namespace pc
