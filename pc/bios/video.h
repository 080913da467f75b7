// BIOS video internals shared by the display, the snapshots and the DESQview stand-in:
// where the shown screen lies, the int 10h register shim, and the few services beyond
// pc/bios.h.
#pragma once
#include "pc/bios.h"
#include "pc/cpu.h"
#include "pc/types.h"

namespace pc::bios {

// The screen the user sees: the active page, or the DESQview shadow buffer while a
// program uses it. Geometry is read from the data area the way the library reads it:
// a column byte of 0 counts as 80, a row byte of 0 as 25.
struct Screen {
    u16 seg = 0, off = 0;  // first cell
    int rows = 25, cols = 80;
    u8 mode = 3;
    bool mono = false;  // mode 7: monochrome attributes
    int cur_row = 0, cur_col = 0;
    bool cursor_on = true;  // the cursor shape does not switch it off
};
Screen screen();

// int 10h 01h: cursor start and end lines; bit 5 of the start hides the cursor.
void set_cursor_shape(u8 start, u8 end);
// int 10h 05h: shows another page.
void set_page(u8 page);
// The overscan colour last set with 1001h (a mode set makes it 0).
u8 border();
// Scan lines the next text mode set uses (200, 350 or 400).
int scan_lines();

// The register-level entries installed on the vectors 10h and 29h.
void int10(Regs& r);
void int29(Regs& r);

}  // namespace pc::bios
