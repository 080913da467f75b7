// The outputs' front door: what a run writes besides its own files, from the screens and the
// rows it is given. A session starts (the transcript's output opened, the recording begun),
// takes frames of the screen (the recording) and the rows that leave it (the transcript),
// and finishes once: the snapshot of the final screen, the end of the transcript and of the
// recording, each committed to its file (out/outfile.h). It knows cells, not where they
// come from.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "out/cells.h"
#include "out/picture.h"
#include "out/recording.h"
#include "out/transcript.h"

namespace out {

// The files the outputs go to; an empty name is no output.
struct SessionFiles {
    std::string snapshot, transcript, record;
};

struct SessionLimits {
    TranscriptLimits transcript;
    RecordLimits record;
};

class OutputFile;

class Session {
  public:
    Session();
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Opens the transcript's output and begins the recording at time t (microseconds). The
    // pictures are drawn in the options picture gives, asked when first needed (what they
    // depend on may come later than the start). A failure is told at finish().
    void start(const SessionFiles& files, const SessionLimits& limits, std::uint64_t t,
               std::function<PictureOptions()> picture);
    // True while the recording takes frames, and while the transcript takes rows.
    bool recording() const;
    bool transcribing() const;

    // A frame of the recording is due at time t (one display refresh after the last).
    bool frame_due(std::uint64_t t) const;
    // The screen at time t: a frame of the recording (the caller asks frame_due() first).
    void frame(const Cells& screen, std::uint64_t t);
    // The program is about to wait: a frame of the screen now, due or not.
    void flush(const Cells& screen, std::uint64_t t) { frame(screen, t); }
    // A row leaves the screen, and the whole window was cleared.
    void row_left(const u8* cells, int cols, const RowPlace& place);
    void page_ended(const RowPlace& place);
    // The screen the outputs end with stands from now on: later frames and rows are left
    // out, and finish() ends with this screen.
    void hold(const Cells& screen);
    bool held() const { return held_; }
    const Cells* held_screen() const { return held_ ? &final_ : nullptr; }

    // The end, once: the snapshot, the transcript and the recording written with the final
    // screen (the one held, else this one) at time t. Returns what to tell the user, one
    // line each without a line end: the rows left out, a stop that cut an output short, an
    // output that could not be written.
    std::vector<std::string> finish(const Cells& screen, std::uint64_t t);
    bool finished() const { return finished_; }

  private:
    const PictureOptions& options();

    SessionFiles files_;
    std::function<PictureOptions()> picture_;
    bool have_options_ = false;
    PictureOptions options_;
    bool started_ = false, finished_ = false, held_ = false;
    Cells final_;
    std::uint64_t last_frame_ = 0;
    std::unique_ptr<OutputFile> transcript_file_;
    std::string transcript_error_;  // the transcript's output could not be opened
    std::unique_ptr<Transcript> transcript_;
    std::unique_ptr<Recording> recording_;
};

}  // namespace out
