// The run time's start-up for a program on the virtual PC: settings, machine, PSP, then
// the program's MAIN. MAIN ends the process itself; falling off its end ends it with 0.
#include "pc/host/hostfile.h"
#include "pc/host/settings.h"
#include "pc/machine.h"

void MAIN();

int main(int argc, char** argv) {
    pc::host::guard_standard_descriptors();
    pc::host::load_settings_from_env();
    pc::boot(argc, argv);
    MAIN();
    pc::shutdown(0);
}
