// S0: start-up checks and shutdown.
#include "lib/dos/dos.h"
#include "lib/startup/startup.h"
#include "lib/str/str.h"
#include "pc/dos.h"
#include "pc/process.h"

// Start-up saves each piece of DOS or machine state before changing it and raises a flag; shutdown
// undoes only the steps whose flag is set, so __EXIT__ also works after a start-up that stopped
// halfway.
u16 PSP;
u8 OSMAJOR, OSMINOR;
u16 ALOCSTRAT;
u8 ALOCSTART_FLAG;
char STARTDIR[70];
u8 GETCURDIR_FLAG;
u8 EXITLEVEL;

namespace {

const char DOSVER_MSG[] = "DOS version 3 and recent required\r\n";

// The text of the last DOS error, unchanged, when there is one.
void WRITEDOSERR() {
    const char* text = DOSERR();
    if (text) FILEWRITE(text, STR_LEN(text), DEV_OUT);
}

[[noreturn]] void FAILEND() {
    __EXIT__();
}

}  // namespace

void DOSVERSION() {
    pc::dos::Res r = pc::dos::version();
    // DOS returns the major number in the low byte: AX = 1E03h gives 3 and 30, version 3.30.
    OSMAJOR = u8(r.ax);
    OSMINOR = u8(r.ax >> 8);
}

u16 __STARTUP() {
    PSP = pc::psp_segment();
    DOSVERSION();
    if (OSMAJOR < 3) {
        FILEWRITE(DOSVER_MSG, sizeof DOSVER_MSG - 1, DEV_OUT);
        FAILEND();
    }
    pc::dos::Res r = pc::dos::get_strategy();
    if (r.cf) {
        WRITEDOSERR();
        FAILEND();
    }
    // Saved before set_strategy changes it, so that a failure in any later step still lets
    // __EXIT__ put the old strategy back.
    ALOCSTRAT = r.ax;
    ALOCSTART_FLAG = 1;
    if (pc::dos::set_strategy(1).cf) {  // best fit
        WRITEDOSERR();
        FAILEND();
    }
    NEWISRS();
    SAVEPIC();
    _MAKEPSP(PSP);
    GETCURDIR_FLAG = 1;
    if (!GETCURDIR(STARTDIR)) {
        WRITEDOSERR();
        FAILEND();
    }
    return 1;
}

void __EXIT__() {
    RESTOREPIC();
    OLDISRS();
    if (GETCURDIR_FLAG == 1) CHANGEDIR(STARTDIR);
    if (ALOCSTART_FLAG == 1) pc::dos::set_strategy(ALOCSTRAT);
    pc::dos::terminate(EXITLEVEL);
}
