// I/O ports of the virtual PC: 8259 mask (21h) and end-of-interrupt (20h), 8253 channel 0
// (40h, 43h), CRT status (3BAh, 3DAh). Each device registers the ports it answers.
#pragma once
#include "pc/types.h"

namespace pc {

using PortIn = u8 (*)(u16 port);
using PortOut = void (*)(u16 port, u8 value);

u8 inb(u16 port);
void outb(u16 port, u8 value);
void port_map(u16 port, PortIn in, PortOut out);
void devices_init();

}  // namespace pc
