// The kernel's lifecycle and its small services: direct console input (06h), the DESQview
// presence call (2B01h), the version (30h), vectors (25h, 35h) and the process end (4Ch).
#include "pc/bios.h"
#include "pc/cpu.h"
#include "pc/desqview.h"
#include "pc/dos/internal.h"
#include "pc/process.h"
#include "pc/settings.h"

namespace pc::dos {

namespace k {

namespace {
// An extended key reports 0 first; its scan code waits here for the next call.
bool g_scan_waiting = false;
u8 g_scan = 0;
}  // namespace

void console_reset() {
    g_scan_waiting = false;
    g_scan = 0;
}

}  // namespace k

ConIn direct_console_input() {
    if (k::g_scan_waiting) {
        k::g_scan_waiting = false;
        return ConIn{true, k::g_scan};
    }
    if (!bios::peek_key().avail) return {};
    u16 key = bios::read_key();
    u8 ch = u8(key);
    if (ch == 0) {
        k::g_scan_waiting = true;
        k::g_scan = u8(key >> 8);
    }
    return ConIn{true, ch};
}

Res desq_presence(u16 cx, u16 dx) {
    // AH keeps the function number, as DOS leaves it.
    return Res{false, u16(0x2B00 | desqview::presence_answer(cx, dx))};
}

Res version() {
    const pc::Settings& s = pc::settings();
    return Res{false, u16(s.dos_major | (s.dos_minor << 8))};
}

void set_vector(u8 n, Far addr) {
    pc::set_vector(n, addr);
}
Far get_vector(u8 n) {
    return pc::get_vector(n);
}

void terminate(u8 code) {
    pc::shutdown(code);
}

void dos_init() {
    k::errors_reset();
    k::drives_reset();
    k::files_reset();
    k::attrib_reset();
    k::find_reset();
    k::arena_reset();
    k::console_reset();
    k::marks_reset();
}

void dos_shutdown() {
    k::files_shutdown();
}

}  // namespace pc::dos
