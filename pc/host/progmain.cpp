// The run time's start-up for a program on the virtual PC: the launcher boots the machine,
// then the program's MAIN runs. MAIN ends the process itself; falling off its end ends it
// with 0.
#include "pc/host/launcher.h"
#include "pc/machine.h"

void MAIN();

// The build names each program (ULV_PROGRAM), so that the launcher answers --help for it.
#ifdef ULV_PROGRAM
constexpr const char* PROGRAM = ULV_PROGRAM;
#else
constexpr const char* PROGRAM = nullptr;
#endif

int main(int argc, char** argv) {
    pc::host::boot(argc, argv, PROGRAM);
    MAIN();
    pc::shutdown(0);
}
