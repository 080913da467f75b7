/*
 * Holds the PSP segment and the hooks of the two process ends: shutdown() closes, detaches and
 * exits in that order, abort_now() only restores the session before exiting.
 */
#include "pc/process.h"

#include <cstdlib>

namespace pc {

namespace {
u16 g_psp = 0;
ExitHook g_exit_hook = nullptr;
Session* g_session = nullptr;
void (*g_closer)() = nullptr;
}  // namespace

u16 psp_segment() {
    return g_psp;
}
void set_psp_segment(u16 seg) {
    g_psp = seg;
}

void set_session(Session* session) {
    g_session = session;
}

void set_closer(void (*closer)()) {
    g_closer = closer;
}

void set_exit_hook(ExitHook hook) {
    g_exit_hook = hook;
}

void shutdown(u8 code) {
    if (g_closer) g_closer();
    if (Session* s = g_session) {
        // Cleared before the call, so that a shutdown() entered again does not detach twice.
        g_session = nullptr;
        s->detach();
    }
    if (g_exit_hook) g_exit_hook(code);
    std::_Exit(code);
}

void abort_now(u8 code) {
    if (g_session) g_session->restore_now();
    std::_Exit(code);
}

}  // namespace pc
