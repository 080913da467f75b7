// The master 8259: mask register (port 21h), requests held while they cannot be taken,
// lines in service until the end-of-interrupt (port 20h). Priority: line 0 highest.
//
// Every change of its state happens with the host events blocked (in the main program
// through an EventGuard, in a signal handler through the handler's own mask), so the
// state needs no lock.
#include "pc/pic.h"

#include "pc/cpu.h"
#include "pc/devices.h"

namespace pc {

namespace {

volatile u8 g_imr = 0;             // masked lines
volatile u8 g_irr = 0;             // requests waiting
volatile u8 g_isr = 0;             // lines in service
volatile bool g_read_isr = false;  // OCW3: port 20h reads ISR instead of IRR

// The line to deliver now, or -1.
int next_line() {
    u8 want = u8(g_irr & ~g_imr);
    for (int i = 0; i < 8; i++) {
        u8 bit = u8(1 << i);
        if (g_isr & bit) return -1;  // this or a lower-priority line must wait
        if (want & bit) return i;
    }
    return -1;
}

u8 port_in(u16 port) {
    if (port == 0x21) return g_imr;
    return g_read_isr ? g_isr : g_irr;
}

void port_out(u16 port, u8 v) {
    EventGuard guard;
    if (port == 0x21) {
        g_imr = v;
    } else if ((v & 0x18) == 0x08) {  // OCW3
        if (v & 0x02) g_read_isr = (v & 0x01) != 0;
    } else if ((v & 0x18) == 0x00 && (v & 0x20)) {  // OCW2 end-of-interrupt
        if (v & 0x40) {
            g_isr = u8(g_isr & ~(1 << (v & 7)));  // specific
        } else {
            for (int i = 0; i < 8; i++)
                if (g_isr & (1 << i)) {
                    g_isr = u8(g_isr & ~(1 << i));
                    break;
                }
        }
    }
    // ICW1 (bit 4) and the initialisation words that follow it are not modelled.
    pic_service();
}

}  // namespace

void pic_init() {
    EventGuard guard;
    // As the BIOS leaves it: timer, keyboard, cascade and diskette lines open.
    g_imr = 0xB8;
    g_irr = 0;
    g_isr = 0;
    g_read_isr = false;
    port_map(0x20, port_in, port_out);
    port_map(0x21, port_in, port_out);
    set_held_service(pic_service);
}

void pic_request(int irq) {
    EventGuard guard;
    g_irr = u8(g_irr | (1 << irq));
    pic_service();
}

void pic_service() {
    EventGuard guard;
    while (interrupts_enabled()) {
        int line = next_line();
        if (line < 0) break;
        g_irr = u8(g_irr & ~(1 << line));
        g_isr = u8(g_isr | (1 << line));
        Regs r;
        hw_interrupt(u8(0x08 + line), r);
    }
}

}  // namespace pc
