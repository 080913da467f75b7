/* The plain filter, as a yardstick for seqfilter: the same ANSI and AVATAR subset carried
 * out on an 80x25 screen of cells, the same surviving bytes written to the output, with
 * nothing else around it. The view window is every row but the top one; the cursor counts
 * from its top-left corner and may stand below it until the next write scrolls it back.
 *
 *   minfilter [-s SCREEN] IN OUT
 *
 * -s: the final screen into SCREEN, the raw cells (character, attribute) row by row. */
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

enum { COLS = 80, ROWS = 25, TOP = 1, BOTTOM = ROWS - 1, LAST_Y = BOTTOM - TOP };

static unsigned short scr[ROWS * COLS]; /* character | attribute << 8 */
static unsigned x, y;                   /* the cursor, in the window */
static unsigned char attr = 7;
static unsigned right = COLS - 1; /* the window's right edge; ^V ^L narrows it */

static unsigned short blank(void) {
    return (unsigned short)(' ' | attr << 8);
}
static void fill(unsigned at, unsigned short cell, unsigned n) {
    while (n--) scr[at++] = cell;
}
/* Rows top to bottom up k, blanks in at the bottom. */
static void scroll(unsigned top, unsigned bottom, unsigned k) {
    unsigned h = bottom - top + 1;
    if (k > h) k = h;
    memmove(&scr[top * COLS], &scr[(top + k) * COLS], (h - k) * COLS * sizeof scr[0]);
    fill((bottom + 1 - k) * COLS, blank(), k * COLS);
}
static void gotoxy(unsigned nx, unsigned ny) {
    x = nx & 0xFF, y = ny & 0xFF;
}
/* After a write ending before column nx of row ny: past the last column, the next row. */
static void moved(unsigned nx, unsigned ny) {
    nx &= 0xFF, ny &= 0xFF;
    if (nx >= COLS) nx = 0, ny = (ny + 1) & 0xFF;
    x = nx, y = ny;
}
/* n cells at the cursor, running on into the next rows; a cell below the window scrolls it
 * first. in_window: what runs on below the window is left out (a clear). */
