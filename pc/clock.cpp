#include "pc/clock.h"

namespace pc {

namespace {

// No host: time stands still, and nothing waits.
class NoClock : public HostClock {
  public:
    std::uint64_t monotonic_us() override { return 0; }
    u32 seconds_since_midnight() override { return 0; }
    void timer_period(u32) override {}
    void nap() override {}
};

NoClock g_none;
HostClock* g_clock = &g_none;

}  // namespace

HostClock& host_clock() {
    return *g_clock;
}

void set_host_clock(HostClock* clock) {
    g_clock = clock ? clock : &g_none;
}

}  // namespace pc
