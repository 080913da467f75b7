// The host display: shows the active video page (or the DESQview shadow buffer) on the
// terminal. Drawing happens on the main thread, from the calls below (the outputs' video
// sink makes them, pc/host/outputs.h), never from a signal. It is one consumer of the
// screen; the session's other outputs are not its business.
#pragma once

namespace pc::host {

// Attaches to the terminal the settings choose (standard output when it is one, else
// /dev/tty; none for ULVERIN_DISPLAY=none) and draws the first frame.
void display_attach();
// The final frame, and the terminal's modes as they were.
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

// Called before each frame is drawn (the keyboard's raw mode taken back when it is owed).
void display_before_draw(void (*f)());

// From the stop handler: the display's terminal modes undone (as the end does) when the
// display has drawn and the process is in the terminal's foreground.
void display_term_restore();

// The display's own terminal: true when the descriptor is the terminal it draws on.
bool display_draws_on(int fd);
// Attaches the display to a terminal descriptor chosen by the caller (a test's
// pseudo-terminal); the descriptor stays the caller's.
void display_attach_fd(int fd);

}  // namespace pc::host
