// The display sink: what the BIOS tells whoever shows the screen.
//
// The BIOS and the screen writers tell it every change of video memory or of the video
// state (video_touched). While a sink listens, every 64th change is passed on, and the sink
// then looks at its clock and draws when a frame is due; so a change costs a flag test and
// a count, and the call out of line only when due. The host installs its display at
// start-up; until then nothing listens.
#pragma once
#include "pc/bios/tap.h"

namespace pc::bios {

class VideoSink {
  public:
    // Every 64th change while listening.
    virtual void frame_due() = 0;
    // Before the program waits for input: what changed is shown now.
    virtual void flush() = 0;
    // A bell was written to the screen.
    virtual void bell() = 0;

  protected:
    // Never destroyed through the seam: the host's own lives as long as the process.
    ~VideoSink() = default;
};
void set_video_sink(VideoSink* sink);  // nullptr: none
// The sink wants the changes (its display draws) or no longer does; counting starts over.
void sink_listen(bool on);

// What changed is shown now (the program is about to wait).
void video_flush();
// The bell rings with the next frame.
void video_bell();

}  // namespace pc::bios
