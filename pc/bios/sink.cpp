/*
 * Forwards screen events to one installed display; flushes and bells also need its listening flag.
 */
#include "pc/bios/sink.h"

namespace pc::bios {

SinkTap g_sink_tap;

namespace {
VideoSink* g_sink = nullptr;
}  // namespace

void set_video_sink(VideoSink* sink) {
    g_sink = sink;
    if (!sink) g_sink_tap = SinkTap{};
}

void sink_listen(bool on) {
    g_sink_tap.changes = 0;
    // Stays false without a sink, so install the sink first.
    g_sink_tap.listening = on && g_sink;
}

void sink_frame_due() {
    if (g_sink) g_sink->frame_due();
}

void video_flush() {
    if (g_sink && g_sink_tap.listening) g_sink->flush();
}

void video_bell() {
    if (g_sink && g_sink_tap.listening) g_sink->bell();
}

}  // namespace pc::bios
