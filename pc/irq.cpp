// The interrupt side of the machine at power-on: host events, the 8259 and 8253, and the
// default handlers of the BIOS and DOS on the vectors that programs hook.
#include "pc/irq.h"

#include "pc/bios.h"
#include "pc/clock.h"
#include "pc/devices.h"
#include "pc/dos.h"
#include "pc/events.h"
#include "pc/memory.h"
#include "pc/pic.h"
#include "pc/pit.h"

namespace pc {

namespace {

constexpr u32 TICKS_PER_DAY = 0x1800B0;

void bios_int00(Regs&) {
    divide_overflow_end();
}

// Timer tick: the time-of-day count, the user hook 1Ch, then the end-of-interrupt.
void bios_int08(Regs& r) {
    u32 t = rd(BDA_SEG, bios::bda::TIMER_COUNT) + 1;
    if (t >= TICKS_PER_DAY) {
        t = 0;
        wb(BDA_SEG, bios::bda::MIDNIGHT, 1);
    }
    wd(BDA_SEG, bios::bda::TIMER_COUNT, t);
    intr(0x1C, r);
    outb(0x20, 0x20);
}

void bios_int1c(Regs&) {}

// DOS idle: a safe point.
void dos_int28(Regs&) {
    check_break();
}

// Multiplex: nothing is installed, every query answers "not installed" (AL unchanged 0).
void dos_int2f(Regs&) {}

}  // namespace

void irq_init() {
    events_start();
    events_reset();
    pic_init();
    pit_init();
    // The count since midnight, as the BIOS takes it from the clock at power-on.
    wd(BDA_SEG, bios::bda::TIMER_COUNT,
       u32(std::uint64_t(host_clock().seconds_since_midnight()) * 1193182 / 65536));
    wb(BDA_SEG, bios::bda::MIDNIGHT, 0);

    set_vector(0x00, cpu_register(bios_int00));
    set_vector(0x08, cpu_register(bios_int08));
    set_vector(0x09, cpu_register(bios::int09));
    set_vector(0x1B, cpu_register(dos_int1b));
    set_vector(0x1C, cpu_register(bios_int1c));
    set_vector(0x23, cpu_register(dos_int23));
    set_vector(0x24, cpu_register(dos::int24));
    set_vector(0x28, cpu_register(dos_int28));
    set_vector(0x2F, cpu_register(dos_int2f));
}

}  // namespace pc
