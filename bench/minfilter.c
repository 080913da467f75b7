/* The plain filter, as a yardstick for seqfilter: the same ANSI and AVATAR subset carried
 * out on an 80x25 screen of cells, the same surviving bytes written to the output, with
 * nothing else around it. The view window is every row but the top one; the cursor counts
 * from its top-left corner and may stand below it until the next write scrolls it back.
 *
 *   minfilter [-s SCREEN] IN OUT
 *
 * -s: the final screen into SCREEN, the raw cells (character, attribute) row by row.
 *
 * One state variable says what the next byte is: text, part of an ANSI sequence, or an
 * AVATAR code's next byte. Printable text is taken a row's stretch at a time. */
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

enum { COLS = 80, ROWS = 25, TOP = 1, BOTTOM = ROWS - 1, LAST_Y = BOTTOM - TOP };

/* The cells, character | attribute << 8. The window's rows are a ring: a scroll of the
 * whole window moves where it starts, not the cells. */
static unsigned short scr[ROWS * COLS];
static unsigned first; /* where the window's top row is in the ring */
static unsigned x, y;  /* the cursor, in the window */
static unsigned char attr = 7;
static unsigned right = COLS - 1; /* the window's right edge; ^V ^L narrows it */

static unsigned char in[1 << 20], out[sizeof in]; /* a byte in gives at most one out */
static size_t o;                                  /* bytes in out */

static unsigned short blank(void) {
    return (unsigned short)(' ' | attr << 8);
}
static unsigned short* row(unsigned r) {
    return r < TOP ? &scr[r * COLS] : &scr[(TOP + (r - TOP + first) % (ROWS - TOP)) * COLS];
}
/* Whole eights first: the compiler makes that loop vector stores. */
static void fill(unsigned short* p, unsigned short cell, unsigned n) {
    unsigned i = 0, eights = n & ~7u;
    for (; i < eights; i++) p[i] = cell;
    for (; i < n; i++) p[i] = cell;
}
/* Rows top to bottom up k, blanks in at the bottom. */
static void scroll(unsigned top, unsigned bottom, unsigned k) {
    unsigned h = bottom - top + 1;
    if (k > h) k = h;
    if (top == TOP && bottom == BOTTOM)
        first = (first + k) % h;
    else
        for (unsigned r = top; r + k <= bottom; r++)
            memcpy(row(r), row(r + k), sizeof scr[0] * COLS);
    for (unsigned r = bottom + 1 - k; r <= bottom; r++) fill(row(r), blank(), COLS);
}
static void gotoxy(unsigned nx, unsigned ny) {
    x = nx & 0xFF, y = ny & 0xFF;
}
/* What a write does first: past the last column, the next rows; below the window, scroll. */
static void wrap_scroll(void) {
    unsigned cx = x & 0xFF, cy = y & 0xFF;
    if (cx >= COLS) cy += cx / COLS, cx %= COLS;
    if (TOP + cy > BOTTOM) scroll(TOP, BOTTOM, TOP + cy - BOTTOM), cy = LAST_Y;
    x = cx, y = cy;
}
static inline void normalize(void) {
    if (x >= COLS || y > LAST_Y) wrap_scroll();
}
/* n cells at the cursor, running on into the next rows. */
static void put(unsigned n, unsigned short cell) {
    do {
        normalize();
        unsigned k = n < COLS - x ? n : COLS - x;
        fill(row(TOP + y) + x, cell, k);
        n -= k, x += k;
        if (x == COLS) x = 0, y++;
    } while (n);
}
/* Printable bytes from p, a row's stretch at a time; with keep, into the output as well.
 * Returns where the text ends. */
