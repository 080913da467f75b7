// Inside the virtual PC: the 8259 and 8253, the events that host signals turn into
// interrupts, and the default handlers of the BIOS and DOS that the vectors start with.
#pragma once
#include "pc/cpu.h"

namespace pc {

// ---- 8259 interrupt controller (pic.cpp). Lines 0 (timer) and 1 (keyboard) are wired.
void pic_init();
// A device raises its line. The request is delivered through vector 08h + irq at once when
// the interrupt flag is set, the line is not masked and no line of equal or higher
// priority is in service; otherwise it is held until then.
void pic_request(int irq);
// Delivers the held requests that can be delivered now.
void pic_service();

// ---- 8253 channel 0 (pit.cpp)
void pit_init();
u32 pit_divisor();  // 1..65536

// Runs interrupt n as the processor does for a hardware interrupt or a fault: the
// interrupt flag is clear while the handler runs and comes back afterwards.
void hw_interrupt(u8 n, Regs& r);

// ---- events from the host signal handlers (events.cpp)
void on_timer_signal();
void on_ctrl_c_signal(int sig);
void on_break_signal(int sig);
// The divide error: raises int 00h with the faulting instruction's address in r.ip.
// Returns the address to resume at.
std::uintptr_t on_divide_fault(Regs& r);
// Forgets the breaks and aborts left by an earlier run (pc::init).
void events_reset();
// Stops seen so far (Ctrl-C, Ctrl-Break, SIGTERM, SIGHUP, SIGQUIT): a host wait ends when
// it changes.
unsigned stops_seen();
// Marks the process end under way: a break no longer ends the program.
void events_stopping();

// The end of a program whose division by zero no handler stepped over.
[[noreturn]] void divide_overflow_end();

// ---- default handlers
void dos_int1b(Regs& r);   // DOS's Ctrl-Break: notes it for the next safe point
void dos_int23(Regs& r);   // DOS's Ctrl-C: answers "end the program" (carry set)
void bios_int09(Regs& r);  // keyboard: the key from the controller into the buffer
void bios_int16(Regs& r);  // keyboard services 00h, 01h, 02h, 10h, 11h
void dos_int24(Regs& r);   // DOS's own critical-error prompt
namespace bios {
// The keyboard controller: a key press (or Ctrl-Break) raises line 1.
void kbd_press(u16 code);
void kbd_press_break();
// For DOS's own readers (CON, the critical-error prompt): as read_key(), but -1 once input
// has ended (or no key can arrive), without a Ctrl-Break.
int read_key_or_end();
}  // namespace bios

}  // namespace pc
