// The DESQview stand-in: off unless ULVERIN_DESQVIEW=1. When on, it answers the presence
// call (int 21h 2B01h with CX 4445h, DX 5351h) and int 10h FEh hands out a shadow buffer
// in ordinary memory, which the display shows while it is in use.
#pragma once
#include "pc/types.h"

namespace pc {

// On or off as the setting says; no shadow buffer handed out yet.
void desqview_init();

}  // namespace pc

namespace pc::desqview {

bool present();
// AL of the presence call: the version (not FFh) when present, FFh when absent.
u8 presence_answer(u16 cx, u16 dx);
// int 10h FEh: the shadow buffer's address (ES:DI), or es_di unchanged when absent. The
// first request copies the screen into it: `bytes` bytes from `screen` (the BIOS's shown
// page).
Far shadow(Far es_di, Far screen, u32 bytes);
// True once a program asked for the shadow buffer: the display then shows it.
bool in_use();
Far buffer();

}  // namespace pc::desqview
