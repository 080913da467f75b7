// The virtual PC as a whole: bring-up, the program's start, and the process end.
#pragma once
#include "pc/types.h"

namespace pc {

// A fresh machine from the current settings: memory cleared, vector table, BIOS data area
// and video mode, DOS kernel and arena, devices, XMS and the DESQview stand-in. Tests call
// it directly; it attaches nothing on the host.
void init();

// Program start: init(), then the program's PSP and environment built from argv and the
// host environment, and the host attached (display, keyboard, signals).
void boot(int argc, char** argv);

// Segment of the running program's PSP (what the run time hands to the start-up code).
u16 psp_segment();
void set_psp_segment(u16 seg);

// The process end (DOS 4Ch): DOS files flushed and closed, the final screen drawn and
// snapshotted, the terminal restored, exit with the code. Never returns.
[[noreturn]] void shutdown(u8 code);

// Exit hook for tests: when set, shutdown() calls it instead of ending the process (it
// must not return normally; throwing is allowed).
using ExitHook = void (*)(u8 code);
void set_exit_hook(ExitHook hook);

}  // namespace pc
