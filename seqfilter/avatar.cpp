// AVATAR stage: ^L, ^Y and the ^V commands, carried out on the view window. Every byte of a
// command, operands included, is consumed; repeats are drawn on the screen only.
#include "seqfilter/avatar.h"

#include <bit>
#include <cstdint>
#include <cstring>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "lib/video/video.h"
#include "seqfilter/show.h"

AVT_CMD_REC AVT_CMD;
char AVT_DISPLAY[2];
u8 AVT_SLOT[3] = {AVT_EMPTY, AVT_EMPTY, AVT_EMPTY};
u8 AVT_SCROLL[5] = {AVT_EMPTY, AVT_EMPTY, AVT_EMPTY, AVT_EMPTY, AVT_EMPTY};
AVT_PATTERN_REC AVT_PATTERN;

namespace {

constexpr u8 CTRL_L = 0x0C;
constexpr u8 CTRL_V = 0x16;
constexpr u8 CTRL_Y = 0x19;

// The command state as one word: 0 outside any code.
std::uint64_t busy() {
    std::uint64_t word;
    static_assert(sizeof(AVT_CMD) == sizeof word);
    std::memcpy(&word, &AVT_CMD, sizeof word);
    return word;
}

// Outside any code the stage takes ^L, ^V, ^Y and the zero byte, and hands on every other.
bool is_code(u8 c) {
    constexpr std::uint32_t CODES = 1u | 1u << CTRL_L | 1u << CTRL_V | 1u << CTRL_Y;
    return c <= CTRL_Y && ((CODES >> c) & 1);
}

// How the characters of repeats and patterns reach the screen: WRTSTR of one at a time
// (the one-byte form), or a row at a time (the run form). Either ends the same.
struct CELLWISE {
    static void repeat(u8 n) {
        for (; n; n--) WRTSTR(AVT_DISPLAY);
    }
    static void text(const u8* bytes, u16 n) {
        for (u16 i = 0; i < n; i++) {
            AVT_DISPLAY[0] = char(bytes[i]);
            AVT_DISPLAY[1] = 0;
            WRTSTR(AVT_DISPLAY);
        }
    }
};
struct BY_ROWS {
    static void repeat(u8 n) { SHOW_COPIES(AVT_DISPLAY, n); }
    static void text(const u8* bytes, u16 n) {
        for (u16 i = 0; i < n;) i = u16(i + SHOW_TEXT(bytes + i, u16(n - i)));
    }
};

template <class DRAW>
void play();

// ^V ^H: row, then column, each counted from 1.
void goto_operand(u8 c) {
    u8 v = c ? u8(c - 1) : 0;
    if (AVT_SLOT[1] == AVT_EMPTY) {
        AVT_SLOT[1] = v;
        return;
    }
    AVT_SLOT[0] = v;
    AVT_CMD.GOTOPENDING = 0;
    VIDEO.XPOS = AVT_SLOT[0];
    RANGECHECK_XPOS();
    VIDEO.YPOS = AVT_SLOT[1];
    WINGOTOXY(VIDEO.XPOS, VIDEO.YPOS);
    AVT_SLOT[0] = AVT_SLOT[1] = AVT_EMPTY;
    AVATAR_CLEAR();
}

// ^V ^L: attribute, lines, columns; FFh leaves the operand awaited.
void clear_operand(u8 c) {
    if (AVT_SLOT[2] == AVT_EMPTY) {
        AVT_SLOT[2] = c;
        return;
    }
    if (AVT_SLOT[1] == AVT_EMPTY) {
        AVT_SLOT[1] = c;
        return;
    }
    AVT_SLOT[0] = c;
    if (c == AVT_EMPTY) return;
    AVT_CMD.CLRPENDING = 0;
    VIDEO.ATTR = AVT_SLOT[2];
    const u16 x = VIDEO.XPOS, y = VIDEO.YPOS;
    const u8 right = WINDOW.RIGHT;
    // The area ends at the given column, but never beyond the screen's last one.
    u8 cols = AVT_SLOT[0];
    if (VIDEO.COLS && cols > VIDEO.COLS - 1) cols = u8(VIDEO.COLS - 1);
    WINDOW.RIGHT = cols;
    for (u8 n = AVT_SLOT[1]; n; n--) {
        WINCLREOL();
        if (u8(VIDEO.YPOS) > WINDOW.BOTTOM) break;
        VIDEO.YPOS++;
    }
    WINDOW.RIGHT = right;
    VIDEO.YPOS = y;
    VIDEO.XPOS = x;
    AVT_SLOT[0] = AVT_SLOT[1] = AVT_SLOT[2] = AVT_EMPTY;
    AVATAR_CLEAR();
}

// ^V ^J: lines, upper row, left column, lower row (FFh leaves each awaited), right column.
void scroll_operand(u8 c) {
    for (u16 i = 0; i < 4; i++) {
        if (AVT_SCROLL[i] == AVT_EMPTY) {
            AVT_SCROLL[i] = c;
            return;
        }
    }
    AVT_SCROLL[4] = c;
    AVT_CMD.SCRLPENDING = 0;
    const WINDOW_REC kept = WINDOW;
    if (AVT_SCROLL[1] > WINDOW.TOP) WINDOW.TOP = AVT_SCROLL[1];
    if (AVT_SCROLL[2] > WINDOW.LEFT) WINDOW.LEFT = AVT_SCROLL[2];
    if (AVT_SCROLL[3] < WINDOW.BOTTOM) WINDOW.BOTTOM = AVT_SCROLL[3];
    if (AVT_SCROLL[4] < WINDOW.RIGHT) WINDOW.RIGHT = AVT_SCROLL[4];
    // An area whose rows cross over is empty. Scrolling the area more often than it has
    // rows leaves the same blank rows, so the count stops there.
    if (WINDOW.TOP <= WINDOW.BOTTOM) {
        u16 lines = AVT_SCROLL[0];
        const u16 height = u16(WINDOW.BOTTOM - WINDOW.TOP + 1);
        if (lines > height) lines = height;
        for (; lines; lines--) WINSCRLUP();
    }
    WINDOW.TOP = kept.TOP;
    WINDOW.LEFT = kept.LEFT;
    WINDOW.BOTTOM = kept.BOTTOM;
    WINDOW.RIGHT = kept.RIGHT;
    std::memset(AVT_SCROLL, AVT_EMPTY, sizeof AVT_SCROLL);
    AVATAR_CLEAR();
}

// ^V ^Y: length, the pattern bytes, then the count.
template <class DRAW>
void pattern_operand(u8 c) {
    AVT_PATTERN_REC& p = AVT_PATTERN;
    if (!p.LENGTHRECEIVED) {
        p.LENGTH = c;
        p.LENGTHRECEIVED = 1;
        // An empty pattern is complete at once: the next byte is its count.
        if (p.LENGTH == 0) p.COMPLETE = 1;
        return;
    }
    if (!p.COMPLETE) {
        // Every byte of a long pattern is taken; the ones past the room are dropped.
        if (p.WRITEPOS < PATTERN_ROOM) p.BYTES[p.WRITEPOS] = c;
        p.WRITEPOS++;
        if (p.WRITEPOS == p.LENGTH) p.COMPLETE = 1;
        return;
    }
    p.COUNT = c;
    play<DRAW>();
    AVATAR_CLEAR();
}

void command(u8 c) {
    switch (c) {
        case 0x01:
            AVT_CMD.ATTRPENDING = 1;
            return;
        case 0x02:
            VIDEO.ATTR |= 0x80;
            break;
        case 0x03:
            if (VIDEO.YPOS > 0) VIDEO.YPOS--;
            WINGOTOXY(VIDEO.XPOS, VIDEO.YPOS);
            break;
        case 0x04:
            VIDEO.YPOS = u16(VIDEO.YPOS + 1 > VIDEO.ROWS ? VIDEO.ROWS : VIDEO.YPOS + 1);
            WINGOTOXY(VIDEO.XPOS, VIDEO.YPOS);
            break;
        case 0x05:
            if (VIDEO.XPOS > 0) VIDEO.XPOS--;
            WINGOTOXY(VIDEO.XPOS, VIDEO.YPOS);
            break;
        case 0x06:
            VIDEO.XPOS++;
            RANGECHECK_XPOS();
            WINGOTOXY(VIDEO.XPOS, VIDEO.YPOS);
            break;
        case 0x07:
            WINCLREOL();
            break;
        case 0x08:
            AVT_CMD.GOTOPENDING = 0x08;
            return;
        case 0x0A:
            AVT_CMD.SCRLPENDING = 0x0A;
            return;
        case 0x0C:
            AVT_CMD.CLRPENDING = 0x0C;
            return;
        case 0x19:
            // While a pattern is drawn, a pattern command in it has no effect: the
            // pattern being drawn is left alone and the bytes after it are ordinary.
            if (AVT_PATTERN.PLAYING) break;
            AVT_CMD.PATTERNFLAG = 0x19;
            AVT_PATTERN.WRITEPOS = 0;
            return;
        default:
            break;
    }
    AVATAR_CLEAR();
}

}  // namespace