static inline const unsigned char* text_run(const unsigned char* p, const unsigned char* end,
                                            int keep) {
    const unsigned short a = (unsigned short)(attr << 8);
    while (p < end && *p >= 0x20) {
        normalize();
        unsigned short* cells = row(TOP + y) + x;
        unsigned room = end - p < COLS - x ? (unsigned)(end - p) : COLS - x, k = 0;
        if (keep) { /* o in a local: a store to out could change it as far as C knows */
            unsigned char* w = out + o;
            for (unsigned char c; k < room && (c = p[k]) >= 0x20; k++) cells[k] = c | a, w[k] = c;
            o += k;
        } else
            for (unsigned char c; k < room && (c = p[k]) >= 0x20; k++) cells[k] = c | a;
        x += k, p += k;
        if (x == COLS) x = 0, y++;
    }
    return p;
}
static void cls(void) {
    fill(&scr[TOP * COLS], blank(), (BOTTOM - TOP + 1) * COLS), first = 0, x = y = 0;
}
static void clreol(void) {
    unsigned r = right > COLS - 1 ? COLS - 1 : right, sx = x, sy = y;
    if (x >= r + 1) return;
    normalize(); /* x is on the row: only a cursor below the window moves, by a scroll */
    fill(row(TOP + y) + x, blank(), r + 1 - x);
    gotoxy(sx, sy);
}
static void clr_to_end(void) {
    unsigned sx = x, sy = y;
    clreol();
    while (y < LAST_Y) x = 0, y++, clreol();
    x = sx, y = sy;
}
static void limit_x(void) {
    if (x > right) x = right;
}
/* A character without a control action: a cell. */
static int plain(unsigned char c) {
    return c > 0x0D || c == 0x0B || (c && c < 0x07);
}
/* One character shown as the screen writer shows it. */
static void show(unsigned char c) {
    if (plain(c))
        put(1, (unsigned short)(c | attr << 8));
    else if (c == 0x09)
        put(attr ? 8 : 1, blank()); /* attribute 0 ends the cells */
    else {
        normalize();
        if (c == 0x0D) x = 0;
        if (c == 0x0A) y++;
        if (c == 0x08) x -= x > 0;
        if (c == 0x0C) cls();
        normalize();
    }
}

/* What the next byte is: text, in an ANSI sequence, or the next of an AVATAR code (^V and its
 * command, ^V ^A attribute, ^V ^H go to, ^V ^J scroll, ^V ^L clear, ^V ^Y pattern, ^Y repeat). */
enum { TEXT, SEQ, LEAD, ATTR, GOTO, SCROLL, CLEAR, PATLEN, PATBODY, PATCOUNT, REPCHAR, REPCOUNT };
static int st;

/* ANSI: ESC, "[", digits and ";", a final letter. */
static int tpos, npar;
static char text[50];
static unsigned char par[4], fg, bg, bold, blink, savex, savey;
static const unsigned char MAP[8] = {0, 4, 2, 6, 1, 5, 3, 7};
static void seq_clear(void) {
    tpos = npar = 0, memset(par, 0, sizeof par);
}
static int digit(char c) {
    return c >= '0' && c <= '9';
}
/* Up to four parameters of one or two digits (a third digit starts the next one); a ";" after
 * a one-digit fourth drops them all. */
static void parse(void) {
    int i = 0;
    text[tpos] = 0;
    for (int k = 0; k < 4; k++) {
        while (k && text[i] == ';') i++;
        if (!digit(text[i])) {
            if (k) return;
            continue;
        }
        npar = k, par[k] = (unsigned char)(text[i++] - '0');
        if (digit(text[i]))
            par[k] = (unsigned char)(par[k] * 10 + text[i++] - '0');
        else if (k == 3 && text[i] == ';')
            seq_clear();
    }
}
static void sgr(unsigned char p, int at) {
    if (p == 0) fg = 7, bg = 0, bold = blink = 0;
    if (p == 1) bold = 1;
    if (p == 2 && at < 2) bold = 0;
    if (p == 5) blink = 1;
    if (p >= 30 && p <= 37) fg = p - 30;
    if (p >= 40 && p <= 47) bg = p - 40;
}
/* The final byte; 1 when it is not one and is handed on. */
static int act(unsigned char c) {
    unsigned n = par[npar] ? par[npar] : 1;
    if (c == 'm') {
        for (int k = 0; k <= npar; k++) sgr(par[k], k);
        attr =
            (unsigned char)((MAP[bg & 7] * 16 + MAP[fg & 7] + (bold ? 8 : 0)) | (blink ? 0x80 : 0));
    }
    if (c == 'A') gotoxy(x, y > n ? y - n : 0);
    if (c == 'B') gotoxy(x, y + n > ROWS ? ROWS : y + n);
    if (c == 'C') x += n, limit_x(), gotoxy(x, y);
    if (c == 'D' && x) x = x > n ? x - n : 0, limit_x(), gotoxy(x, y);
    if (c == 'H' || c == 'f')
        y = par[0] ? par[0] - 1u : 0, x = par[1] ? par[1] - 1u : 0, limit_x(), gotoxy(x, y);
    if (c == 's') savex = (unsigned char)x, savey = (unsigned char)y;
    if (c == 'u') {
        if (savex <= COLS) x = savex;
        if (savey <= ROWS) y = savey;
        gotoxy(x, y);
    }
    if (c == 'J' && (par[0] == 0 || npar == 0)) clr_to_end();
    if (c == 'J' && par[0] == 2) cls();
    if (c == 'K') clreol();
    return !(c == 'm' || (c >= 'A' && c <= 'D') || c == 'H' || c == 'f' || c == 's' || c == 'u' ||
             c == 'n' || c == 'J' || c == 'K');
}

