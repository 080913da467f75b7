// The input at a line's pace (ULVERIN_BAUD): the bytes a program takes from the buffers it
// read (FILETAKE, pc::dos::take) reach it as over a serial line of that many bits a second,
// 10 bits a byte (a start bit, 8 data bits, a stop bit).
//
// The schedule is absolute: the k-th byte arrives k * 10 / baud seconds after the program
// first asked, whatever the filtering and the drawing cost on the way, so a long capture
// keeps its time. Asked how many it may take, the program is given every byte that has
// arrived; when none has, it waits, asleep, for the next one, or for the next frame of the
// display when that is later, so that at a high rate it takes a frame's worth at a time
// (about 1/60 s of bytes) and at a low one each byte as it comes. Before each wait the
// display shows what changed; a stop (Ctrl-C, Ctrl-Break, SIGTERM, SIGHUP) ends a wait at
// once. After the job was stopped and continued (Ctrl-Z, fg), the line goes on from where
// it was instead of hurrying to make up the time.
#pragma once
#include <cstdint>

#include "pc/types.h"

namespace pc::host {

// The arrivals of a line of baud bits a second.
struct LineSchedule {
    u32 baud = 0;
    // Bytes arrived elapsed_us microseconds after the start.
    std::uint64_t arrived(std::uint64_t elapsed_us) const;
    // Microseconds after the start when the k-th byte (from 1) has arrived, rounded up.
    std::uint64_t arrival_us(std::uint64_t k) const;
};

// What the pace waits with: the machine's clock, a short sleep, the stops and continues of
// the job, the display.
class PaceHost {
  public:
    virtual std::uint64_t now_us() = 0;
    // Sleeps for about us microseconds, or less when a signal comes.
    virtual void sleep_us(std::uint64_t us) = 0;
    // Counts of the stops asked for (pc::stops_seen) and of the job's continues (SIGCONT).
    virtual unsigned stops() = 0;
    virtual unsigned continues() = 0;
    // The program is about to wait: what changed on the screen is shown now.
    virtual void before_wait() = 0;

  protected:
    ~PaceHost() = default;
};

// A display frame, and the longest sleep between two looks at the stops, in microseconds.
constexpr std::uint64_t PACE_FRAME_US = 1000000 / 60;
constexpr std::uint64_t PACE_SLICE_US = 50000;

class Pace {
  public:
    explicit Pace(PaceHost& host) : host_(host) {}
    // A fresh machine: the line starts again at the next question.
    void restart();
    // Of the count bytes the program would take next, how many it may take now at baud
    // bits a second (0: all of them, without a wait): from 1 to count, count 0 aside.
    u16 may_take(u32 baud, u16 count);
    // Bytes given since the line started.
    std::uint64_t given() const { return given_; }

  private:
    PaceHost& host_;
    bool started_ = false;
    std::uint64_t start_us_ = 0;  // the first question
    std::uint64_t given_ = 0;
    unsigned stops_ = 0;      // stops() when the last question was answered
    unsigned continues_ = 0;  // continues() when the schedule was last set

    // After a continue, the line goes on from the bytes given, when it had fallen behind.
    void follow_continue(const LineSchedule& line, std::uint64_t now);
};

// The host's pace, on the machine's clock (pc::host_clock), waking for stops and flushing
// the display through the BIOS's sink.
Pace& input_pace();

}  // namespace pc::host
