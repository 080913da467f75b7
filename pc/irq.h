// The interrupt side of the machine at power-on: the host's events started, the 8259 and
// 8253 set up, and the default handlers of the BIOS and DOS on the vectors that programs
// hook.
#pragma once

namespace pc {

void irq_init();

}  // namespace pc
