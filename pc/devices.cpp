/*
 * Dispatches port reads and writes through two handler tables; devices_init empties both, so
 * devices must map their ports after it.
 */
#include "pc/devices.h"

namespace pc {

namespace {
PortIn g_in[0x400];
PortOut g_out[0x400];
}  // namespace

u8 inb(u16 port) {
    if (port < 0x400 && g_in[port]) return g_in[port](port);
    return 0xFF;  // an open bus reads all ones
}

void outb(u16 port, u8 value) {
    if (port < 0x400 && g_out[port]) g_out[port](port, value);
}

// Replaces both directions at once; a null handler leaves its direction unanswered.
void port_map(u16 port, PortIn in, PortOut out) {
    if (port >= 0x400) return;
    g_in[port] = in;
    g_out[port] = out;
}

void devices_init() {
    for (auto& p : g_in) p = nullptr;
    for (auto& p : g_out) p = nullptr;
}

}  // namespace pc
