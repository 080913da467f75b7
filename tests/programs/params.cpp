// A small program on the library: prints its parameters, one per line in brackets, and
// the program's directory and name; with /WAIT first, it then polls the keyboard until
// Ctrl-C or Ctrl-Break raises its flag (or about ten seconds pass) and says which came.
// It ends through __EXIT__.
#include "lib/dos/dos.h"
#include "lib/startup/startup.h"
#include "lib/str/str.h"

namespace {

void OUT(const char* s) {
    FILEWRITE(s, STR_LEN(s), DEV_OUT);
}

void WAITFORBREAK() {
    u16 start = INT1CCOUNTER;
    while (!CTRL_C_FLG && !CTRLBRKFLG && u16(INT1CCOUNTER - start) < 182) DKBHIT();
    if (CTRL_C_FLG) OUT("Ctrl-C\r\n");
    if (CTRLBRKFLG) OUT("Ctrl-Break\r\n");
}

}  // namespace

void MAIN() {
    __STARTUP();
    for (int i = 0; i <= PARAMC; i++) {
        OUT("[");
        OUT(PARAMP[i]);
        OUT("]\r\n");
    }
    OUT("PROCESS ");
    OUT(PROCESS);
    OUT(" ");
    OUT(PROCESS + 70);
    OUT("\r\n");
    if (PARAMC >= 0 && STR_CMP(PARAMP[0], "/WAIT") == 0) WAITFORBREAK();
    __EXIT__();
}
