// The host's events as interrupts. The breaks they leave for the main program and the
// safe points that take them up are pc/breaks.h.
//
// The host's signal handlers call the on_* functions. Everything they do may run inside a
// signal handler: it touches only flags, the keyboard buffer and the vectors' handlers.
#pragma once
#include <cstdint>

#include "pc/breaks.h"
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

// The end of a program whose division by zero no handler stepped over.
[[noreturn]] void divide_overflow_end();

}  // namespace pc
