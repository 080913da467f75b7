// The CON device: DOS handles 0, 1 and 2 while they are attached to the terminal that the
// display shows, and the device name CON. Output goes through the BIOS teletype into video
// memory; input comes from the keyboard.
#pragma once
#include "pc/types.h"

namespace pc::con {

// The host's answer whether a host descriptor is the terminal the display shows; installed
// by the host at start-up. Until then no descriptor is.
class Terminal {
  public:
    virtual bool shows(int hostfd) = 0;

  protected:
    // Never destroyed through the seam: the host's own lives as long as the process.
    ~Terminal() = default;
};
void set_terminal(Terminal* terminal);  // nullptr: none

// True when the DOS handle on the host descriptor is the console device rather than a
// file or pipe.
bool attached(int hostfd);
void write(const u8* p, u16 n);
// Bytes written to the console since the process started.
u32 written();
// Reads a line from the keyboard, as DOS reads CON (echo, Enter ends it). Returns the count.
u16 read(u8* p, u16 n);

}  // namespace pc::con
