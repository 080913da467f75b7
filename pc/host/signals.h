// Host signals and the host timer, as the virtual PC sees them.
//
// SIGINT is Ctrl-C, SIGQUIT, SIGTERM and SIGHUP are Ctrl-Break, SIGALRM is the 8253 tick,
// SIGFPE is the divide error. Each handler only passes the event to the interrupt code of
// the virtual PC, which sets flags and counters. The asynchronous ones ("events") are
// blocked while the processor's interrupt flag is clear, so that they are held and
// delivered at the next sti(). SIGPIPE is ignored: a closed pipe is a failed write, never
// a sudden end that would leave the terminal in raw mode.
#pragma once
#include <cstdint>

#include "pc/types.h"

namespace pc::host {

// Installs the handlers (once per process; later calls do nothing).
void signals_install();

// Blocks the asynchronous signals; returns true when they were blocked already.
bool events_block();
// Unblocks them unless was_blocked (the result of the matching events_block()).
void events_restore(bool was_blocked);
// Unblocks them.
void events_unblock();

// Blocks events for a scope.
class EventGuard {
  public:
    EventGuard() : was_(events_block()) {}
    ~EventGuard() { events_restore(was_); }
    EventGuard(const EventGuard&) = delete;
    EventGuard& operator=(const EventGuard&) = delete;

  private:
    bool was_;
};

// The host timer behind channel 0: a SIGALRM every period_us microseconds (0 stops it).
void timer_period(u32 period_us);

// Monotonic host clock in microseconds.
std::uint64_t monotonic_us();
// Seconds since local midnight (for the BIOS tick count at power-on).
u32 seconds_since_midnight();

// Counts of SIGWINCH and of continues after a stop (SIGCONT), for the display to notice.
unsigned resize_count();
unsigned continue_count();

// Gives the CPU away for about a millisecond.
void nap();

// From a signal handler only: the terminal back to its modes and the process ended at
// once (a second Ctrl-C while an abort waits for a safe point).
[[noreturn]] void emergency_exit(int code);

}  // namespace pc::host
