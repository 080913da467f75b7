// The CON device: DOS handles 0, 1 and 2 while they are attached to a terminal. Output goes
// through the BIOS teletype into video memory; input comes from the keyboard.
#pragma once
#include "pc/types.h"

namespace pc::con {

// True when the host descriptor is a terminal and the display shows the screen, so that
// the DOS handle on it is the console device rather than a file or pipe.
bool attached(int hostfd);
void write(const u8* p, u16 n);
// Reads a line from the keyboard, as DOS reads CON (echo, Enter ends it). Returns the count.
u16 read(u8* p, u16 n);

}  // namespace pc::con