static inline void put(unsigned n, unsigned short cell, int in_window) {
    if (n == 1 && x < COLS && y <= LAST_Y) { /* the usual cell: on the window, no scroll */
        scr[(TOP + y) * COLS + x] = cell;
        if (++x == COLS) x = 0, y++;
        return;
    }
    unsigned cx = x & 0xFF, cy = y & 0xFF, first = 1;
    for (;; first = 0) {
        if (in_window && !first && (cy > LAST_Y || cx >= COLS)) {
            moved(cx + n, cy);
            return;
        }
        if (cx >= COLS) cy += cx / COLS, cx %= COLS;
        if (TOP + cy > BOTTOM) scroll(TOP, BOTTOM, TOP + cy - BOTTOM), cy = LAST_Y;
        unsigned k = n < COLS - cx ? n : COLS - cx;
        fill((TOP + cy) * COLS + cx, cell, k);
        n -= k;
        moved(cx + k, cy);
        if (!n) return;
        cx = x, cy = y;
    }
}
static void cls(void) {
    fill(TOP * COLS, blank(), (BOTTOM - TOP + 1) * COLS), x = y = 0;
}
static void clreol(void) {
    unsigned r = right > COLS - 1 ? COLS - 1 : right, sx = x, sy = y;
    if (x >= r + 1) return;
    put(r + 1 - x, blank(), 1);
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
/* One character shown as the screen writer shows it. */
static void show(unsigned char c) {
    switch (c) {
        case 0x0D:
            put(0, 0, 0), x = 0, put(0, 0, 0);
            break;
        case 0x0A:
            put(0, 0, 0), y++, put(0, 0, 0);
            break;
        case 0x0C:
            put(0, 0, 0), cls();
            break;
        case 0x08:
            put(0, 0, 0), x -= x > 0, put(0, 0, 0);
            break;
        case 0x07:
        case 0:
            put(0, 0, 0);
            break;
        case 0x09:
            put(attr ? 8 : 1, blank(), 0);
            break; /* attribute 0 ends the cells */
        default:
            put(1, (unsigned short)(c | attr << 8), 0);
    }
}

/* ANSI: ESC, "[", digits and ";", a final letter. */
static int inseq, tpos, npar;
static char text[50];
static unsigned char par[4], fg, bg, bold, blink, savex, savey;
static const unsigned char MAP[8] = {0, 4, 2, 6, 1, 5, 3, 7};
static void seq_clear(void) {
    inseq = tpos = npar = 0, memset(text, 0, sizeof text), memset(par, 0, 4);
}
static int digit(char c) {
    return c >= '0' && c <= '9';
}
/* Up to four parameters of at most two digits; a fifth after a one-digit fourth drops all. */
static void parse(void) {
    int i = 0;
    if (text[i] == ';')
        i++;
    else if (digit(text[i])) {
        par[0] = (unsigned char)(text[i++] - '0');
        if (digit(text[i]))
            par[0] = (unsigned char)(par[0] * 10 + text[i++] - '0');
        else if (text[i] == ';')
            i++;
    }
    for (int k = 1; k < 4; k++) {
        while (text[i] == ';') i++;
        if (!digit(text[i])) return;
        npar = k, par[k] = (unsigned char)(text[i++] - '0');
        if (digit(text[i]))
            par[k] = (unsigned char)(par[k] * 10 + text[i++] - '0');
        else if (text[i] == ';') {
            if (k == 3) {
                seq_clear();
                return;
            }
            i++;
        }
    }
}
static void sgr(unsigned char p, int at) {
    if (p == 0)
        fg = 7, bg = 0, bold = blink = 0;
    else if (p == 1)
        bold = 1;
    else if (p == 2) {
        if (at < 2) bold = 0;
    } else if (p == 5)
        blink = 1;
    else if (p >= 30 && p <= 37)
        fg = p - 30;
    else if (p >= 40 && p <= 47)
        bg = p - 40;
}
/* The final byte; 1 when it is not one and is handed on. */
static int act(unsigned char c) {
    unsigned n = par[npar] ? par[npar] : 1;
    switch (c) {
        case 'm':
            for (int k = 0; k <= npar; k++) sgr(par[k], k);
            attr = (unsigned char)((MAP[bg & 7] * 16 + MAP[fg & 7] + (bold ? 8 : 0)) |
                                   (blink ? 0x80 : 0));
            return 0;
        case 'A':
            gotoxy(x, y > n ? y - n : 0);
            return 0;
        case 'B':
            gotoxy(x, y + n > ROWS ? ROWS : y + n);
            return 0;
        case 'C':
            x += n, limit_x(), gotoxy(x, y);
            return 0;
        case 'D':
            if (x) x = x > n ? x - n : 0, limit_x(), gotoxy(x, y);
            return 0;
        case 'H':
        case 'f':
            y = par[0] ? par[0] - 1u : 0, x = par[1] ? par[1] - 1u : 0, limit_x(), gotoxy(x, y);
            return 0;
        case 's':
            savex = (unsigned char)x, savey = (unsigned char)y;
            return 0;
        case 'u':
            if (savex <= COLS) x = savex;
            if (savey <= ROWS) y = savey;
            gotoxy(x, y);
            return 0;
        case 'n':
            return 0;
        case 'J':
            if (par[0] == 0 || npar == 0) clr_to_end();
            if (par[0] == 2) cls();
            return 0;
        case 'K':
            clreol();
            return 0;
        default:
            return c != 0;
    }
}
static int ansi(unsigned char c) {
    if (c == 0x1B) {
        seq_clear(), inseq = 1;
        return 0;
    }
    if (!inseq) return c != 0;
    if (c == '[') return 0;
    if (digit((char)c) || c == ';') {
        if (tpos < 49) text[tpos++] = (char)c;
        return 0;
    }
    parse();
    int r = act(c);
    seq_clear();
    return r;
}

/* AVATAR: ^L, ^Y c n, and ^V with its commands. The command state is cleared as a whole at
 * the end of every code; the operand slots are not. */
static unsigned char cmd[8];
#define leadin cmd[0]
#define attrwait cmd[1]
#define gotowait cmd[2]
#define scrollwait cmd[3]
#define clearwait cmd[4]
#define patwait cmd[5]
#define rep cmd[6] /* 19h after ^Y, then the character to repeat */
#define countwait cmd[7]
static unsigned char slot[3] = {0xFF, 0xFF, 0xFF}, area[5] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
static unsigned char playing, count, lengot, complete, pat[100];
static unsigned length, wpos;
static void cmd_clear(void) {
    memset(cmd, 0, sizeof cmd);
}
static int busy(void) {
    uint64_t any;
    memcpy(&any, cmd, sizeof any);
    return any != 0;
}
static int code(unsigned char c) {
    return c == 0 || c == 0x0C || c == 0x16 || c == 0x19;
}
static int step(unsigned char c);
static void play(void) {
    if (playing) return;
    playing = 1;
    unsigned stored = length < 100 ? length : 100;
    while (count && length) {
        count--, cmd_clear();
        for (unsigned i = 0; i < stored; i++)
            if (busy() || code(pat[i]))
                step(pat[i]);
            else
                show(pat[i]);
    }
    playing = count = lengot = complete = 0, length = wpos = 0, memset(pat, 0, sizeof pat);
}
/* Each returns 1 while the code goes on after c. */
static int command(unsigned char c) {
    switch (c) {
        case 0x01:
            attrwait = 1;
            return 1;
        case 0x02:
            attr |= 0x80;
            break;
        case 0x03:
            gotoxy(x, y - (y > 0));
            break;
        case 0x04:
            gotoxy(x, y + 1 > ROWS ? ROWS : y + 1);
            break;
        case 0x05:
            gotoxy(x - (x > 0), y);
            break;
        case 0x06:
            x++, limit_x(), gotoxy(x, y);
            break;
        case 0x07:
            clreol();
            break;
        case 0x08:
            gotowait = 1;
            return 1;
        case 0x0A:
            scrollwait = 1;
            return 1;
        case 0x0C:
            clearwait = 1;
            return 1;
        case 0x19:
            if (playing) break;
            patwait = 1, wpos = 0;
            return 1;
    }
    cmd_clear();
    return 0;
}
static int step(unsigned char c) {
    if (clearwait) { /* attribute, lines, columns; FFh leaves each awaited */
        if (slot[2] == 0xFF) return slot[2] = c, 1;
        if (slot[1] == 0xFF) return slot[1] = c, 1;
        if ((slot[0] = c) == 0xFF) return 1;
        unsigned sx = x, sy = y;
        attr = slot[2], right = slot[0] > COLS - 1 ? COLS - 1 : slot[0];
        for (unsigned n = slot[1]; n; n--) {
            clreol();
            if ((y & 0xFF) > BOTTOM) break;
            y++;
        }
        right = COLS - 1, x = sx, y = sy;
        memset(slot, 0xFF, 3), cmd_clear();
        return 0;
    }
    if (gotowait) { /* row, column, from 1 */
        unsigned char v = c ? c - 1 : 0;
        if (slot[1] == 0xFF) return slot[1] = v, 1;
        x = slot[0] = v, limit_x(), gotoxy(x, slot[1]);
        slot[0] = slot[1] = 0xFF, cmd_clear();
        return 0;
    }
    if (scrollwait) { /* lines, top, left, bottom, right: rows of the window only */
        for (int i = 0; i < 4; i++)
            if (area[i] == 0xFF) return area[i] = c, 1;
        unsigned top = area[1] > TOP ? area[1] : TOP, bottom = area[3] < BOTTOM ? area[3] : BOTTOM;
        if (top <= bottom && area[0]) scroll(top, bottom, area[0]);
        memset(area, 0xFF, 5), cmd_clear();
        return 0;
    }
    if (countwait) {
        /* Characters without a control action go on as one run of cells. */
        if (c && (rep > 0x0D || rep == 0x0B || (rep && rep < 0x07)))
            put(c, (unsigned short)(rep | attr << 8), 0);
        else
            for (unsigned n = c; n; n--) show(rep);
        cmd_clear();
        return 0;
    }
    if (patwait) { /* length, the bytes, the count */
        if (!lengot) return length = c, lengot = 1, complete = length == 0, 1;
        if (!complete) {
            if (wpos < 100) pat[wpos] = c;
            complete = ++wpos == length;
            return 1;
        }
        count = c, play(), cmd_clear();
        return 0;
    }
    if (leadin) {
        if (!attrwait) return command(c);
        attr = c, cmd_clear();
        return 0;
    }
    if (c == 0x16) return leadin = 1, 1;
    if (c == 0x19) return rep = 0x19, 1;
    if (rep == 0x19) return rep = c, countwait = 1, 1;
    if (c == 0x0C) attr = 3, cls(), cmd_clear();
    return 0;
}

static unsigned char in[1 << 20], out[1 << 20];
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
    fill(0, 0x0720, ROWS * COLS);
    for (const char* t = "[ Top Line ][ Top Line ][ Top Line ][ "; *t; t++) show((unsigned char)*t);
    ssize_t n;
    size_t o = 0;
    while ((n = read(fi, in, sizeof in)) > 0) {
        for (ssize_t i = 0; i < n; i++) {
            unsigned char c = in[i];
            /* Outside any code and sequence, a printable byte is text for both stages. */
            if (c >= 0x20 && !inseq && !busy())
                put(1, (unsigned short)(c | attr << 8), 0), out[o++] = c;
            else if (busy() || code(c))
                step(c), ansi(0);
            else if (ansi(c))
                show(c), out[o++] = c;
            if (o == sizeof out) {
                if (write_all(fo, out, o)) return perror("minfilter"), 1;
                o = 0;
            }
        }
    }
    if (n < 0 || write_all(fo, out, o) || close(fo)) return perror("minfilter"), 1;
    if (shot) {
        unsigned char cells[ROWS * COLS * 2];
        for (int i = 0; i < ROWS * COLS; i++)
            cells[2 * i] = (unsigned char)scr[i], cells[2 * i + 1] = (unsigned char)(scr[i] >> 8);
        FILE* f = fopen(shot, "wb");
        if (!f || fwrite(cells, 1, sizeof cells, f) != sizeof cells || fclose(f))
            return perror(shot), 1;
    }
    return 0;
}
