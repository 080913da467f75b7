// The display sink's tap on the video changes: what every write to the screen pays, a flag
// test and a count (the sink itself is pc/bios/sink.h).
#pragma once

namespace pc::bios {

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
}  // namespace pc::bios
