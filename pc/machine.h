// The virtual PC as a whole: bring-up. The process it runs (PSP, session, the end) is
// pc/process.h.
#pragma once
#include "pc/process.h"

namespace pc {

// A fresh machine from the current settings: memory cleared, vector table, BIOS data area
// and video mode, DOS kernel and arena, devices, XMS and the DESQview stand-in, and the
// hooks by which the lower parts reach the higher ones. It uses the seams the host
// installed and attaches nothing on the host: the host's launcher builds the program's
// PSP and attaches the terminal after it. Tests call it directly.
void init();

}  // namespace pc
