/*
 * Brings the virtual PC up in a fixed order and ends the process, either through shutdown, which
 * closes DOS and detaches the session, or through abort_now, which only restores it.
 */
#include "pc/machine.h"

#include <cstdlib>

#include "pc/bios.h"
#include "pc/cpu.h"
#include "pc/desqview.h"
#include "pc/devices.h"
#include "pc/dos.h"
#include "pc/irq.h"
#include "pc/memory.h"
#include "pc/xms.h"

namespace pc {

namespace {
u16 g_psp = 0;
ExitHook g_exit_hook = nullptr;
Session* g_session = nullptr;
}  // namespace

void init() {
    // Must come first: irq_init already stores the tick count in this memory.
    mem_clear();
    cpu_init();
    devices_init();
    irq_init();
    bios::video_init();
    bios::keyboard_init();
    dos::dos_init();
    xms_init();
    desqview_init();
    g_psp = 0;
}

u16 psp_segment() {
    return g_psp;
}
void set_psp_segment(u16 seg) {
    g_psp = seg;
}

void set_session(Session* session) {
    g_session = session;
}

void set_exit_hook(ExitHook hook) {
    g_exit_hook = hook;
}

void shutdown(u8 code) {
    dos::dos_shutdown();
    if (Session* s = g_session) {
        // Cleared before the call, so a shutdown entered again cannot detach twice.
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
