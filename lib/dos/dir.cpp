// Current drive and directory, directory and drive tests, and the file search.
#include "lib/dos/dos.h"
#include "lib/str/str.h"
#include "pc/dos.h"

char SCRATCH[72];
u8 DTA[43];

namespace {

u8* CALLER_DTA = nullptr;  // the caller's transfer area while a search runs

constexpr u16 SEARCH_ATTR = 0x20;  // ordinary, read-only and archive files only
constexpr u8 NO_MORE_FILES = 18;

inline const char* path_or_empty(const char* s) {
    return s ? s : "";
}

u8* search_result(pc::dos::Res r) {
    if (!r.cf) {
        pc::dos::set_dta(CALLER_DTA);
        return DTA;
    }
    SETERRORLEVEL();
    pc::dos::set_dta(CALLER_DTA);
    // The end of a search is no error; its text stays for a caller who wants it.
    if (DOSERROR.code == NO_MORE_FILES) CLEARDOSERR();
    return nullptr;
}

}  // namespace

char* GETCURDIR(char* buffer) {
    CLEARERRORLEVEL();
    if (!buffer) return nullptr;
    u8 drive = u8(pc::dos::current_drive().ax);
    buffer[0] = char('A' + drive);
    buffer[1] = ':';
    buffer[2] = '\\';
    // DOS writes at most 64 bytes: the buffer holds 67.
    if (pc::dos::getcwd(0, buffer + 3).cf) {
        SETERRORLEVEL();
        buffer[3] = 0;
        buffer[4] = 0;
        return nullptr;
    }
    if (buffer[3] == 0) buffer[2] = 0;  // the root reads C:
    return buffer;
}

const char* CHANGEDIR(const char* path) {
    CLEARERRORLEVEL();
    const char* p = path_or_empty(path);
    if (p[0] && p[1] == ':') {
        u8 c = u8(p[0]);
        if (c >= 'a') c = u8(c - 0x20);
        pc::dos::select_drive(u8(c - 'A'));  // no such drive: the current one stays
        if (p[2] == 0) {
            // A bare drive only selects it; its current directory stays as it was.
#if ULV_SEQFILTER
            return path;
#else
            return nullptr;
#endif
        }
    }
    if (pc::dos::chdir(p).cf) return SETERRORLEVEL(), nullptr;
    return path;
}

const char* VERIFYDIR(const char* path) {
    if (!GETCURDIR(SCRATCH)) return nullptr;
    // Back to a root by its backslash: a bare drive would leave the directory changed.
    ADDTRAILINGSLASH(SCRATCH);
    const char* result = CHANGEDIR(path);
    CHANGEDIR(SCRATCH);
    return result;
}

const char* CREATEDIR(const char* path) {
    if (pc::dos::mkdir(path_or_empty(path)).cf) return SETERRORLEVEL(), nullptr;
    return path;
}

u8* FILEFINDFIRST(const char* pattern) {
    CALLER_DTA = pc::dos::get_dta();
    pc::dos::set_dta(DTA);
    return search_result(pc::dos::find_first(path_or_empty(pattern), SEARCH_ATTR));
}

u8* FILEFINDNEXT() {
    CALLER_DTA = pc::dos::get_dta();
    pc::dos::set_dta(DTA);
    return search_result(pc::dos::find_next());
}

u16 GETLOGICALDRIVES() {
    pc::dos::Res cur = pc::dos::current_drive();
    if (cur.cf) return SETERRORLEVEL(), 0;
    pc::dos::Res r = pc::dos::select_drive(u8(cur.ax));
    if (r.cf) return SETERRORLEVEL(), 0;
    return u16(r.ax & 0xFF);
}

u16 EXISTDRIVE(u16 drive) {
    // Leaves the error record and the current drive as it found them.
    u8 d = u8(drive);
    u8 saved = u8(pc::dos::current_drive().ax);
    pc::dos::select_drive(d);
    u8 now = u8(pc::dos::current_drive().ax);
    pc::dos::select_drive(d);
    if (now != d) {
        pc::dos::select_drive(saved);
        return 0;
    }
    pc::dos::Res r = pc::dos::ioctl_is_remote(u8(d + 1));
    pc::dos::select_drive(saved);
    if (r.cf) return 0;
    return (r.dx & 0x1000) ? 2 : 1;
}

u16 SETCURRENTDISK(u16 drive) {
    if (pc::dos::select_drive(u8(drive)).cf) return SETERRORLEVEL(), 0;
    return 1;
}
