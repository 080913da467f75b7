#include "pc/machine.h"

#include <unistd.h>

#include "pc/bios.h"
#include "pc/cpu.h"
#include "pc/devices.h"
#include "pc/dos.h"
#include "pc/hooks.h"
#include "pc/memory.h"

namespace pc {

namespace {
u16 g_psp = 0;
ExitHook g_exit_hook = nullptr;
bool g_attached = false;
}  // namespace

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
    g_psp = 0;
}

void boot(int argc, char** argv) {
    init();
    g_psp = host::build_psp(argc, argv);
    host::display_attach();
    host::input_attach();
    g_attached = true;
}

u16 psp_segment() { return g_psp; }
void set_psp_segment(u16 seg) { g_psp = seg; }

void set_exit_hook(ExitHook hook) { g_exit_hook = hook; }

void shutdown(u8 code) {
    dos::dos_shutdown();
    if (g_attached) {
        host::input_detach();
        host::display_detach();
        g_attached = false;
    }
    if (g_exit_hook) g_exit_hook(code);
    _exit(code);
}

}  // namespace pc
