// The running process as the machine keeps it: the program's PSP, the host's hold on it,
// and its end. Below the DOS kernel, which ends the process (4Ch) and owns its memory by
// the PSP; the kernel's own part of the end (its files flushed and closed) is a hook that
// the machine sets at bring-up.
#pragma once
#include "pc/types.h"

namespace pc {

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

// What the process end does first: the DOS kernel flushes and closes its files (set by
// pc::init; nullptr: nothing).
void set_closer(void (*closer)());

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
