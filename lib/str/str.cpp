// STR: zero-terminated strings in the data segment. A null pointer is the empty string
// wherever a string is read; a routine asked to write through a null pointer does nothing.
#include "lib/str/str.h"

#include <cstring>

namespace {

constexpr char SPACE = 0x20;
constexpr char CR = 0x0D;
constexpr char BACKSLASH = 0x5C;

inline const char* rd(const char* s) {
    return s ? s : "";
}
inline bool is_lower(u8 c) {
    return c >= 'a' && c <= 'z';
}
inline bool is_upper(u8 c) {
    return c >= 'A' && c <= 'Z';
}

}  // namespace

u16 STR_LEN(const char* s) {
    return s ? u16(std::strlen(s)) : 0;
}

void STR_CPY(char* dest, const char* src) {
    if (!dest) return;
    src = rd(src);
    std::memmove(dest, src, std::strlen(src) + 1);
}

void STR_CAT(char* dest, const char* src) {
    if (!dest) return;
    src = rd(src);
    char* end = dest + std::strlen(dest);
    std::memmove(end, src, std::strlen(src) + 1);
}

void STRN_CAT(char* dest, const char* src, u16 size) {
    // size is the whole buffer, terminator included; a buffer of no bytes takes nothing.
    if (!dest || size == 0) return;
    size_t have = std::strlen(dest);
    if (have >= size_t(size) - 1) return;
    src = rd(src);
    size_t room = size_t(size) - 1 - have;
    const char* stop = static_cast<const char*>(std::memchr(src, 0, room));
    size_t n = stop ? size_t(stop - src) : room;
    std::memmove(dest + have, src, n);
    dest[have + n] = 0;
}

void STRN_CPY(char* dest, const char* src, u16 size) {
    if (!dest || size == 0) return;
    dest[0] = 0;
    STRN_CAT(dest, src, size);
}

void NULLSTR(void* buffer, u16 count) {
    if (buffer && count) std::memset(buffer, 0, count);
}

char* STR_CHAR(const char* s, u16 c) {
    if (!s) return nullptr;
    // For c = 0 memchr finds the terminator.
    return static_cast<char*>(const_cast<void*>(std::memchr(s, u8(c), std::strlen(s) + 1)));
}

char* STR_POS(const char* s, const char* sub) {
    if (!s || !sub) return nullptr;
    size_t ls = std::strlen(s), lsub = std::strlen(sub);
    if (ls == 0 || lsub == 0 || lsub > ls) return nullptr;
    const char* p = s;
    const char* last = s + (ls - lsub);  // last position a match can start at
    while (p <= last) {
        p = static_cast<const char*>(std::memchr(p, sub[0], size_t(last - p) + 1));
        if (!p) return nullptr;
        if (std::memcmp(p + 1, sub + 1, lsub - 1) == 0) return const_cast<char*>(p);
        p++;
    }
    return nullptr;
}

void STR_UPPER(char* s) {
    if (!s) return;
    for (; *s; s++)
        if (is_lower(u8(*s))) *s = char(*s - 0x20);
}

u8 TO_UPPER(u16 c) {
    u8 b = u8(c);
    return is_lower(b) ? u8(b - 0x20) : b;
}

u16 TO_LOWER(u16 c) {
    u8 b = u8(c);
    return is_upper(b) ? u16(b + 0x20) : u16(b);
}

i16 STR_CMP(const char* a, const char* b) {
    // Reversed sign: -1 when a sorts after b.
    const u8* p = reinterpret_cast<const u8*>(rd(a));
    const u8* q = reinterpret_cast<const u8*>(rd(b));
    while (*p == *q) {
        if (*p == 0) return 0;
        p++, q++;
    }
    return *p > *q ? -1 : 1;
}

u16 STRN_INS(char* dest, const char* ins, u16 pos, u16 max) {
    // Refused (nothing changes, the result is pos - 1) when the text would grow past max,
    // or when pos lies beyond the end of dest.
    if (!dest) return u16(pos - 1);
    ins = rd(ins);
    size_t ld = std::strlen(dest), li = std::strlen(ins);
    if (ld + li > max || pos > ld) return u16(pos - 1);
    std::memmove(dest + pos + li, dest + pos, ld - pos + 1);
    std::memcpy(dest + pos, ins, li);
    return pos;
}

char* STRNPAD(char* s, u16 width, u16 pad) {
    if (!s) return nullptr;
    u8 w = u8(width);
    size_t len = std::strlen(s);
    if (len >= w) return s + len;
    std::memset(s + len, u8(pad), w - len);
    s[w] = 0;
    return s + w;
}

void FILTERLEADINGSPACES(char* s) {
    if (!s) return;
    const char* p = s;
    while (*p == SPACE) p++;
    // A string of spaces (up to its end or a CR) keeps them.
    if (p == s || *p == 0 || *p == CR) return;
    std::memmove(s, p, std::strlen(p) + 1);
}

char* FILTERTRAILINGSPACES(char* s) {
    if (!s) return s;
    size_t len = std::strlen(s);
    while (len && s[len - 1] == SPACE) len--;
    s[len] = 0;
    return s;
}

char* STR_CPYTILCR(char* dest, const char* src, u16 max) {
    if (!dest) return dest;
    src = rd(src);
    u16 n = 0;
    while (n < max && src[n] && src[n] != CR) {
        dest[n] = src[n];
        n++;
    }
    dest[n] = 0;
    return dest;
}

char* ADDTRAILINGSLASH(char* path) {
    if (!path) return path;
    size_t len = std::strlen(path);
    if (len <= 1 || path[len - 1] == BACKSLASH) return path;
    path[len] = BACKSLASH;
    path[len + 1] = 0;
    return path;
}

char* REMOVETRAILINGSLASH(char* path) {
    if (!path) return path;
    size_t len = std::strlen(path);
    if (len && path[len - 1] == BACKSLASH) path[len - 1] = 0;
    return path;
}

char* GETFILENAMEPTRFROMPATH(const char* path) {
    if (!path) return nullptr;
    const char* name = path;
    // The first character never counts as a separator.
    if (*path)
        for (const char* p = path + 1; *p; p++)
            if (*p == '/' || *p == BACKSLASH || *p == ':') name = p + 1;
    return const_cast<char*>(name);
}

char* STRIPFILEEXT(char* path) {
    if (char* dot = STR_CHAR(path, '.')) *dot = 0;
    return path;
}
