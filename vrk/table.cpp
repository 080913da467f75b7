// The table file: header (entry count, name length, stored name NAME.VRK), then the
// records exactly as the line compiler built them.
#include <cstddef>

#include "lib/dos/dos.h"
#include "lib/str/str.h"
#include "lib/video/video.h"
#include "pc/dos.h"
#include "vrk/vrk.h"

char TABLENAME[13];
char TABLEPATH[70];
char TEMPPATH[80];
u8 OLDTABLE;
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

// A close that could not write what the kernel still held records its failure.
bool CLOSEALL(u16 handle) {
    FILECLOSE(handle);
    return DOSERROR.code == 0;
}

constexpr u8 FILENOTFOUND = 2;

// Whether the table may take the name TABLEPATH: no file of that name, or one that can be
// opened for reading and writing (so that it is neither read-only nor a directory) and is
// not the source under another name (a symbolic or hard link: one device and inode). Sets
// OLDTABLE when there is such a file.
bool TABLECANREPLACE() {
    OLDTABLE = 0;
    const u16 table = FILEOPEN(TABLEPATH, 2);
    if (!table) return DOSERROR.code == FILENOTFOUND;
    OLDTABLE = 1;
    // The source was closed after it was read.
    const u16 source = FILEOPEN(SOURCENAME, 0);
    const bool same = source && pc::dos::same_file(table, source);
    if (source) FILECLOSE(source);
    FILECLOSE(table);
    return !same;
}

}  // namespace

// The table goes next to the source: the source's directory, then NAME.BIN. It is written
// to a new file of a name of its own in that directory, and only when all of it is written
// and the file closed does it take the place of the old table. Whatever fails, that file is
// removed and an old table stays as it was, unless only the final rename failed after the
// old table was deleted (DOS renames to no existing name).
void WRITETABLE() {
    SETEXTENSION(".BIN");
    STR_CPY(TABLEPATH, SOURCENAME);
    *NAMEPART(TABLEPATH) = 0;
    STR_CPY(TEMPPATH, TABLEPATH);
    STRN_CAT(TABLEPATH, TABLENAME, sizeof TABLEPATH);

    if (!TABLECANREPLACE() || !FILECREATETEMP(TEMPPATH, 0)) {
        PUTSTDOUT(NOCREATE);
        PUTSTDOUT(TABLEPATH);
        return;
    }
    // FILECREATETEMP has closed the file it made; it is opened again to be written.
    const u16 handle = FILEOPEN(TEMPPATH, 1);
    if (!handle) {
        FILEDEL(TEMPPATH);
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
    ok = CLOSEALL(handle) && ok;
    // An old table that is gone already (removed meanwhile) is no failure.
    if (ok && OLDTABLE && !FILEDEL(TABLEPATH) && DOSERROR.code != FILENOTFOUND) ok = false;
    if (ok && FILERENAME(TEMPPATH, TABLEPATH) != 0) ok = false;
    if (!ok) {
        FILEDEL(TEMPPATH);
        PUTSTDOUT(NOWRITE);
        PUTSTDOUT(TABLEPATH);
    }
}
