// Host signals as interrupts. Everything here may run inside a signal handler: it touches
// only flags, the keyboard buffer and the vectors' handlers (which, for the BIOS's and
// DOS's defaults and the library's, only set flags and counters), never the heap or stdio.
#include "pc/events.h"

#include <csignal>

#include "pc/bios.h"
#include "pc/dos.h"
#include "pc/memory.h"
#include "pc/pic.h"
#include "pc/process.h"

namespace pc {

void on_timer_signal() {
    pic_request(0);
}

void on_ctrl_c_signal(int sig) {
    stop_noted(sig);
    // The key goes into the buffer as the BIOS stores it; DOS then raises 23h.
    bios::kbd_push(0x2E03);
    raise_ctrl_c_now();
}

void on_break_signal(int sig) {
    stop_noted(sig);
    // What the BIOS does for Ctrl-Break: buffer emptied, key 0000h, break bit, int 1Bh.
    ww(BDA_SEG, bios::bda::KBD_HEAD, rw(BDA_SEG, bios::bda::KBD_TAIL));
    bios::kbd_push(0x0000);
    wb(BDA_SEG, bios::bda::BREAK_FLAG, u8(rb(BDA_SEG, bios::bda::BREAK_FLAG) | 0x80));
    Regs r;
    hw_interrupt(0x1B, r);
}

[[noreturn]] void divide_overflow_end() {
    static const char text[] = "\r\nDivide overflow\r\n";
    dos::write(2, text, sizeof text - 1);
    events_stopping();
    shutdown(u8(128 + SIGFPE));
}

std::uintptr_t on_divide_fault(Regs& r) {
    std::uintptr_t at = r.ip;
    hw_interrupt(0x00, r);
    // A handler that leaves the division in place would only meet it again.
    if (r.ip == at || r.ip == 0) divide_overflow_end();
    return r.ip;
}

}  // namespace pc
