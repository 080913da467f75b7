// The table file: header (entry count, name length, stored name NAME.VRK), then the
// records exactly as the line compiler built them.
#include <cstddef>

#include "lib/dos/dos.h"
#include "lib/str/str.h"
#include "lib/video/video.h"
#include "vrk/vrk.h"

char TABLENAME[13];
char TABLEPATH[70];
u16 FILEHANDLE;
u8 TABLEHEADER[3];

namespace {

constexpr char WRITING[] = "\r\nWriting: ";
constexpr char REMINDER[] =
    "\r\n\r\nRemember to rename the .BIN file using the .VRK extension\r\n\r\n";
constexpr char NOCREATE[] = "\r\nUnable to create: ";
constexpr char NOWRITE[] = "\r\nUnable to write: ";

// An 8.3 name keeps at most 8 characters before its dot, so that the extension always fits
// TABLENAME and the stored name never exceeds 12 bytes.
void SETEXTENSION(const char* ext) {
    char* dot = STR_CHAR(TABLENAME, '.');
    if (dot) *dot = 0;
    if (STR_LEN(TABLENAME) > 8) TABLENAME[8] = 0;
    STRN_CAT(TABLENAME, ext, sizeof TABLENAME);
}

bool WRITEALL(const void* buffer, u16 count) {
    return FILEWRITE(buffer, count, FILEHANDLE) == count;
}

}  // namespace

// The table goes next to the source: the source's directory, then NAME.BIN. A file that
// cannot be written completely is reported and removed, so no truncated table is left.
void WRITETABLE() {
    SETEXTENSION(".BIN");
    STR_CPY(TABLEPATH, SOURCENAME);
    *NAMEPART(TABLEPATH) = 0;
    STRN_CAT(TABLEPATH, TABLENAME, sizeof TABLEPATH);

    const u16 handle = FILECREATE(TABLEPATH, 0);
    if (!handle) {
        PUTSTDOUT(NOCREATE);
        PUTSTDOUT(TABLEPATH);
        return;
    }
    FILEHANDLE = handle;
    // Messages on the console have moved the hardware cursor on; the window's text goes on
    // below them instead of over them.
    BGETXY();
    WRTSTR(WRITING);
    WRTSTR(TABLEPATH);
    WRTSTR(REMINDER);

    SETEXTENSION(".VRK");
    const u16 namelen = STR_LEN(TABLENAME);
    TABLEHEADER[0] = u8(ENTRYCOUNT);
    TABLEHEADER[1] = u8(ENTRYCOUNT >> 8);
    TABLEHEADER[2] = u8(namelen);
    const u16 recordbytes = RECORDPTR ? u16(RECORDPTR - RECORDBUF) : 0;
    bool ok = WRITEALL(TABLEHEADER, sizeof TABLEHEADER);
    ok = WRITEALL(TABLENAME, namelen) && ok;
    ok = WRITEALL(RECORDBUF, recordbytes) && ok;
    FILECLOSE(handle);
    // The close writes what the kernel still holds; it records a failure in DOSERROR.
    if (DOSERROR.code != 0) ok = false;
    if (!ok) {
        FILEDEL(TABLEPATH);
        PUTSTDOUT(NOWRITE);
        PUTSTDOUT(TABLEPATH);
    }
}
