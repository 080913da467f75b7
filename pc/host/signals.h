// Host signals and the host's clocks, as the virtual PC sees them.
//
// SIGINT is Ctrl-C, SIGQUIT, SIGTERM and SIGHUP are Ctrl-Break, SIGFPE is the divide error.
// The 8253 tick is a real-time signal from a timer of its own (tick_signal()), so that
// SIGALRM and the process's interval timer are left to whatever else runs in the process
// (a fuzzer's time limit, say). Each handler only passes the event to the machine's event
// code (pc/events.h), which sets flags and counters. The asynchronous ones are the
// machine's host events (pc/cpu.h): blocked while the processor's interrupt flag is clear,
// so that they are held and delivered at the next sti(). SIGPIPE is ignored: a closed pipe
// is a failed write, never a sudden end that would leave the terminal in raw mode.
#pragma once
#include <cstdint>

#include "pc/clock.h"
#include "pc/cpu.h"

namespace pc::host {

// The machine's event seam over the signals (their handlers are installed when the
// machine starts them, once per process), and its clock seam over the host's clocks and
// interval timer. The launcher installs both.
HostEvents& signal_events();
HostClock& system_clock();

// The signal of the 8253 tick: SIGRTMIN + 2.
int tick_signal();

// Monotonic host clock in microseconds.
std::uint64_t monotonic_us();

// What a stop of the job (SIGTSTP) does to the terminal, from the handler: before_stop
// gives the terminal its modes back, after_continue takes raw mode again. Both must be safe
// in a signal handler; the launcher sets them.
void on_job_stop(void (*before_stop)(), void (*after_continue)());

// Counts of SIGWINCH and of continues after a stop (SIGCONT), for the display to notice.
unsigned resize_count();
unsigned continue_count();

}  // namespace pc::host
