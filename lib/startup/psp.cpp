// PSP: the command-line record, built from the program segment prefix and the
// environment's program path.
#include "pc/dos/psp.h"

#include "lib/startup/startup.h"
#include "lib/str/str.h"
#include "pc/memory.h"

CMDLINE_REC CMDLINE;
i16& PARAMC = CMDLINE.PARAMC;
char (&PARAMS)[128] = CMDLINE.PARAMS;
char* (&PARAMP)[32] = CMDLINE.PARAMP;
u8 (&PSPDATA)[256] = CMDLINE.PSPDATA;
char (&PROCESS)[84] = CMDLINE.PROCESS;

namespace {

namespace layout = pc::dos::psp;  // offsets in the PSP
using pc::dos::ENV_MAX;

constexpr int DIR_MAX = 69;    // characters kept of the program path
constexpr int NAME_SIZE = 12;  // STRN_CAT limit of the file-name part (11 characters)

bool BLANK(char c) {
    return c == ' ' || c == '\t';
}

void SPLITTAIL() {
    PARAMC = -1;
    int len = PSPDATA[layout::TAIL_LEN];
    if (len > layout::TAIL_MAX) len = layout::TAIL_MAX;  // never past the PSP copy
    const char* tail = reinterpret_cast<const char*>(&PSPDATA[layout::TAIL]);
    int n = 0;
    while (n < len && tail[n] != '\r') n++;

    int pos = 0, out = 0;
    for (;;) {
        while (pos < n && BLANK(tail[pos])) pos++;
        if (pos == n) return;
        // Parameters past the 32nd are left out: PARAMP has no room for them.
        if (PARAMC == 31) return;
        PARAMC++;
        PARAMP[PARAMC] = &PARAMS[out];
        while (pos < n && !BLANK(tail[pos]) && out < int(sizeof PARAMS) - 1)
            PARAMS[out++] = tail[pos++];
        PARAMS[out++] = 0;
        if (pos == n || out == int(sizeof PARAMS)) return;
    }
}

void FINDPROCESS() {
    u16 env = u16(PSPDATA[layout::ENV_SEG] | (PSPDATA[layout::ENV_SEG + 1] << 8));
    // Past the NAME=value strings to the empty one that ends them.
    u16 off = 0;
    for (;;) {
        if (off >= ENV_MAX) return;
        if (pc::rb(env, off) == 0) break;
        while (off < ENV_MAX && pc::rb(env, off) != 0) off++;
        off++;
    }
    off++;
    if (pc::rw(env, off) != 1) return;
    off = u16(off + 2);

    char* dir = PROCESS;
    char* name = PROCESS + 70;
    int i = 0;
    for (; i < DIR_MAX; i++) {
        char c = char(pc::rb(env, u16(off + i)));
        if (!c) break;
        dir[i] = c;
    }
    dir[i] = 0;

    char* slash = STR_CHAR(dir, '\\');
    char* last = nullptr;
    while (slash) {
        last = slash;
        slash = STR_CHAR(slash + 1, '\\');
    }
    if (last) {
        STRN_CAT(name, last + 1, NAME_SIZE);
        last[1] = 0;
    } else {
        STRN_CAT(name, dir, NAME_SIZE);
    }
}

}  // namespace

void _MAKEPSP(u16 psp) {
    NULLSTR(&CMDLINE, sizeof CMDLINE);
    pc::mem_read(psp, 0, PSPDATA, sizeof PSPDATA);
    SPLITTAIL();
    FINDPROCESS();
}
