// Bring-up and shutdown hooks of the virtual PC's parts, called by pc/machine.cpp only.
#pragma once
#include "pc/types.h"

namespace pc {

void irq_init();       // 8259 mask, 8253 channel 0, default BIOS/DOS handlers on the vectors
void xms_init();       // XMS driver behind int 2Fh 4300h/4310h (off when the setting is 0)
void desqview_init();  // DESQview stand-in (off unless the setting turns it on)

namespace host {
// Program start: PSP with command tail and environment built in virtual memory; returns
// the PSP segment.
u16 build_psp(int argc, char** argv);
// Attach and detach the host terminal: display, keyboard, signals.
void display_attach();
void display_detach();  // final refresh, snapshot, terminal modes restored
void input_attach();
void input_detach();
}  // namespace host

}  // namespace pc
