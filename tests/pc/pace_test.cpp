// The input's pace at a line's rate, on a clock of the test's own: the program is given the
// bytes that have arrived, waits asleep when none has, a frame's worth at a time at a high
// rate and a byte at a time at a low one, keeps an absolute schedule whatever its own work
// costs, and a stop ends a wait at once.
#include "pc/host/pace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

using pc::host::LineSchedule;
using pc::host::Pace;
using pc::host::PACE_FRAME_US;

// A clock that moves only when the pace sleeps or the test says so; a stop or a continue
// may be set to come at a given time, in the middle of a sleep.
class FakeHost : public pc::host::PaceHost {
  public:
    std::uint64_t now = 1000000000;  // far from 0, as a monotonic clock is
    unsigned stop_count = 0, continue_count = 0;
    std::uint64_t stop_at = UINT64_MAX;  // a stop comes then
    std::uint64_t jump_at = UINT64_MAX;  // the job is stopped then, for jump_us, and continued
    std::uint64_t jump_us = 0;
    int sleeps = 0, flushes = 0;

    std::uint64_t now_us() override { return now; }
    void sleep_us(std::uint64_t us) override {
        EXPECT_GT(us, 0u);
        EXPECT_LE(us, pc::host::PACE_SLICE_US);
        sleeps++;
        const std::uint64_t to = now + us;
        if (stop_at <= to) {  // the signal ends the sleep
            now = std::max(now, stop_at);
            stop_at = UINT64_MAX;
            stop_count++;
            return;
        }
        if (jump_at <= to) {
            now = std::max(now, jump_at) + jump_us;
            jump_at = UINT64_MAX;
            continue_count++;
            return;
        }
        now = to;
    }
    unsigned stops() override { return stop_count; }
    unsigned continues() override { return continue_count; }
    void before_wait() override { flushes++; }
};

TEST(LineSchedule, ArrivalsAtTenBitsAByte) {
    struct Case {
        u32 baud;
        std::uint64_t bytes_in_a_second, first_us;
    } cases[] = {{300, 30, 33334},
                 {2400, 240, 4167},
                 {9600, 960, 1042},
                 {57600, 5760, 174},
                 {115200, 11520, 87}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.baud);
        const LineSchedule line{c.baud};
        EXPECT_EQ(line.arrived(1000000), c.bytes_in_a_second);
        EXPECT_EQ(line.arrival_us(1), c.first_us);
        EXPECT_EQ(line.arrived(0), 0u);
        // The k-th byte has arrived at its time and not a microsecond before.
        for (std::uint64_t k : {1ull, 7ull, 1000ull, 2700000ull, 4000000000ull}) {
            EXPECT_EQ(line.arrived(line.arrival_us(k)), k);
            EXPECT_EQ(line.arrived(line.arrival_us(k) - 1), k - 1);
        }
    }
}

// The program asks for what is left of each 16 KB chunk, takes the answer at a cost of its
// own per byte, and asks again; the clock when it has taken everything.
struct Taken {
    std::uint64_t end_us = 0;  // after the first question
    std::vector<u16> answers;
    std::vector<std::uint64_t> times;  // of each answer, after the first question
};
Taken take_all(FakeHost& host, Pace& pace, u32 baud, std::uint64_t total,
               std::uint64_t ns_per_byte = 0) {
    Taken r;
    const std::uint64_t start = host.now;
    std::uint64_t left = total, cost_ns = 0;
    while (left) {
        u16 chunk = u16(std::min<std::uint64_t>(left, 16384));
        left -= chunk;
        while (chunk) {
            const u16 n = pace.may_take(baud, chunk);
            EXPECT_GE(n, 1);
            EXPECT_LE(n, chunk);
            r.answers.push_back(n);
            r.times.push_back(host.now - start);
            chunk = u16(chunk - n);
            cost_ns += n * ns_per_byte;
            host.now += cost_ns / 1000;
            cost_ns %= 1000;
        }
    }
    r.end_us = host.now - start;
    return r;
}

TEST(Pace, WithoutARateEverythingAtOnce) {
    FakeHost host;
    Pace pace(host);
    EXPECT_EQ(pace.may_take(0, 16384), 16384);
    EXPECT_EQ(pace.may_take(9600, 0), 0);
    EXPECT_EQ(host.sleeps, 0);
    EXPECT_EQ(host.flushes, 0);
}

// At a low rate each byte comes by itself as it arrives, the screen shown before each wait.
TEST(Pace, ALowRateGivesEachByteAsItComes) {
    FakeHost host;
    Pace pace(host);
    const LineSchedule line{300};
    const Taken r = take_all(host, pace, 300, 60);
    ASSERT_EQ(r.answers.size(), 60u);
    for (size_t i = 0; i < r.answers.size(); i++) {
        EXPECT_EQ(r.answers[i], 1) << i;
        EXPECT_EQ(r.times[i], line.arrival_us(i + 1)) << i;
    }
    EXPECT_EQ(host.flushes, 60);
    EXPECT_EQ(r.end_us, 2000000u);
}

