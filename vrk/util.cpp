// Small helpers of the compiler: its messages on standard output and standard error, and
// name parts.
#include "lib/dos/dos.h"
#include "lib/str/str.h"
#include "vrk/vrk.h"

namespace {
constexpr u16 STDOUT = 1;
constexpr u16 STDERR = 2;

// A write of 0 bytes would cut a redirected output file, so an empty text writes nothing.
void PUTHANDLE(const char* text, u16 handle) {
    const u16 len = STR_LEN(text);
    if (len) FILEWRITE(text, len, handle);
}
}  // namespace

void PUTSTDOUT(const char* text) {
    PUTHANDLE(text, STDOUT);
}

void PUTSTDERR(const char* text) {
    PUTHANDLE(text, STDERR);
}

char* NAMEPART(char* path) {
    char* part = path;
    for (char* p = path; *p; p++)
        if (*p == '/' || *p == '\\' || *p == ':') part = p + 1;
    return part;
}
