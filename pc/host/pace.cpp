#include "pc/host/pace.h"

#include <time.h>

#include <algorithm>

#include "pc/bios/sink.h"
#include "pc/clock.h"
#include "pc/events.h"
#include "pc/host/signals.h"

namespace pc::host {

namespace {

constexpr std::uint64_t US_PER_S = 1000000;
constexpr std::uint64_t BITS_PER_BYTE = 10;

class SystemPaceHost : public PaceHost {
  public:
    std::uint64_t now_us() override { return host_clock().monotonic_us(); }
    void sleep_us(std::uint64_t us) override {
        timespec ts{time_t(us / US_PER_S), long(us % US_PER_S) * 1000};
        nanosleep(&ts, nullptr);  // a signal ends it early
    }
    unsigned stops() override { return stops_seen(); }
    unsigned continues() override { return continue_count(); }
    void before_wait() override { bios::video_flush(); }
};
SystemPaceHost g_host;
Pace g_pace(g_host);

}  // namespace

std::uint64_t LineSchedule::arrived(std::uint64_t elapsed_us) const {
    return elapsed_us * baud / (BITS_PER_BYTE * US_PER_S);
}

std::uint64_t LineSchedule::arrival_us(std::uint64_t k) const {
    const std::uint64_t bits_us = k * BITS_PER_BYTE * US_PER_S;
    return (bits_us + baud - 1) / baud;
}

void Pace::restart() {
    started_ = false;
    start_us_ = 0;
    given_ = 0;
}

void Pace::follow_continue(const LineSchedule& line, std::uint64_t now) {
    const unsigned c = host_.continues();
    if (c == continues_) return;
    continues_ = c;
    const std::uint64_t at = line.arrival_us(given_);
    if (now - start_us_ > at) start_us_ = now - at;
}

u16 Pace::may_take(u32 baud, u16 count) {
    if (!baud || !count) return count;
    const LineSchedule line{baud};
    std::uint64_t now = host_.now_us();
    if (!started_) {
        started_ = true;
        start_us_ = now;
        given_ = 0;
        stops_ = host_.stops();
        continues_ = host_.continues();
    }
    follow_continue(line, now);
    std::uint64_t due = line.arrived(now - start_us_);
    if (due <= given_) {
        // Nothing has come: wait for the next byte, or for the next frame when that is
        // later, but not past the last of the count.
        const std::uint64_t next = line.arrival_us(given_ + 1);
        const std::uint64_t last = line.arrival_us(given_ + count);
        const std::uint64_t elapsed = now - start_us_;
        const std::uint64_t until = std::max(next, std::min(elapsed + PACE_FRAME_US, last));
        host_.before_wait();
        while (now - start_us_ < until) {
            // A stop since the last answer ends the wait: the program, told of the byte
            // that comes next, sees its stop flags before it takes it.
            if (host_.stops() != stops_) {
                stops_ = host_.stops();
                given_++;
                return 1;
            }
            host_.sleep_us(std::min(until - (now - start_us_), PACE_SLICE_US));
            now = host_.now_us();
            follow_continue(line, now);
        }
        due = std::max(line.arrived(now - start_us_), given_ + 1);
    }
    stops_ = host_.stops();
    const u16 n = u16(std::min<std::uint64_t>(due - given_, count));
    given_ += n;
    return n;
}

Pace& input_pace() {
    return g_pace;
}

}  // namespace pc::host