// At a high rate the program waits a frame at a time and takes what came meanwhile.
TEST(Pace, AHighRateGivesAFramesWorthAtATime) {
    for (u32 baud : {9600u, 57600u, 115200u}) {
        SCOPED_TRACE(baud);
        FakeHost host;
        Pace pace(host);
        const LineSchedule line{baud};
        const std::uint64_t total = line.arrived(3000000);  // three seconds
        const Taken r = take_all(host, pace, baud, total);
        const std::uint64_t frame = line.arrived(PACE_FRAME_US);
        // Every answer but those at a chunk's end is a frame's worth.
        size_t full = 0;
        for (u16 n : r.answers) {
            EXPECT_LE(n, frame + 1);
            full += std::uint64_t(n) + 1 >= frame;
        }
        EXPECT_GE(full, r.answers.size() - 3);
        EXPECT_LE(host.flushes, 3 * 60 + 3);
        EXPECT_GE(r.end_us, line.arrival_us(total));
        EXPECT_LE(r.end_us, line.arrival_us(total) + PACE_FRAME_US);
    }
}

// 2.7 MB at 57600 baud take their 468.75 s, however the filter's own cost per byte and the
// frames' lateness fall, and the waits stay a frame apart or more.
TEST(Pace, ALongCaptureKeepsItsTime) {
    const std::uint64_t total = 2700000;
    for (std::uint64_t ns_per_byte : {0ull, 10ull, 3000ull, 170000ull}) {
        SCOPED_TRACE(ns_per_byte);
        FakeHost host;
        Pace pace(host);
        const LineSchedule line{57600};
        const Taken r = take_all(host, pace, 57600, total, ns_per_byte);
        const std::uint64_t due = line.arrival_us(total);
        EXPECT_EQ(due, 468750000u);
        EXPECT_GE(r.end_us, due);
        // At most a frame late, and the last part's own cost.
        EXPECT_LE(r.end_us, due + PACE_FRAME_US + r.answers.back() * ns_per_byte / 1000 + 1);
        EXPECT_LE(host.flushes, int(468.75 * 60) + 170);
    }
}

// A short count is not held back for a frame: the wait ends with its last byte.
TEST(Pace, AShortCountEndsTheWaitWithItsLastByte) {
    FakeHost host;
    Pace pace(host);
    const LineSchedule line{115200};
    const std::uint64_t start = host.now;
    EXPECT_EQ(pace.may_take(115200, 5), 5);
    EXPECT_EQ(host.now - start, line.arrival_us(5));
}

// The line starts at the first question, not before.
TEST(Pace, TheLineStartsAtTheFirstQuestion) {
    FakeHost host;
    Pace pace(host);
    host.now += 5000000;  // the program took its time to come to its first read
    const std::uint64_t start = host.now;
    EXPECT_EQ(pace.may_take(300, 100), 1);
    EXPECT_EQ(host.now - start, LineSchedule{300}.arrival_us(1));
    // A fresh machine starts a fresh line.
    pace.restart();
    host.now += 1000000;
    const std::uint64_t again = host.now;
    EXPECT_EQ(pace.may_take(300, 100), 1);
    EXPECT_EQ(host.now - again, LineSchedule{300}.arrival_us(1));
    EXPECT_EQ(pace.given(), 1u);
}

// A stop ends the wait at once, with one byte for the program, which tests its stop flags
// before it takes it; a program that goes on is paced as before.
TEST(Pace, AStopEndsTheWaitAtOnce) {
    FakeHost host;
    Pace pace(host);
    const std::uint64_t start = host.now;
    EXPECT_EQ(pace.may_take(300, 100), 1);  // the first byte, at 33 ms
    host.stop_at = start + 50000;           // while it waits for the second, at 67 ms
    EXPECT_EQ(pace.may_take(300, 100), 1);
    EXPECT_EQ(host.now - start, 50000u);
    EXPECT_EQ(pace.may_take(300, 100), 1);
    EXPECT_EQ(host.now - start, LineSchedule{300}.arrival_us(3));

    // A stop that came since the last answer, before the question: no wait at all.
    const std::uint64_t before = host.now;
    host.stop_count++;
    EXPECT_EQ(pace.may_take(300, 100), 1);
    EXPECT_EQ(host.now, before);
}

// The job stopped (Ctrl-Z) for a minute and continued: the line goes on from where it was,
// a byte at a time, instead of handing over the minute's bytes at once.
TEST(Pace, AfterAContinueTheLineGoesOnFromWhereItWas) {
    FakeHost host;
    Pace pace(host);
    const LineSchedule line{2400};
    const std::uint64_t start = host.now;
    EXPECT_EQ(pace.may_take(2400, 100), u16(line.arrived(PACE_FRAME_US)));  // a frame's worth
    host.jump_at = start + 20000;
    host.jump_us = 60000000;
    const u16 n = pace.may_take(2400, 100);
    EXPECT_LE(n, 5);
    const std::uint64_t resumed = host.now;
    EXPECT_LE(pace.may_take(2400, 100), 5);
    EXPECT_LE(host.now - resumed, PACE_FRAME_US + line.arrival_us(1));
}

}  // namespace
