// The host display: shows the active video page (or the DESQview shadow buffer) on the
// terminal. Drawing happens on the main thread, from these calls, never from a signal.
#pragma once

namespace pc::host {

// True while the display draws on a terminal.
bool display_active();
// Cheap: redraws the changed cells when the next frame is due (about 60 a second).
void display_poll();
// Redraws now if anything changed; called before the program waits for input.
void display_flush();
// Rings the terminal's bell with the next frame (several bells in one frame ring once).
void display_bell();

}  // namespace pc::host