void AVATAR_CLEAR() {
    std::memset(&AVT_CMD, 0, sizeof AVT_CMD);
    AVT_DISPLAY[0] = AVT_DISPLAY[1] = 0;
}

void PATTERN_CLEAR() {
    std::memset(&AVT_PATTERN, 0, sizeof AVT_PATTERN);
}

namespace {

// A byte inside a code, or one that begins a code or is zero: each is consumed.
template <class DRAW>
void step(u8 c) {
    if (AVT_CMD.CLRPENDING) return clear_operand(c);
    if (AVT_CMD.GOTOPENDING) return goto_operand(c);
    if (AVT_CMD.SCRLPENDING) return scroll_operand(c);
    if (AVT_CMD.COUNTPENDING) {
        AVT_DISPLAY[0] = char(AVT_CMD.REPEATCHAR);
        AVT_DISPLAY[1] = 0;
        DRAW::repeat(c);
        return AVATAR_CLEAR();
    }
    if (AVT_CMD.PATTERNFLAG) return pattern_operand<DRAW>(c);
    if (AVT_CMD.LEADIN) {
        if (!AVT_CMD.ATTRPENDING) return command(c);
        VIDEO.ATTR = c;
        return AVATAR_CLEAR();
    }
    if (c == CTRL_V) {
        AVT_CMD.LEADIN = CTRL_V;
    } else if (c == CTRL_Y) {
        AVT_CMD.REPEATCHAR = CTRL_Y;
    } else if (AVT_CMD.REPEATCHAR == CTRL_Y) {
        AVT_CMD.REPEATCHAR = c;
        AVT_CMD.COUNTPENDING = 1;
    } else if (c == CTRL_L) {
        VIDEO.ATTR = 3;
        WINCLS();
        AVATAR_CLEAR();
    }
}

template <class DRAW>
u16 take(const u8* text, u16 n) {
    if (!n || (!busy() && !is_code(text[0]))) return 0;
    u16 i = 0;
    do step<DRAW>(text[i++]);
    while (i < n && busy());
    return i;
}

// The pattern's bytes pass through the stage again, and what it hands on is drawn; the
// command state starts empty at each repetition. A pattern command met while a pattern is
// drawn does not start a second drawing.
template <class DRAW>
void play() {
    AVT_PATTERN_REC& p = AVT_PATTERN;
    if (p.PLAYING) return;
    p.PLAYING = 1;
    const u16 stored = p.LENGTH < PATTERN_ROOM ? p.LENGTH : PATTERN_ROOM;
    while (p.COUNT != 0 && p.LENGTH != 0) {
        p.COUNT--;
        AVATAR_CLEAR();
        for (u16 i = 0; i < stored;) {
            const u16 taken = take<DRAW>(p.BYTES + i, u16(stored - i));
            if (taken) {
                i = u16(i + taken);
                continue;
            }
            const u16 passed = AVATAR_PASSES(p.BYTES + i, u16(stored - i));
            DRAW::text(p.BYTES + i, passed);
            i = u16(i + passed);
        }
    }
    p.PLAYING = 0;
    PATTERN_CLEAR();
}

}  // namespace

