// Small helpers of the compiler: its messages on standard output, and name parts.
#include "lib/dos/dos.h"
#include "lib/str/str.h"
#include "vrk/vrk.h"

namespace {
constexpr u16 STDOUT = 1;
}  // namespace

// A write of 0 bytes would cut a redirected output file, so an empty text writes nothing.
void PUTSTDOUT(const char* text) {
    const u16 len = STR_LEN(text);
    if (len) FILEWRITE(text, len, STDOUT);
}

char* NAMEPART(char* path) {
    char* part = path;
    for (char* p = path; *p; p++)
        if (*p == '/' || *p == '\\' || *p == ':') part = p + 1;
    return part;
}
