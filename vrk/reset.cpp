// The compiler's globals as they are at load, for a run after another in one process.
#include <cstring>

#include "vrk/vrk.h"

void VRK_RESET() {
    std::memset(SOURCENAME, 0, sizeof SOURCENAME);
    SOURCEERROR = 0;
    SOURCECUT = 0;
    KEYTABLE_RESET();
    std::memset(SOURCEBUF, 0, sizeof SOURCEBUF);
    SOURCELEN = 0;
    SOURCEEND = nullptr;
    SPACESEEN = 0;
    std::memset(LINEBUF, 0, sizeof LINEBUF);
    LINEPTR = nullptr;
    std::memset(RECORDBUF, 0, sizeof RECORDBUF);
    RECORDPTR = nullptr;
    ENTRYCOUNT = 0;
    LFENDS = 0;
    std::memset(TABLENAME, 0, sizeof TABLENAME);
    std::memset(TABLEPATH, 0, sizeof TABLEPATH);
    std::memset(TEMPPATH, 0, sizeof TEMPPATH);
    OLDTABLE = 0;
    FILEHANDLE = 0;
    std::memset(TABLEHEADER, 0, sizeof TABLEHEADER);
}
