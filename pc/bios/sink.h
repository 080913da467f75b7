// The display sink: what the BIOS tells whoever shows the screen.
//
// The BIOS and the screen writers tell it every change of video memory or of the video
// state (video_touched). While a sink listens, every 64th change is passed on, and the sink
// then looks at its clock and draws when a frame is due; so a change costs a flag test and
// a count, and the call out of line only when due. The host installs its display at
// start-up; until then nothing listens.
#pragma once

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

struct SinkTap {
    bool listening = false;
    unsigned changes = 0;
};
extern SinkTap g_sink_tap;
void sink_frame_due();

// Video memory or the video state changed; count stands for that many changes in a row.
inline void video_touched(unsigned count = 1) {
    if (!g_sink_tap.listening) return;
    const unsigned before = g_sink_tap.changes;
    g_sink_tap.changes = before + count;
    // Every 64th change is passed on: one of these was when a multiple of 64 was passed.
    if ((before >> 6) == (g_sink_tap.changes >> 6)) return;
    sink_frame_due();
}
// What changed is shown now (the program is about to wait).
void video_flush();
// The bell rings with the next frame.
void video_bell();

}  // namespace pc::bios
