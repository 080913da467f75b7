// The host display: shows the active video page (or the DESQview shadow buffer) on the
// terminal. Drawing happens on the main thread, from these calls, never from a signal.
#pragma once

namespace pc::host {

// True while the display draws on a terminal.
bool display_active();

// The poll's counter: while the display draws, every 64th poll looks at the clock.
struct DisplayTick {
    bool active = false;
    unsigned polls = 0;
};
extern DisplayTick g_display_tick;
// Draws a frame when one is due.
void display_frame_due();
// Cheap: redraws the changed cells when the next frame is due (about 60 a second). The
// count stands for that many polls in a row.
inline void display_poll(unsigned count = 1) {
    if (!g_display_tick.active) return;
    const unsigned before = g_display_tick.polls;
    g_display_tick.polls = before + count;
    // Every 64th poll looks: one of these did when a multiple of 64 was passed.
    if ((before >> 6) == (g_display_tick.polls >> 6)) return;
    display_frame_due();
}
// Redraws now if anything changed; called before the program waits for input.
void display_flush();
// Rings the terminal's bell with the next frame (several bells in one frame ring once).
void display_bell();

}  // namespace pc::host