/* AVATAR: ^L, ^Y c n, and ^V with its commands. The operand slots outlive a code cut short
 * (by a pattern's end): the next code that shares them takes what is left. */
static unsigned char slot[3] = {0xFF, 0xFF, 0xFF}, area[5] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
static unsigned char playing, rep, pat[100];
static unsigned length, wpos;
static int code(unsigned char c) {
    return c == 0 || c == 0x0C || c == 0x16 || c == 0x19;
}
/* A code byte where text may stand. */
static void code_start(unsigned char c) {
    if (c == 0x16) st = LEAD;
    if (c == 0x19) st = REPCHAR;
    if (c == 0x0C) attr = 3, cls();
}
static void feed(const unsigned char* p, const unsigned char* end, int outer);
/* A pattern of nothing but printable text and whole repeats of printable characters draws
 * the same cells each time: those characters, spelt out into `to`. 0 for any other. */
static unsigned spell(unsigned char* to, const unsigned char* p, unsigned n) {
    unsigned len = 0;
    for (unsigned i = 0; i < n;)
        if (p[i] >= 0x20)
            to[len++] = p[i++];
        else if (p[i] == 0x19 && i + 2 < n && p[i + 1] >= 0x20)
            memset(to + len, p[i + 1], p[i + 2]), len += p[i + 2], i += 3;
        else
            return 0;
    return len;
}
static void play(unsigned count) {
    static unsigned char spelt[sizeof pat / 3 * 255 + 1]; /* 33 repeats of 255 and one more */
    unsigned stored = length < 100 ? length : 100, n = spell(spelt, pat, stored);
    playing = 1;
    for (; count && length; count--)
        if (n)
            text_run(spelt, spelt + n, 0);
        else
            st = TEXT, feed(pat, pat + stored, 0);
    playing = 0, length = wpos = 0;
}
static void command(unsigned char c) {
    st = c == 0x01 ? ATTR : c == 0x08 ? GOTO : c == 0x0A ? SCROLL : c == 0x0C ? CLEAR : TEXT;
    if (c == 0x02) attr |= 0x80;
    if (c == 0x03) gotoxy(x, y - (y > 0));
    if (c == 0x04) gotoxy(x, y + 1 > ROWS ? ROWS : y + 1);
    if (c == 0x05) gotoxy(x - (x > 0), y);
    if (c == 0x06) x++, limit_x(), gotoxy(x, y);
    if (c == 0x07) clreol();
    if (c == 0x19 && !playing) st = PATLEN, wpos = 0; /* a pattern plays no pattern */
}
/* n copies of c: characters without a control action go on as one run of cells. */
static void repeat(unsigned char c, unsigned n) {
    if (n && plain(c))
        put(n, (unsigned short)(c | attr << 8));
    else
        for (; n; n--) show(c);
}
/* The clear and the scroll of an area, their operands given. */
static void clear_area(void) {
    unsigned sx = x, sy = y;
    attr = slot[2], right = slot[0] > COLS - 1 ? COLS - 1 : slot[0];
    for (unsigned n = slot[1]; n; n--) {
        clreol();
        if ((y & 0xFF) > BOTTOM) break;
        y++;
    }
    right = COLS - 1, x = sx, y = sy;
    memset(slot, 0xFF, 3);
}
static void scroll_area(void) { /* rows of the window only */
    unsigned top = area[1] > TOP ? area[1] : TOP, bottom = area[3] < BOTTOM ? area[3] : BOTTOM;
    if (top <= bottom && area[0]) scroll(top, bottom, area[0]);
    memset(area, 0xFF, 5);
}
/* One byte of a code after its first. An operand of FFh leaves the slot still awaited. */
static void operand(unsigned char c) {
    unsigned i = 0;
    switch (st) {
        case LEAD:
            command(c);
            break;
        case ATTR:
            attr = c, st = TEXT;
            break;
        case REPCHAR:
            if (c == 0x16)
                st = LEAD;
            else if (c != 0x19)
                rep = c, st = REPCOUNT;
            break;
        case REPCOUNT:
            st = TEXT, repeat(rep, c);
            break;
        case CLEAR: /* attribute, lines, columns */
            if (slot[2] == 0xFF)
                slot[2] = c;
            else if (slot[1] == 0xFF)
                slot[1] = c;
            else if ((slot[0] = c) != 0xFF)
                clear_area(), st = TEXT;
            break;
        case GOTO: /* row, column, from 1 */
            if (slot[1] == 0xFF)
                slot[1] = c ? c - 1 : 0;
            else {
                x = c ? c - 1u : 0, limit_x(), gotoxy(x, slot[1]);
                slot[0] = slot[1] = 0xFF, st = TEXT;
            }
            break;
        case SCROLL: /* lines, top, left, bottom; the right edge's byte ends it */
            while (i < 4 && area[i] != 0xFF) i++;
            if (i < 4)
                area[i] = c;
            else
                scroll_area(), st = TEXT;
            break;
        case PATLEN:
            length = c, st = length ? PATBODY : PATCOUNT;
            break;
        case PATBODY:
            if (wpos < 100) pat[wpos] = c;
            if (++wpos == length) st = PATCOUNT;
            break;
        case PATCOUNT:
            play(c), st = TEXT;
            break;
    }
}
/* An ANSI sequence's bytes from p; returns where it ends, or end when it goes on. */
static const unsigned char* seq(const unsigned char* p, const unsigned char* end) {
    for (; p < end; p++) {
        unsigned char c = *p;
        if (digit((char)c) || c == ';') {
            if (tpos < 49) text[tpos++] = (char)c;
        } else if (c == 0x1B)
            seq_clear();
        else if (code(c)) {
            st = TEXT, code_start(c);
            return p + 1;
        } else if (c != '[') {
            st = TEXT, parse();
            if (act(c)) show(c), out[o++] = c;
            return p + 1;
        }
    }
    return p;
}
/* A control character outside any code: a code's first byte, ESC, or one shown and kept. */
static void control(unsigned char c, int outer) {
    if (code(c))
        code_start(c);
    else if (c == 0x1B && outer)
        st = SEQ, seq_clear();
    else {
        show(c);
        if (outer) out[o++] = c;
    }
}
/* Bytes through the state machine. outer: the input itself, with ANSI and the output; else
 * a pattern's replay, where ESC is a character like any other and nothing is written. */
