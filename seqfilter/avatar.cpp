// AVATAR stage: ^L, ^Y and the ^V commands, carried out on the view window. Every byte of a
// command, operands included, is consumed; repeats are drawn on the screen only.
#include "seqfilter/avatar.h"

#include <bit>
#include <cstdint>
#include <cstring>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "lib/video/run.h"
#include "seqfilter/show.h"
#include "seqfilter/stop.h"

AVT_CMD_REC AVT_CMD;
char AVT_DISPLAY[2];
u8 AVT_SLOT[3] = {AVT_EMPTY, AVT_EMPTY, AVT_EMPTY};
u8 AVT_SCROLL[5] = {AVT_EMPTY, AVT_EMPTY, AVT_EMPTY, AVT_EMPTY, AVT_EMPTY};
AVT_PATTERN_REC AVT_PATTERN;

namespace {

constexpr u8 CTRL_L = 0x0C;
constexpr u8 CTRL_V = 0x16;
constexpr u8 CTRL_Y = 0x19;

// Not zero inside a code: one load for the eight fields.
bool busy() {
    static_assert(sizeof(AVT_CMD_REC) == 8);
    std::uint64_t k;
    std::memcpy(&k, &AVT_CMD, sizeof k);
    return k != 0;
}

// Outside any code the stage takes ^L, ^V, ^Y and the zero byte, and hands on every other.
bool is_code(u8 c) {
    constexpr std::uint32_t CODES = 1u | 1u << CTRL_L | 1u << CTRL_V | 1u << CTRL_Y;
    return c <= CTRL_Y && ((CODES >> c) & 1);
}

// How the characters of repeats and patterns reach the screen, and what comes before the
// stage acts on the screen in any other way. The one-byte form shows each with WRTSTR at
// once. The run form gathers them, in order, and shows them a row at a time: before such
// an act, when its room is full, and at the end of the run; this ends the same.
struct CELLWISE {
    static void repeat(u8 n) {
        for (; n; n--) vid::wrtstr(AVT_DISPLAY);
    }
    static void text(const u8* bytes, u16 n) {
        for (u16 i = 0; i < n; i++) {
            AVT_DISPLAY[0] = char(bytes[i]);
            AVT_DISPLAY[1] = 0;
            vid::wrtstr(AVT_DISPLAY);
        }
    }
    static void act() {}
    static bool begin_repetition() { return true; }
    static bool draw_again(u8) { return false; }
};

constexpr u16 GATHER_ROOM = 512;
u8 GATHERED[GATHER_ROOM];  // characters to show, none of them zero
u16 GATHERED_COUNT;
// True while a pattern's repetition has only gathered characters, all of them still in the
// room from its start: every repetition after it then draws the same.
bool GATHERED_ONLY;

struct BY_ROWS {
    // A stop request ends the showing before the next row: the rest is dropped.
    static void show() {
        for (u16 i = 0; i < GATHERED_COUNT && !STOP_REQUESTED();)
            i = u16(i + SHOW_TEXT(GATHERED + i, u16(GATHERED_COUNT - i), u16(GATHER_ROOM - i)));
        GATHERED_COUNT = 0;
    }
    // n copies of c, or the n bytes from `bytes` on.
    static void gather(u8 c, const u8* bytes, u16 n) {
        while (n) {
            if (GATHERED_COUNT == GATHER_ROOM) {
                show();
                GATHERED_ONLY = false;
            }
            const u16 room = u16(GATHER_ROOM - GATHERED_COUNT);
            const u16 k = n < room ? n : room;
            if (bytes) {
                std::memcpy(GATHERED + GATHERED_COUNT, bytes, k);
                bytes += k;
            } else {
                std::memset(GATHERED + GATHERED_COUNT, c, k);
            }
            GATHERED_COUNT = u16(GATHERED_COUNT + k);
            n = u16(n - k);
        }
    }
    static void repeat(u8 n) {
        const u8 c = u8(AVT_DISPLAY[0]);
        if (c && AVT_PATTERN.PLAYING) {
            gather(c, nullptr, n);
        } else if (c) {
            // Outside a pattern nothing is gathered: the repeat is drawn at once.
            for (u16 left = n; left && !STOP_REQUESTED();)
                left = u16(left - vid::draw_repeat(c, left));
        } else {
            // A zero character shows nothing, but each write still places the cursor.
            act();
            for (; n; n--) vid::wrtstr(AVT_DISPLAY);
        }
    }
    static void text(const u8* bytes, u16 n) { gather(0, bytes, n); }
    static void act() {
        GATHERED_ONLY = false;
        if (GATHERED_COUNT) show();
    }
    // False when a stop request ends the pattern's drawing.
    static bool begin_repetition() {
        act();
        GATHERED_ONLY = true;
        return !STOP_REQUESTED();
    }
    // After a repetition of a pattern: when it only gathered characters, the `more`
    // repetitions still to come gather the same ones, and they are shown here. The room is
    // filled with as many copies as fit and shown as often as needed; showing leaves the
    // bytes where they are.
    static bool draw_again(u8 more) {
        if (!GATHERED_ONLY) return false;
        const u16 len = GATHERED_COUNT;
        if (!len) return true;
        const u16 fit = u16(GATHER_ROOM / len);
        const u16 copies = u16(more + 1 < fit ? more + 1 : fit);
        for (u16 j = 1; j < copies; j++) std::memcpy(GATHERED + j * len, GATHERED, len);
        for (u16 left = u16(more + 1); left && !STOP_REQUESTED();) {
            const u16 n = left < copies ? left : copies;
            GATHERED_COUNT = u16(n * len);
            show();
            left = u16(left - n);
        }
        return true;
    }
};

template <class DRAW>
void play();

// The operands of a command, and its command byte: each returns true while the command
// waits for more bytes, and ends it otherwise.

// ^V ^H: row, then column, each counted from 1.
bool goto_operand(u8 c) {
    u8 v = c ? u8(c - 1) : 0;
    if (AVT_SLOT[1] == AVT_EMPTY) {
        AVT_SLOT[1] = v;
        return true;
    }
    AVT_SLOT[0] = v;
    AVT_CMD.GOTOPENDING = 0;
    VIDEO.XPOS = AVT_SLOT[0];
    RANGECHECK_XPOS();
    VIDEO.YPOS = AVT_SLOT[1];
    WINGOTOXY(VIDEO.XPOS, VIDEO.YPOS);
    AVT_SLOT[0] = AVT_SLOT[1] = AVT_EMPTY;
    AVATAR_CLEAR();
    return false;
}

// ^V ^L: attribute, lines, columns; FFh leaves the operand awaited.
bool clear_operand(u8 c) {
    if (AVT_SLOT[2] == AVT_EMPTY) {
        AVT_SLOT[2] = c;
        return true;
    }
    if (AVT_SLOT[1] == AVT_EMPTY) {
        AVT_SLOT[1] = c;
        return true;
    }
    AVT_SLOT[0] = c;
    if (c == AVT_EMPTY) return true;
    AVT_CMD.CLRPENDING = 0;
    VIDEO.ATTR = AVT_SLOT[2];
    const u16 x = VIDEO.XPOS, y = VIDEO.YPOS;
    const u8 right = WINDOW.RIGHT;
    // The area ends at the given column, but never beyond the screen's last one.
    u8 cols = AVT_SLOT[0];
    if (VIDEO.COLS && cols > VIDEO.COLS - 1) cols = u8(VIDEO.COLS - 1);
    WINDOW.RIGHT = cols;
    vid::clearing(x, y, AVT_SLOT[1], cols);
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
    return false;
}

// ^V ^J: lines, upper row, left column, lower row (FFh leaves each awaited), right column.
bool scroll_operand(u8 c) {
    for (u16 i = 0; i < 4; i++) {
        if (AVT_SCROLL[i] == AVT_EMPTY) {
            AVT_SCROLL[i] = c;
            return true;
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
        vid::scroll_area_up(lines, kept);
    }
    WINDOW.TOP = kept.TOP;
    WINDOW.LEFT = kept.LEFT;
    WINDOW.BOTTOM = kept.BOTTOM;
    WINDOW.RIGHT = kept.RIGHT;
    std::memset(AVT_SCROLL, AVT_EMPTY, sizeof AVT_SCROLL);
    AVATAR_CLEAR();
    return false;
}

// ^V ^Y: length, the pattern bytes, then the count.
template <class DRAW>
bool pattern_operand(u8 c) {
    AVT_PATTERN_REC& p = AVT_PATTERN;
    if (!p.LENGTHRECEIVED) {
        p.LENGTH = c;
        p.LENGTHRECEIVED = 1;
        // An empty pattern is complete at once: the next byte is its count.
        if (p.LENGTH == 0) p.COMPLETE = 1;
        return true;
    }
    if (!p.COMPLETE) {
        // Every byte of a long pattern is taken; the ones past the room are dropped.
        if (p.WRITEPOS < PATTERN_ROOM) p.BYTES[p.WRITEPOS] = c;
        p.WRITEPOS++;
        if (p.WRITEPOS == p.LENGTH) p.COMPLETE = 1;
        return true;
    }
    p.COUNT = c;
    play<DRAW>();
    AVATAR_CLEAR();
    return false;
}

bool command(u8 c) {
    switch (c) {
        case 0x01:
            AVT_CMD.ATTRPENDING = 1;
            return true;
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
            return true;
        case 0x0A:
            AVT_CMD.SCRLPENDING = 0x0A;
            return true;
        case 0x0C:
            AVT_CMD.CLRPENDING = 0x0C;
            return true;
        case 0x19:
            // While a pattern is drawn, a pattern command in it has no effect: the
            // pattern being drawn is left alone and the bytes after it are ordinary.
            if (AVT_PATTERN.PLAYING) break;
            AVT_CMD.PATTERNFLAG = 0x19;
            AVT_PATTERN.WRITEPOS = 0;
            return true;
        default:
            break;
    }
    AVATAR_CLEAR();
    return false;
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

// ^L: the window cleared in attribute 3.
template <class DRAW>
void clear_window() {
    DRAW::act();
    VIDEO.ATTR = 3;
    WINCLS();
    AVATAR_CLEAR();
}

// ^Y c n: n copies of c.
template <class DRAW>
void repeat_char(u8 c, u8 n) {
    AVT_DISPLAY[0] = char(c);
    AVT_DISPLAY[1] = 0;
    DRAW::repeat(n);
    AVATAR_CLEAR();
}

// ^V ^A a: the characters gathered so far keep the attribute they were given; an attribute
// that is already the current one changes nothing.
template <class DRAW>
void set_attribute(u8 a) {
    if (VIDEO.ATTR != a) {
        DRAW::act();
        VIDEO.ATTR = a;
    }
    AVATAR_CLEAR();
}

// A byte inside a code, or one that begins a code or is zero: each is consumed. Returns
// true while the code goes on after it.
template <class DRAW>
bool step(u8 c) {
    AVT_CMD_REC& k = AVT_CMD;
    if (k.CLRPENDING || k.GOTOPENDING || k.SCRLPENDING) {
        DRAW::act();
        if (k.CLRPENDING) return clear_operand(c);
        if (k.GOTOPENDING) return goto_operand(c);
        return scroll_operand(c);
    }
    if (k.COUNTPENDING) {
        repeat_char<DRAW>(k.REPEATCHAR, c);
        return false;
    }
    if (k.PATTERNFLAG) return pattern_operand<DRAW>(c);
    if (k.LEADIN) {
        if (!k.ATTRPENDING) {
            // Commands 02h to 07h act at once; the others wait for operands or do nothing.
            if (c >= 0x02 && c <= 0x07) DRAW::act();
            return command(c);
        }
        set_attribute<DRAW>(c);
        return false;
    }
    if (c == CTRL_V) {
        k.LEADIN = CTRL_V;
        return true;
    }
    if (c == CTRL_Y) {
        k.REPEATCHAR = CTRL_Y;
        return true;
    }
    if (k.REPEATCHAR == CTRL_Y) {
        k.REPEATCHAR = c;
        k.COUNTPENDING = 1;
        return true;
    }
    if (c == CTRL_L) clear_window<DRAW>();
    return false;
}

template <class DRAW>
u16 take(const u8* text, u16 n) {
    if (!n || (!busy() && !is_code(text[0]))) return 0;
    u16 i = 0;
    bool inside = true;
    while (inside && i < n) inside = step<DRAW>(text[i++]);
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
        if (!DRAW::begin_repetition()) break;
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
        if (DRAW::draw_again(p.COUNT)) p.COUNT = 0;
    }
    p.PLAYING = 0;
    PATTERN_CLEAR();
}

}  // namespace

void AVATAR_RESET() {
    std::memset(GATHERED, 0, sizeof GATHERED);
    GATHERED_COUNT = 0;
    GATHERED_ONLY = false;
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

namespace {

// True when each of the n operand slots from `slots` on awaits its byte.
bool all_empty(const u8* slots, u16 n) {
    for (u16 i = 0; i < n; i++)
        if (slots[i] != AVT_EMPTY) return false;
    return true;
}

// True when none of the n bytes from `bytes` on is FFh, which leaves an operand awaited.
bool none_empty(const u8* bytes, u16 n) {
    for (u16 i = 0; i < n; i++)
        if (bytes[i] == AVT_EMPTY) return false;
    return true;
}

// The usual codes, whole in the text outside any code: carried out at once, as their bytes
// one after another through the stage would (nothing is gathered outside a pattern, so
// showing what was gathered before an act is nothing to do). How many bytes they took; 0
// for any other case, which the stage takes byte by byte.
u16 whole_code(const u8* text, u16 n) {
    if (!n || busy()) return 0;
    if (text[0] == CTRL_L) {
        clear_window<BY_ROWS>();
        return 1;
    }
    if (n < 2) return 0;
    const u8 op = text[1];
    if (text[0] == CTRL_Y) {
        // ^Y c n: a ^V or ^Y in place of c would begin a code again, and a zero one is
        // drawn the slow way.
        if (n < 3 || op == CTRL_V || op == CTRL_Y || op == 0) return 0;
        repeat_char<BY_ROWS>(op, text[2]);
        return 3;
    }
    if (text[0] != CTRL_V) return 0;
    switch (op) {
        case 0x01:
            if (n < 3) return 0;
            set_attribute<BY_ROWS>(text[2]);
            return 3;
        case 0x02:
        case 0x03:
        case 0x04:
        case 0x05:
        case 0x06:
        case 0x07:
            BY_ROWS::act();
            command(op);
            return 2;
        case 0x0A:
            // Operands of FFh but the last, or slots a pattern left filled, go byte by byte.
            if (n < 7 || !all_empty(AVT_SCROLL, 5) || !none_empty(text + 2, 4)) return 0;
            BY_ROWS::act();
            AVT_CMD.SCRLPENDING = 0x0A;
            for (u16 i = 2; i < 7; i++) scroll_operand(text[i]);
            return 7;
        case 0x0C:
            if (n < 5 || !all_empty(AVT_SLOT, 3) || !none_empty(text + 2, 3)) return 0;
            BY_ROWS::act();
            AVT_CMD.CLRPENDING = 0x0C;
            for (u16 i = 2; i < 5; i++) clear_operand(text[i]);
            return 5;
        case 0x08:
            // A row left in its slot by a pattern's unfinished ^V ^H is the row of this one.
            if (n < 4 || AVT_SLOT[1] != AVT_EMPTY) return 0;
            BY_ROWS::act();
            AVT_CMD.GOTOPENDING = 0x08;
            goto_operand(text[2]);
            goto_operand(text[3]);
            return 4;
        default:
            return 0;
    }
}

}  // namespace

u16 AVATAR_FILTER_RUN(const u8* text, u16 n) {
    u16 taken = whole_code(text, n);
    if (!taken) taken = take<BY_ROWS>(text, n);
    BY_ROWS::act();
    return taken;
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
