// The host's clock and timer as the machine uses them: the 8253's output, the BIOS time of
// day at power-on, and a short pause for a program that polls. The host installs its own
// at start-up; until then the clock stands still and no timer runs.
#pragma once
#include <cstdint>

#include "pc/types.h"

namespace pc {

class HostClock {
  public:
    // Monotonic time in microseconds.
    virtual std::uint64_t monotonic_us() = 0;
    // Seconds since local midnight.
    virtual u32 seconds_since_midnight() = 0;
    // The timer behind channel 0: an event every period_us microseconds (0 stops it).
    virtual void timer_period(u32 period_us) = 0;
    // Gives the CPU away for about a millisecond.
    virtual void nap() = 0;

  protected:
    // Never destroyed through the seam: the host's own lives as long as the process.
    ~HostClock() = default;
};
HostClock& host_clock();
void set_host_clock(HostClock* clock);  // nullptr: none

}  // namespace pc
