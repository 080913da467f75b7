// The virtual PC as a whole: bring-up and the process end.
#pragma once
#include "pc/types.h"

namespace pc {

// A fresh machine from the current settings: memory cleared, vector table, BIOS data area
// and video mode, DOS kernel and arena, devices, XMS and the DESQview stand-in. It uses
// the seams the host installed and attaches nothing on the host: the host's launcher builds
// the program's PSP and attaches the terminal after it. Tests call it directly.
void init();

// Segment of the running program's PSP (what the run time hands to the start-up code).
u16 psp_segment();
void set_psp_segment(u16 seg);

// The host's hold on the process: what it attached to the program (display, keyboard) is
// let go at the end. Set by the launcher once it has attached them.
class Session {
  public:
    // The process end: the final frame drawn and snapshotted, the terminal's modes back.
    virtual void detach() = 0;
    // From a signal handler, for an end that cannot wait: the terminal's modes back.
    virtual void restore_now() = 0;

  protected:
    // Never destroyed through the seam, and the host's own never at all (it is trivially
    // destructible): signal handlers may still reach it while the process exits.
    ~Session() = default;
};
void set_session(Session* session);  // nullptr: nothing attached

// The process end (DOS 4Ch): DOS files flushed and closed, the session detached, exit with
// the code. Never returns.
[[noreturn]] void shutdown(u8 code);
// From a signal handler: the terminal's modes back and the process ended at once (a second
// Ctrl-C while an abort waits for a safe point).
[[noreturn]] void abort_now(u8 code);

// Exit hook for tests: when set, shutdown() calls it instead of ending the process (it
// must not return normally; throwing is allowed).
using ExitHook = void (*)(u8 code);
void set_exit_hook(ExitHook hook);

}  // namespace pc
