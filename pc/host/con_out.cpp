// Output of the CON device: through the BIOS teletype on the vector, so that a hook a
// program put on int 10h sees it, onto the active page. Tabs are expanded to the next
// multiple of eight columns, as DOS expands them for the console.
#include "pc/bios.h"
#include "pc/con.h"
#include "pc/cpu.h"
#include "pc/host/terminal.h"
#include "pc/memory.h"

namespace pc::con {

namespace {
void teletype(u8 ch, u8 page) {
    Regs r;
    r.ax = u16(0x0E00 | ch);
    r.bx = u16((page << 8) | 0x07);
    intr(0x10, r);
}
}  // namespace

bool attached(int hostfd) {
    return host::display_draws_on(hostfd);
}

void write(const u8* p, u16 n) {
    for (u16 i = 0; i < n; i++) {
        u8 page = rb(BDA_SEG, bios::bda::ACTIVE_PAGE) & 7;
        if (p[i] == '\t') {
            u8 col = u8(rw(BDA_SEG, u16(bios::bda::CURSOR_POS + 2 * page)));
            int spaces = 8 - col % 8;
            for (int k = 0; k < spaces; k++) teletype(' ', page);
        } else {
            teletype(p[i], page);
        }
    }
}

}  // namespace pc::con
