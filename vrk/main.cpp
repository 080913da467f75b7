// The compiler driver: the source name from the command line, reading the source, and the
// run from start-up to shutdown.
#include "lib/dos/dos.h"
#include "lib/startup/startup.h"
#include "lib/str/str.h"
#include "lib/video/video.h"
#include "pc/bios.h"
#include "vrk/vrk.h"

char SOURCENAME[70];
u8 SOURCEERROR;
u8 SOURCECUT;

namespace {

constexpr char BANNER[] =
    "\r\n\"Keyboard Translation Sequence compiler\" an Ulverin Utility\r\n"
    "\t\t\t\t\tCompiles a key translation source\r\n"
    "\t\t\t\t\tNAME.ASC into the table NAME.BIN\r\n"
    "\t\t\t\t\tfor the terminal program to load.\r\n"
    "\r\n";

constexpr char USAGE[] =
    "\r\n"
    "\r\n"
    "    Use: VRK filename.ASC \r\n"
    "Example: VRK ANSI.ASC \r\n"
    "\r\n"
    "\r\n"
    "VRK creates a filename `filename`.BIN\r\n"
    "\r\n"
    "Remember to rename the .BIN file using the .VRK extension\r\n"
    "\r\n";
static_assert(sizeof USAGE - 1 == 162);

constexpr char NOPARAM[] = "\r\nParameter ? ";
constexpr char NOTFOUND[] = "\r\nUnable to find: ";
constexpr char TOOLONG[] = "\r\nName too long: ";
constexpr char UNREADABLE[] = "\r\nUnable to read: ";
constexpr char TRUNCATED[] = "\r\nOnly the first 5000 bytes were compiled, the rest was not: ";
constexpr char READING[] = "\r\nReading: ";

// ".ASC" is appended within this many bytes, so that the name holds at most 66 characters.
constexpr u16 NAMEWITHEXT = 67;

void USAGEEND(const char* message, const char* name) {
    SHOWBANNER();
    PUTSTDOUT(USAGE);
    PUTSTDOUT(message);
    PUTSTDOUT(name);
}

}  // namespace

void SHOWBANNER() {
    PUTSTDOUT(BANNER);
}

// The base name is upper-cased and given ".ASC" when it holds none; a directory before it
// is kept as typed, so that the file the user names is the one read.
u16 GETSOURCENAME() {
    const char* param = PARAMP[0];
    if (STR_LEN(param) == 0) {
        USAGEEND(NOPARAM, nullptr);
        return 0;
    }
    if (STR_LEN(param) >= sizeof SOURCENAME) {
        USAGEEND(TOOLONG, param);
        return 0;
    }
    STR_CPY(SOURCENAME, param);
    char* base = NAMEPART(SOURCENAME);
    STR_UPPER(base);
    if (!STR_POS(base, ".ASC")) {
        const u16 before = STR_LEN(SOURCENAME);
        STRN_CAT(SOURCENAME, ".ASC", NAMEWITHEXT);
        // A cut extension would name another file.
        if (STR_LEN(SOURCENAME) != before + 4) {
            USAGEEND(TOOLONG, param);
            return 0;
        }
    }
    if (!FILEEXIST(SOURCENAME)) {
        USAGEEND(NOTFOUND, SOURCENAME);
        return 0;
    }
    TABLENAME[0] = 0;
    STRN_CAT(TABLENAME, base, sizeof TABLENAME);
    return 1;
}

// The source is only read, so it is opened for reading: a read-only source compiles. A
// source that cannot be opened or read is reported, and no table is written over an
// existing one.
u16 READSOURCE() {
    for (char& c : SOURCEBUF) c = 0;
    ENTRYCOUNT = 0;
    SOURCELEN = 0;
    SOURCEERROR = 0;
    SOURCECUT = 0;
    const u16 handle = FILEOPEN(SOURCENAME, 0);
    if (!handle) {
        SOURCEERROR = 1;
        PUTSTDOUT(UNREADABLE);
        PUTSTDOUT(SOURCENAME);
        return 0;
    }
    FILEHANDLE = handle;
    WRTSTR(READING);
    WRTSTR(SOURCENAME);
    SOURCELEN = FILEREAD(SOURCEBUF, SOURCEMAX, handle);
    if (SOURCELEN == 0 && DOSERROR.code != 0) {
        SOURCEERROR = 1;
        PUTSTDOUT(UNREADABLE);
        PUTSTDOUT(SOURCENAME);
    } else if (SOURCELEN == SOURCEMAX && RESTMATTERS(handle)) {
        // Only a loss is told: a rest that would have compiled to nothing (the LF of a CR
        // LF whose CR was read, comments, a last line without a line end) is none.
        SOURCECUT = 1;
        PUTSTDOUT(TRUNCATED);
        PUTSTDOUT(SOURCENAME);
    }
    FILECLOSE(handle);
    return SOURCELEN;
}

u16 BOXGETKEY() {
    pc::bios::idle();
    if (!pc::bios::peek_key().avail) return 0;
    return pc::bios::read_key();
}

void MAIN() {
    __STARTUP();
    WININIT();
    WINCLS();
    if (GETSOURCENAME()) {
        READSOURCE();
        if (!SOURCEERROR) {
            NORMALISESOURCE();
            COMPILELINES();
            WRITETABLE();
        }
    }
    __EXIT__();
}
