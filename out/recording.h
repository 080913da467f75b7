// The recording of a screen as an animated GIF, written frame by frame while it changes.
//
// A frame is taken each time the caller hands over a screen (the host: each time the display
// would draw, at most 60 a second, and before the program waits); a screen that did not
// change makes none. Each
// frame holds only the rectangle that differs from the frame before, drawn as the .png
// snapshot draws (the PC's font, 8 or 9 dots, the 16 VGA colours as the global palette, or
// 256 for cells with colours of their own).
// Delays are in hundredths of a second, rounded on the running clock so that their sum is
// the true time; a frame shown for less than 2/100 s is merged into the next, as browsers
// stretch shorter delays. Blinking cells (and the cursor, when drawn) change phase as the
// card's do, every 16 and 8 of its frames of 70 Hz (about 229 and 114 ms); while the screen stands
// still the phase changes are frames of their own. With iCE colours nothing blinks.
//
// The last frame is the final screen, held for 5
// seconds with its blinking, and a little longer when needed so that the hold ends on a
// phase in which everything shows; then the animation starts over (it loops forever).
//
// A recording holds at most 64 MiB: the frames stop before the file would pass it, the last
// frame is then the final screen, and a message says so at the end.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "out/cells.h"
#include "out/picture.h"
#include "out/sink.h"

namespace out {

struct RecordLimits {
    std::uint64_t bytes = std::uint64_t(64) << 20;  // the file's size at most
};

// How long the final screen is shown before the animation starts over, in microseconds.
constexpr std::uint64_t RECORD_HOLD_US = 5'000'000;
// The shortest time between frames (the display's refresh), in microseconds.
constexpr std::uint64_t RECORD_FRAME_US = 1'000'000 / 60;

class Recording {
  public:
    Recording(std::string path, RecordLimits limits = {});
    // A recording into a sink the caller owns (and commits): the errors name no file.
    Recording(ByteSink& sink, RecordLimits limits = {});
    ~Recording();
    Recording(const Recording&) = delete;
    Recording& operator=(const Recording&) = delete;

    // Opens the output (out/outfile.h); the recording's time starts at t (microseconds).
    // False, with the reason in the error, when it cannot.
    bool open(std::uint64_t t);
    // The screen at time t: a frame when it looks other than the last one (with the blink
    // phases at t). Before it, the phase changes since the last call are frames of the
    // last screen.
    void screen(const Cells& cells, std::uint64_t t);
    // Ends the recording at time t with the final screen, held for RECORD_HOLD_US, and
    // commits the output. False when it could not be written (the old file then stays).
    // A stop while writing keeps what was written: true, and cut_short().
    bool finish(const Cells& last, std::uint64_t t);

    // How the frames are drawn; set before the first frame.
    void set_options(const PictureOptions& options);
    bool has_options() const { return have_options_; }
    // The cells carry colours of their own: the palette is the 16 colours, the xterm
    // palette's 6 x 6 x 6 cube and its 24 greys, each colour drawn as its nearest entry.
    // Set before the first frame.
    void set_own_colours(bool own) { own_colours_ = own; }
    const std::string& path() const { return path_; }
    // "NAME: reason" after a failure.
    const std::string& error() const { return error_; }
    // The frames stopped at the size limit: how many were written, and when.
    bool full() const { return full_; }
    std::size_t frames() const { return frames_; }
    std::uint64_t full_at_us() const { return full_at_; }
    bool cut_short() const { return cut_short_; }
    const RecordLimits& limits() const { return limits_; }

    struct Gif;

  private:
    struct Pending {
        bool set = false;
        long start_cs = 0;      // when it shows, in 1/100 s from the start
        Cells shown;            // the cells as drawn: blink phases applied
        std::vector<u8> index;  // its pixels as palette indices
    };

    bool begin(const Cells& cells);
    void take(const Cells& cells, std::uint64_t t);
    // The picture in scratch_ as palette indices on the canvas; every row to be compared.
    void index_scratch(std::vector<u8>& index);
    // The picture in scratch_ as palette indices at x0, y0 of the canvas (cut to it).
    void blit_scratch(std::vector<u8>& index, int x0, int y0);
    // The pending frame's indices become those of shown: only its changed cells drawn.
    bool draw(const Cells& shown);
    void fill_phases(std::uint64_t until);
    bool emit(long end_cs);
    bool write_frame(int left, int top, int width, int height, const u8* pixels, int stride,
                     long delay_cs);
    void fail(const std::string& why);
    long cs_at(std::uint64_t t) const;

    std::string path_;
    ByteSink* sink_ = nullptr;  // the output in the place of the file named path_
    RecordLimits limits_;
    std::string error_;
    bool have_options_ = false;
    bool own_colours_ = false;
    PictureOptions options_;
    std::unique_ptr<Gif> gif_;
    bool failed_ = false;
    bool full_ = false;
    bool finished_ = false;
    bool cut_short_ = false;
    std::uint64_t t0_ = 0;
    std::uint64_t last_t_ = 0;  // the time of the last screen taken
    std::uint64_t full_at_ = 0;
    std::size_t frames_ = 0;
    int width_ = 0, height_ = 0;  // the canvas: the first frame's size
    std::vector<u8> canvas_;      // what the written frames show
    Pending pending_;             // the frame whose delay is not known yet
    // The rows of pixels drawn since the last frame was written (none: top past bottom).
    int dirty_top_ = 0, dirty_bottom_ = -1;
    Cells last_;  // the last screen taken, as it is in video memory
    bool have_last_ = false;
    Image scratch_;
};

}  // namespace out
