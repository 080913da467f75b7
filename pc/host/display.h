// The host display: shows the active video page (or the DESQview shadow buffer) on the
// terminal. It is the BIOS's display sink (pc/bios/sink.h): drawing happens on the main
// thread, from the sink's calls and these, never from a signal.
#pragma once
#include "pc/bios/sink.h"

namespace pc::host {

// The sink the launcher installs.
bios::VideoSink& display_sink();

// Attaches to the terminal the settings choose (standard output when it is one, else
// /dev/tty; none for ULVERIN_DISPLAY=none) and draws the first frame.
void display_attach();
// The final frame, the snapshot the settings ask for, the terminal's modes as they were.
void display_detach();
// True while the display draws on a terminal.
bool display_active();

// Draws a frame when one is due (about 60 a second).
void display_frame_due();
// Redraws now if anything changed; called before the program waits for input.
void display_flush();
// Something else was written on the terminal (a notice on standard error): the next
// frame draws the whole screen again, as after a stop.
void display_redraw();
// Rings the terminal's bell with the next frame (several bells in one frame ring once).
void display_bell();

}  // namespace pc::host
