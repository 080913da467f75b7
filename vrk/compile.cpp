// The source normaliser and the line compiler: SOURCEBUF in, RECORDBUF out.
#include <cstddef>

#include "lib/str/str.h"
#include "vrk/vrk.h"

char SOURCEBUF[SOURCEMAX + 2];
u16 SOURCELEN;
char* SOURCEEND;
u8 SPACESEEN;
char LINEBUF[LINEMAX + 1];
char* LINEPTR;
u8 RECORDBUF[RECORDMAX];
u8* RECORDPTR;
u16 ENTRYCOUNT;

namespace {
constexpr u8 CR = 0x0D;
constexpr u8 LF = 0x0A;
constexpr char NOTFOUND[] = "\r\nKey Press Description not found => ";
constexpr char TOOLONG[] = "\r\nKey Sequence longer than 255 bytes => ";
}  // namespace

// Each byte is examined once and either copied down or dropped, so writing never
// overtakes reading. Comments and zero bytes go, the part of a line before its first space
// is upper-cased, and a line end must be CR LF: after a CR (or LF) that is not followed by
// LF, the text up to the next CR is dropped.
void NORMALISESOURCE() {
    const u16 n = SOURCELEN > SOURCEMAX ? SOURCEMAX : SOURCELEN;
    char* const buf = SOURCEBUF;
    u16 r = 0, w = 0;
    bool comment = false;
    SPACESEEN = 0;
    while (r < n) {
        u8 b = u8(buf[r++]);
        if (b == CR || (!comment && b == LF)) {
            SPACESEEN = 0;
            buf[w++] = char(b);
            if (r < n) {
                if (u8(buf[r++]) == LF) {
                    buf[w++] = char(LF);
                    comment = false;
                } else {
                    comment = true;
                }
            }
            continue;
        }
        if (comment) continue;
        if (b == ';') {
            comment = true;
        } else if (b == ' ') {
            SPACESEEN = 1;
            buf[w++] = ' ';
        } else {
            if (!SPACESEEN) b = TO_UPPER(b);
            if (b) buf[w++] = char(b);
        }
    }
    buf[w++] = 0;
    buf[w++] = 0;
    SOURCEEND = buf + w;
}

// A line is compiled only when its CR and one more byte stand before the end of the text:
// a last line without a line end is passed over.
void COMPILELINES() {
    ENTRYCOUNT = 0;
    RECORDPTR = RECORDBUF;
    LINEPTR = SOURCEBUF;
    if (!SOURCEEND) return;
    const std::size_t end = std::size_t(SOURCEEND - SOURCEBUF);
    for (;;) {
        STR_CPYTILCR(LINEBUF, LINEPTR, LINEMAX);
        const std::size_t n = STR_LEN(LINEBUF);
        FILTERLEADINGSPACES(LINEBUF);
        FILTERTRAILINGSPACES(LINEBUF);
        const std::size_t next = std::size_t(LINEPTR - SOURCEBUF) + n + 2;
        if (next >= end) {
            LINEPTR = SOURCEEND;
            return;
        }
        LINEPTR = SOURCEBUF + next;
        COMPILELINE(LINEBUF);
    }
}

// The description that begins furthest to the left and is followed by a space names the
// key; only the first occurrence of each description counts.
void COMPILELINE(char* line) {
    char* best = nullptr;
    const KEYENTRY* key = nullptr;
    for (KEYENTRY& e : KEYTABLE) {
        STR_UPPER(e.desc);
        char* at = STR_POS(line, e.desc);
        if (at && at[STR_LEN(e.desc)] == ' ' && (!best || at < best)) {
            best = at;
            key = &e;
        }
    }
    if (!best) {
        if (STR_LEN(line) >= 2) {
            PUTSTDOUT(NOTFOUND);
            PUTSTDOUT(line);
        }
        return;
    }
    char* text = best + STR_LEN(key->desc);
    // The length field is one byte: a longer text is refused rather than cut. The line is
    // reported as it stands, before its text is moved up to the description.
    const char* first = text;
    while (*first == ' ') first++;
    if (STR_LEN(first) > TEXTMAX) {
        PUTSTDOUT(TOOLONG);
        PUTSTDOUT(line);
        return;
    }
    FILTERLEADINGSPACES(text);
    const u16 t = STR_LEN(text);
    if (!RECORDPTR) RECORDPTR = RECORDBUF;
    const std::size_t used = std::size_t(RECORDPTR - RECORDBUF);
    if (used + 3 + t > RECORDMAX) return;  // only when called past COMPILELINES' bounds
    u8* p = RECORDPTR;
    *p++ = u8(key->code);
    *p++ = u8(key->code >> 8);
    *p++ = u8(t);
    for (u16 i = 0; i < t; i++) *p++ = u8(text[i]);
    RECORDPTR = p;
    ENTRYCOUNT++;
}
