// The source normaliser and the line compiler: SOURCEBUF in, RECORDBUF out.
#include <cstddef>

#include "lib/dos/dos.h"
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
u8 LFENDS;

namespace {
constexpr u8 CR = 0x0D;
constexpr u8 LF = 0x0A;
constexpr char NOTFOUND[] = "\r\nKey Press Description not found => ";
constexpr char TOOLONG[] = "\r\nKey Sequence longer than 255 bytes => ";
constexpr char NOLINEEND[] = "\r\nThe last line has no line end and was not compiled => ";

enum : u8 { INLINE, INCOMMENT, AFTEREND };

// The normaliser between two bytes: its mode (AFTEREND: a line end has just been copied,
// and the byte after it decides how the next line starts), whether the line has had its
// first space, and the kind of line end.
struct NORMSTATE {
    u8 mode = INLINE;
    u8 spaceseen = 0;
    u8 lfends = 0;
};

// One source byte through the normaliser: the byte to copy, or -1 when it is dropped. With
// CR LF line ends, comments and zero bytes go, the part of a line before its first space is
// upper-cased, and a line end must be CR LF: after a CR (or LF) that is not followed by LF,
// the text up to the next CR is dropped. With LF line ends each LF is a whole line end and
// is copied as a CR; a CR (which only bytes past the ones read can hold) is dropped.
int NORMALISEBYTE(NORMSTATE& s, u8 b) {
    if (s.lfends) {
        if (b == LF) {
            s.mode = INLINE;
            s.spaceseen = 0;
            return CR;
        }
        if (b == CR || s.mode == INCOMMENT) return -1;
    } else {
        if (s.mode == AFTEREND) {
            if (b == LF) {
                s.mode = INLINE;
                return LF;
            }
            s.mode = INCOMMENT;
            return -1;
        }
        if (b == CR || (s.mode == INLINE && b == LF)) {
            s.spaceseen = 0;
            s.mode = AFTEREND;
            return b;
        }
        if (s.mode == INCOMMENT) return -1;
    }
    if (b == ';') {
        s.mode = INCOMMENT;
        return -1;
    }
    if (b == ' ') {
        s.spaceseen = 1;
        return ' ';
    }
    if (!s.spaceseen) b = TO_UPPER(b);
    return b ? b : -1;
}

// COMPILELINES' division of the normalised text into lines, a byte at a time: a line is
// the bytes up to a CR or its 500th byte; that CR or 501st byte ends it, and it and the byte
// after it are passed over (with LF line ends, a CR alone). A line that is ended is
// compiled; it gives a record or a message when it holds two bytes or more other than
// spaces (trimmed, it is then two bytes long at least).
struct LINEWALK {
    u16 n = 0;
    u8 marks = 0;  // bytes other than spaces, counted up to 2
    u8 skip = 0;
};

bool ENDSLINEWITHOUTPUT(LINEWALK& w, u8 b, u8 lfends) {
    if (w.skip) {
        w.skip--;
        return false;
    }
    if (b == CR || w.n == LINEMAX) {
        const bool output = w.marks >= 2;
        w.n = 0;
        w.marks = 0;
        w.skip = lfends && b == CR ? 0 : 1;
        return output;
    }
    w.n++;
    if (b != ' ' && w.marks < 2) w.marks++;
    return false;
}

u16 BYTESREAD() {
    return SOURCELEN > SOURCEMAX ? SOURCEMAX : SOURCELEN;
}

// The kind of line end is chosen on the bytes read, the ones compiled.
u8 HOLDSNOCR(const char* text, u16 n) {
    for (u16 i = 0; i < n; i++)
        if (u8(text[i]) == CR) return 0;
    return 1;
}

}  // namespace

// Each byte is examined once and either copied down or dropped, so writing never
// overtakes reading.
void NORMALISESOURCE() {
    const u16 n = BYTESREAD();
    char* const buf = SOURCEBUF;
    NORMSTATE s;
    s.lfends = LFENDS = HOLDSNOCR(buf, n);
    SPACESEEN = 0;
    u16 w = 0;
    for (u16 r = 0; r < n; r++) {
        const int c = NORMALISEBYTE(s, u8(buf[r]));
        if (c >= 0) buf[w++] = char(c);
    }
    SPACESEEN = s.spaceseen;
    buf[w++] = 0;
    buf[w++] = 0;
    SOURCEEND = buf + w;
}

// The lines that the bytes in SOURCEBUF end are the ones COMPILELINES compiles, and reading
// the whole source would have compiled them alike; so only lines that the rest of the file
// ends can make a difference. Its bytes go on through the normaliser and the division into
// lines from where the buffer left them, in the line ends the buffer chose, until a line
// that would give a record or a message is ended, or the file ends.
u16 RESTMATTERS(u16 handle) {
    const u16 n = BYTESREAD();
    NORMSTATE s;
    s.lfends = HOLDSNOCR(SOURCEBUF, n);
    LINEWALK w;
    for (u16 i = 0; i < n; i++) {
        const int c = NORMALISEBYTE(s, u8(SOURCEBUF[i]));
        if (c >= 0) (void)ENDSLINEWITHOUTPUT(w, u8(c), s.lfends);
    }
    char chunk[512];
    for (;;) {
        const u16 got = FILEREAD(chunk, sizeof chunk, handle);
        // The end of the file; a read that failed leaves the rest unknown, so it counts.
        if (got == 0) return DOSERROR.code != 0;
        for (u16 i = 0; i < got; i++) {
            const int c = NORMALISEBYTE(s, u8(chunk[i]));
            if (c >= 0 && ENDSLINEWITHOUTPUT(w, u8(c), s.lfends)) return 1;
        }
    }
}

// A line is compiled only when the byte that ends it (its CR, or its 501st byte) stands in
// the text: a last line without a line end is passed over, and told on standard error when
// it would have given a record or a message (unless the source was cut, which is told).
void COMPILELINES() {
    ENTRYCOUNT = 0;
    RECORDPTR = RECORDBUF;
    LINEPTR = SOURCEBUF;
    if (!SOURCEEND) return;
    const std::size_t end = std::size_t(SOURCEEND - SOURCEBUF);
    for (;;) {
        STR_CPYTILCR(LINEBUF, LINEPTR, LINEMAX);
        const std::size_t n = STR_LEN(LINEBUF);
        // With LF line ends the CR stands for the whole line end; a line cut at 500 bytes
        // has the two bytes after them passed over in either kind.
        const std::size_t passed = LFENDS && u8(LINEPTR[n]) == CR ? 1 : 2;
        FILTERLEADINGSPACES(LINEBUF);
        FILTERTRAILINGSPACES(LINEBUF);
        const std::size_t next = std::size_t(LINEPTR - SOURCEBUF) + n + passed;
        if (next >= end) {
            LINEPTR = SOURCEEND;
            if (!SOURCECUT && STR_LEN(LINEBUF) >= 2) {
                PUTSTDERR(NOLINEEND);
                PUTSTDERR(LINEBUF);
            }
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
