// DOS: the console without waiting.
#include "lib/dos/dos.h"
#include "pc/bios.h"
#include "pc/dos.h"

// Returns 0 for no input, and equally for a NUL read.
u16 DKBHIT() {
    pc::dos::ConIn in = pc::dos::direct_console_input();
    pc::bios::idle();
    return in.avail ? in.ch : 0;
}

// The high byte is dropped: 0x141 goes out as 0x41.
void FASTCHAROUT(u16 character) {
    pc::bios::fast_putc(u8(character));
}
