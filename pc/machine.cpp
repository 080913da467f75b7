#include "pc/machine.h"

#include "pc/bios.h"
#include "pc/cpu.h"
#include "pc/desqview.h"
#include "pc/devices.h"
#include "pc/dos.h"
#include "pc/irq.h"
#include "pc/memory.h"
#include "pc/xms.h"

namespace pc {

void init() {
    mem_clear();
    cpu_init();
    devices_init();
    irq_init();
    bios::video_init();
    bios::keyboard_init();
    dos::dos_init();
    xms_init();
    desqview_init();
    set_psp_segment(0);
    // The lower parts' reach up: before the keyboard waits, what the program wrote to DOS
    // files is handed on; the process end closes them.
    bios::set_before_wait(dos::flush_all);
    set_closer(dos::dos_shutdown);
}

}  // namespace pc