void AVATAR_RESET() {
    AVATAR_CLEAR();
    PATTERN_CLEAR();
    std::memset(AVT_SLOT, AVT_EMPTY, sizeof AVT_SLOT);
    std::memset(AVT_SCROLL, AVT_EMPTY, sizeof AVT_SCROLL);
}

bool AVATAR_IDLE() {
    return !busy();
}

u8 AVATAR_FILTER(u8 c) {
    return take<CELLWISE>(&c, 1) ? 0 : c;
}

u16 AVATAR_FILTER_RUN(const u8* text, u16 n) {
    return take<BY_ROWS>(text, n);
}

u16 AVATAR_PASSES(const u8* text, u16 n) {
    if (busy()) return 0;
    u16 i = 0;
#ifdef __SSE2__
    const __m128i zero = _mm_setzero_si128();
    const __m128i ff = _mm_set1_epi8(CTRL_L), vv = _mm_set1_epi8(CTRL_V),
                  yy = _mm_set1_epi8(CTRL_Y);
    for (; i + 16 <= n; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
        const __m128i codes =
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, zero), _mm_cmpeq_epi8(v, ff)),
                         _mm_or_si128(_mm_cmpeq_epi8(v, vv), _mm_cmpeq_epi8(v, yy)));
        if (const unsigned m = unsigned(_mm_movemask_epi8(codes)))
            return u16(i + std::countr_zero(m));
    }
#endif
    while (i < n && !is_code(text[i])) i++;
    return i;
}

void PATTERN_PLAY() {
    play<CELLWISE>();
}
