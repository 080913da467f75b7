/*
 * Passes the machine's screen activity to the terminal display and to one out::Session, which
 * produces the snapshot, transcript and recording. The state is shared in g: outputs_start creates
 * the session, the row and video sinks feed it while the program runs, and outputs_finish moves it
 * out and ends it. The sinks can be called with no session present, so they check for one before
 * using it.
 */
#include "pc/host/outputs.h"

#include <errno.h>

#include <cstdio>
#include <memory>

#include "out/outfile.h"
#include "out/session.h"
#include "pc/bios/rows.h"
#include "pc/clock.h"
#include "pc/events.h"
#include "pc/host/display.h"
#include "pc/host/input.h"
#include "pc/host/options.h"
#include "pc/host/screen.h"

namespace pc::host {

namespace {

struct State {
    std::unique_ptr<out::Session> session;
    out::SessionLimits limits;
    bool at_sauce = false;
    out::Cells sauce_screen;
    out::Cells scratch;  // the screen of a frame
    bool installed = false;
    // The outputs are watched for a stop: during the run a stop ends a wait on a FIFO or a
    // device that does not take the bytes; at the end, one that comes after the writing
    // began cuts it short. A stop before it (the one that ended the program, say) does not.
    bool watching = false;
    unsigned stops_before = 0;
};
State g;

std::uint64_t now_us() {
    return host_clock().monotonic_us();
}

void tell(const std::string& line) {
    std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, line.c_str());
}

// The rows that leave the screen, for the transcript.
class Rows : public bios::RowSink {
  public:
    void row_left(const u8* cells, int cols, const bios::RowPlace& p) override {
        if (g.session) g.session->row_left(cells, cols, {p.top, p.bottom, p.mono});
    }
    void page_ended(const bios::RowPlace& p) override {
        if (g.session) g.session->page_ended({p.top, p.bottom, p.mono});
    }
};
Rows g_rows;

class Sink : public bios::VideoSink {
  public:
    void frame_due() override { outputs_frame_due(); }
    void flush() override { outputs_flush(); }
    void bell() override { display_bell(); }
};
Sink g_sink;

// A stop counts once stops_seen() has moved from the value saved when the watch began: with
// stops_before at 1, a count of 1 lets the writing go on and 2 cuts it short.
bool stopped() {
    return g.watching && stops_seen() != g.stops_before;
}

void at_sauce() {
    g.at_sauce = true;
    // Copied at this moment, because the program may go on drawing after the SAUCE part is
    // reached.
    read_screen(g.sauce_screen);
    if (g.session) g.session->hold(g.sauce_screen);
    // Rows are still wanted only if the session goes on transcribing after the hold; otherwise the
    // sink comes off.
    if (!g.session || !g.session->transcribing()) bios::set_row_sink(nullptr);
}

}  // namespace

bios::VideoSink& outputs_sink() {
    return g_sink;
}

void outputs_install() {
    if (g.installed) return;
    g.installed = true;
    out::set_stop_check(stopped);
    on_sauce_reached(at_sauce);
}

void outputs_start() {
    g.at_sauce = false;
    // Saved before the session starts, so that a stop arriving during start() already counts.
    g.stops_before = stops_seen();
    g.watching = true;
    g.sauce_screen = out::Cells{};
    const HostOptions& o = host_options();
    g.session = std::make_unique<out::Session>();
    g.session->start({o.snapshot, o.transcript, o.record}, g.limits, now_us(), picture_defaults);
    if (g.session->transcribing()) bios::set_row_sink(&g_rows);
    // A recording listens to the screen whether or not a terminal shows it.
    if (g.session->recording()) bios::sink_listen(true);
    display_attach();
    if (display_active()) bios::sink_listen(true);
}

bool recording() {
    return g.session && g.session->recording();
}

void outputs_frame_due() {
    display_frame_due();
    if (!g.session || !g.session->recording()) return;
    const std::uint64_t t = now_us();
    // Asked before the screen is read, which spares the copy when no frame is due; the same t then
    // stamps the frame.
    if (!g.session->frame_due(t)) return;
    read_screen(g.scratch);
    g.session->frame(g.scratch, t);
}

void outputs_flush() {
    if (g.session && g.session->recording()) {
        // No frame_due check here: the screen is handed over before a wait even between two due
        // frames.
        read_screen(g.scratch);
        g.session->flush(g.scratch, now_us());
    }
    display_flush();
}

void outputs_finish() {
    // Detached first, so that the messages below are printed after the display has let go of the
    // terminal.
    display_detach();
    if (!g.session) return;
    bios::set_row_sink(nullptr);
    // The move leaves g.session null, so a second call returns above and recording() is false from
    // here on.
    const std::unique_ptr<out::Session> s = std::move(g.session);
    g.stops_before = stops_seen();
    g.watching = true;
    const std::vector<std::string> said = s->finish(screen_cells(), now_us());
    g.watching = false;
    for (const std::string& line : said) tell(line);
    std::fflush(stderr);
}

out::Cells final_screen() {
    const out::Cells* at = screen_at_sauce();
    return at ? *at : screen_cells();
}

const out::Cells* screen_at_sauce() {
    // The pointer leads into g, so the next outputs_start clears the screen it refers to.
    return g.at_sauce && sauce_reached() ? &g.sauce_screen : nullptr;
}

std::string snapshot_bytes(out::SnapshotFormat format) {
    out::StringSink sink;
    std::string err;
    // For Png nothing is written and the result is an empty string.
    if (format != out::SnapshotFormat::Png)
        out::write_snapshot(sink, format, screen_cells(), picture_defaults(), err);
    return sink.bytes;
}

bool write_snapshot(const std::string& path, std::string* err) {
    // A session of its own with only a snapshot path, so the running transcript and recording are
    // untouched; success means that finish() had nothing to say.
    out::Session s;
    s.start({path, "", ""}, {}, now_us(), picture_defaults);
    if (const out::Cells* at = screen_at_sauce()) s.hold(*at);
    const std::vector<std::string> said = s.finish(screen_cells(), now_us());
    if (!said.empty() && err) *err = said.front();
    return said.empty();
}

void set_transcript_limits(const out::TranscriptLimits& limits) {
    g.limits.transcript = limits;
}

void set_record_limits(const out::RecordLimits& limits) {
    g.limits.record = limits;
}

}  // namespace pc::host