static void feed(const unsigned char* p, const unsigned char* end, int outer) {
    while (p < end) {
        if (st == SEQ)
            p = seq(p, end);
        else if (st != TEXT)
            operand(*p++);
        else if (*p >= 0x20)
            p = text_run(p, end, outer);
        else
            control(*p++, outer);
    }
}

static int write_all(int fd, const unsigned char* p, size_t n) {
    for (ssize_t k; n; p += k, n -= (size_t)k)
        if ((k = write(fd, p, n)) <= 0) return -1;
    return 0;
}
int main(int argc, char** argv) {
    const char* shot = 0;
    if (argc == 5 && !strcmp(argv[1], "-s")) shot = argv[2], argv += 2, argc -= 2;
    if (argc != 3) {
        fprintf(stderr, "usage: minfilter [-s SCREEN] IN OUT\n");
        return 2;
    }
    int fi = open(argv[1], O_RDONLY), fo = open(argv[2], O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fi < 0 || fo < 0) {
        perror("minfilter");
        return 1;
    }
    fill(scr, 0x0720, ROWS * COLS);
    for (const char* t = "[ Top Line ][ Top Line ][ Top Line ][ "; *t; t++) show((unsigned char)*t);
    ssize_t n;
    while ((n = read(fi, in, sizeof in)) > 0) {
        feed(in, in + n, 1);
        if (write_all(fo, out, o)) return perror("minfilter"), 1;
        o = 0;
    }
    if (n < 0 || close(fo)) return perror("minfilter"), 1;
    if (shot) {
        unsigned char cells[ROWS * COLS * 2];
        for (int i = 0; i < ROWS * COLS; i++) {
            unsigned short cell = row(i / COLS)[i % COLS];
            cells[2 * i] = (unsigned char)cell, cells[2 * i + 1] = (unsigned char)(cell >> 8);
        }
        FILE* f = fopen(shot, "wb");
        if (!f || fwrite(cells, 1, sizeof cells, f) != sizeof cells || fclose(f))
            return perror(shot), 1;
    }
    return 0;
}
