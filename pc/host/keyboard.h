// The host side of the keyboard: key presses taken from standard input.
//
// From a terminal (in raw mode while attached: no echo, no line editing, Ctrl-C and the
// quit key still raise their signals; Ctrl-Z is a key while the program asks for one, and
// the suspend key that stops the job while it works) the bytes a terminal sends are decoded into
// BIOS key codes: scan code high, character low. From a pipe or a file every byte is a key.
// Standard input is read only here, one byte at a time and only when the BIOS asks for a
// key, so nothing is read ahead of the program; a terminal is not read at all while the
// job runs in the background (no key comes until it is in the foreground again).
#pragma once
#include "pc/bios.h"
#include "pc/types.h"

namespace pc::host {

// Raw mode when standard input is a terminal of the foreground; detach puts the saved
// modes back.
void keyboard_attach();
void keyboard_detach();
// Safe in a signal handler: the saved modes back, and raw mode again (after a stop). Both
// leave the terminal alone while the job runs in the background; raw mode is then owed.
void keyboard_term_restore();
void keyboard_term_raw();
// Raw mode when it is owed and the job is in the foreground again (fg of a running job
// sends no signal); cheap when nothing is owed.
void keyboard_term_reclaim();

// The BIOS's key source over next_key() and keyboard_reset(), which the launcher installs.
bios::KeySource& keyboard_source();

using bios::KeyPoll;
// The next key press. With wait, blocks until one comes (None when a signal cut the wait
// short); without, takes one only when input is waiting now. Ended once input has ended
// for good.
KeyPoll next_key(bool wait, u16& code);
bool keyboard_ended();

// Called once per process, the first time the program waits for a key typed on the
// terminal: it asks while none is at hand (for a program that polls, the second poll in a
// row, which comes after the BIOS has handed on what the program wrote). The hook returns
// true when it wrote on the terminal the display draws on, which redraw then draws again in
// full once the wait is over.
void keyboard_on_first_wait(bool (*hook)(), void (*redraw)());

// Back to standard input with nothing read (bios::keyboard_init).
void keyboard_reset();
// Tests: keys from fd, decoded as from a terminal when terminal is set.
void keyboard_use_fd(int fd, bool terminal);

}  // namespace pc::host
