// XMS: finds the driver through the multiplex interrupt and calls its entry point.
#include "lib/mem/mem.h"
#include "pc/cpu.h"

u8 XMSMAJOR = 0;
u8 XMSMINOR = 0;
pc::Far XMSENTRY{};

namespace {

// Calls the driver with AH = function; the driver's error code in BL is not kept.
pc::Regs xms_call(u8 function, u16 dx) {
    pc::Regs r;
    r.set_ah(function);
    r.dx = dx;
    pc::call_far(XMSENTRY, r);
    return r;
}

}  // namespace

u16 XMS_DRIVER() {
    pc::Regs r;
    r.ax = 0x4300;
    pc::intr(0x2F, r);
    if (r.al() != 0x80) return 0xFFFF;
    r = pc::Regs{};
    r.ax = 0x4310;
    pc::intr(0x2F, r);
    XMSENTRY = pc::Far{r.es, r.bx};
    r = xms_call(0x00, 0);
    XMSMAJOR = r.ah();
    XMSMINOR = r.al();
    return r.ax;
}

u16 XMS_ALLOC(u16 kilobytes) {
    if (XMSMAJOR < 2) return 0;
    pc::Regs r = xms_call(0x09, kilobytes);
    return r.ax == 1 ? r.dx : 0;
}

u16 XMS_DEALLOC(u16 handle) {
    if (XMSMAJOR < 2) return 0;
    return xms_call(0x0A, handle).ax == 1;
}

u16 XMS_MOVE(pc::Far structure) {
    if (XMSMAJOR < 2) return 0;
    pc::Regs r;
    r.set_ah(0x0B);
    r.ds = structure.seg;
    r.si = structure.off;
    pc::call_far(XMSENTRY, r);
    return r.ax == 1;
}

u32 XMS_FREE() {
    if (XMSMAJOR < 2) return 0;
    pc::Regs r = xms_call(0x08, 0);
    return u32(r.dx) << 16 | r.ax;
}
