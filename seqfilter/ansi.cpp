// ANSI stage: ESC, "[", digits and ";" and a small set of final letters, carried out on the
// view window. Everything else is handed on as text.
#include "seqfilter/ansi.h"

#include <array>
#include <bit>
#include <cstring>

#include "lib/str/num.h"
#include "lib/video/video.h"

ANSI_SEQ_REC ANSI_SEQ;
u8 ANSI_SAVEDX, ANSI_SAVEDY;
ANSI_ATTR_REC ANSI_ATTR;
u8& ANSI_FG = ANSI_ATTR.FG;
u8& ANSI_BG = ANSI_ATTR.BG;
u8& ANSI_BOLD = ANSI_ATTR.BOLD;
u8& ANSI_BLINK = ANSI_ATTR.BLINK;
u16 ANSI_CONTEXT1, ANSI_CONTEXT2;

namespace {

constexpr u8 ESC = 0x1B;
// The most bytes the usual shape of a sequence is read over without a bound.
constexpr u16 USUAL_READS = 16;

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// The parameters from t[0] on, digits and ";" up to the first other character: P1 to P4
// and the index of the last one present, which the caller has cleared. False when a fifth
// parameter after a one-digit fourth abandons the whole parse (the values are then left
// part set).
template <typename C>
[[gnu::always_inline]] inline bool parse_parameters(const C* t, u8& p1, u8& p2, u8& p3, u8& p4,
                                                    u16& count) {
    u16 i = 0;
    // P1: a leading ";" leaves it 0 and separates it from P2.
    if (t[i] == ';') {
        i++;
    } else if (is_digit(char(t[i]))) {
        p1 = u8(t[i++] - '0');
        if (is_digit(char(t[i]))) {
            p1 = u8(p1 * 10 + (t[i++] - '0'));
        } else if (t[i] == ';') {
            i++;
        }
    }
    // P2 to P4: semicolons before each are skipped; at most two digits each.
    u8* later[3] = {&p2, &p3, &p4};
    for (u16 k = 0; k < 3; k++) {
        while (t[i] == ';') i++;
        if (!is_digit(char(t[i]))) return true;
        count = u16(k + 1);
        u8& p = *later[k];
        p = u8(t[i++] - '0');
        if (is_digit(char(t[i]))) {
            p = u8(p * 10 + (t[i++] - '0'));
        } else if (t[i] == ';') {
            // A fifth parameter after a one-digit fourth abandons the whole parse.
            if (k == 2) return false;
            i++;
        }
    }
    return true;
}

// Inside an open sequence: takes the "[" and parameter characters from text[0] on, at most
// n of them. Digits and ";" are kept while the text has room and dropped past it. Returns
// how many it took.
u16 take_parameters(const u8* text, u16 n) {
    u16 i = 0;
    u16 pos = ANSI_SEQ.TEXTPOS;
    for (; i < n; i++) {
        const u8 c = text[i];
        if (u8(c - '0') <= 9 || c == ';') {
            if (pos < ANSI_TEXT_ROOM) ANSI_SEQ.TEXT[pos++] = char(c);
        } else if (c != '[') {
            break;
        }
    }
    ANSI_SEQ.TEXTPOS = pos;
    return i;
}

// The count of the four movements: the last parameter present, 1 when it is 0.
u16 move_count() {
    u8 p = ANSI_SEQ.P1;
    switch (ANSI_SEQ.C) {
        case 1:
            p = ANSI_SEQ.P2;
            break;
        case 2:
            p = ANSI_SEQ.P3;
            break;
        case 3:
            p = ANSI_SEQ.P4;
            break;
        default:
            break;
    }
    return p ? p : 1;
}

// The attribute parameters' state in one byte: the foreground in bits 0-2, the background
// in bits 3-5, bold in bit 6 and blink in bit 7. Each value keeps the bits under `keep` and
// sets those in `set`, so that a parameter is applied without a branch on its value.
constexpr u8 SGR_BOLD = 0x40, SGR_BLINK = 0x80;
struct SgrStep {
    u8 keep, set;
};
constexpr std::array<SgrStep, 256> SGR_STEPS = [] {
    std::array<SgrStep, 256> t{};
    for (auto& s : t) s = {0xFF, 0};  // 38, 39 and every other value: no effect
    t[0] = {0, 7};                    // white on black, neither bold nor blinking
    t[1] = {0xFF, SGR_BOLD};
    t[2] = {u8(~SGR_BOLD), 0};  // in the first two places only: see late()
    t[5] = {0xFF, SGR_BLINK};
    for (u8 c = 0; c < 8; c++) {
        t[30 + c] = {u8(~0x07), c};
        t[40 + c] = {u8(~0x38), u8(c << 3)};
    }
    return t;
}();
// The video attribute of each state.
constexpr std::array<u8, 256> SGR_ATTRS = [] {
    const auto& MAP = ANSI_COLOUR_MAP;
    std::array<u8, 256> t{};
    for (unsigned s = 0; s < 256; s++) {
        u8 a = u8(MAP[(s >> 3) & 7] * 16 + MAP[s & 7]);
        if (s & SGR_BOLD) a = u8(a + 8);
        if (s & SGR_BLINK) a |= 0x80;
        t[s] = a;
    }
    return t;
}();

// The parts of each state, as the word ANSI_ATTR holds them.
constexpr std::array<u32, 256> SGR_PARTS = [] {
    std::array<u32, 256> t{};
    for (u32 s = 0; s < 256; s++)
        t[s] = (s & 7) | ((s >> 3) & 7) << 8 | ((s >> 6) & 1) << 16 | (s >> 7) << 24;
    return t;
}();

[[gnu::always_inline]] inline u8 sgr_step(u8 state, u8 p) {
    const SgrStep s = SGR_STEPS[p];
    return u8((state & s.keep) | s.set);
}
// From the third place on a 2 has no effect.
[[gnu::always_inline]] inline u8 late(u8 p) {
    return p == 2 ? u8(38) : p;
}

// The parameters up to the last one present, `last`, in turn.
[[gnu::always_inline]] inline void set_attributes(u8 p1, u8 p2, u8 p3, u8 p4, u16 last) {
    static_assert(std::endian::native == std::endian::little);
    u32 w;
    std::memcpy(&w, &ANSI_ATTR, 4);
    u8 s = u8((w & 7) | ((w >> 5) & 0x38) | ((w >> 10) & SGR_BOLD) | ((w >> 17) & SGR_BLINK));
    s = sgr_step(s, p1);
    if (last >= 1) s = sgr_step(s, p2);
    if (last >= 2) s = sgr_step(s, late(p3));
    if (last >= 3) s = sgr_step(s, late(p4));
    w = SGR_PARTS[s];
    std::memcpy(&ANSI_ATTR, &w, 4);
    VIDEO.ATTR = SGR_ATTRS[s];
}

void cursor_report() {
    // ESC [ row ; column R: at most 2 + 6 + 1 + 6 + 1 characters and the zero byte.
    char reply[20];
    char num[8];
    u16 n = 0;
    reply[n++] = char(ESC);
    reply[n++] = '[';
    INT2STR(i16(VIDEO.YPOS + 1), num, 10);
    for (const char* p = num; *p && n < 9; p++) reply[n++] = *p;
    reply[n++] = ';';
    INT2STR(i16(VIDEO.XPOS + 1), num, 10);
    for (const char* p = num; *p && n < 17; p++) reply[n++] = *p;
    reply[n++] = 'R';
    reply[n] = 0;
    ANSI_REPLY(ANSI_CONTEXT1, ANSI_CONTEXT2, reply, n);
}

// Acts on a final byte other than "m"; returns what is handed on.
u8 act(u8 c) {
    switch (c) {
        case 'A': {
            u16 n = move_count();
            VIDEO.YPOS = VIDEO.YPOS > n ? u16(VIDEO.YPOS - n) : 0;
            WINGOTOXY(VIDEO.XPOS, VIDEO.YPOS);
            return 0;
        }
        case 'B': {
            u32 row = u32(VIDEO.YPOS) + move_count();
            VIDEO.YPOS = u16(row > VIDEO.ROWS ? VIDEO.ROWS : row);
            WINGOTOXY(VIDEO.XPOS, VIDEO.YPOS);
            return 0;
        }
        case 'C':
            VIDEO.XPOS = u16(VIDEO.XPOS + move_count());
            RANGECHECK_XPOS();
            WINGOTOXY(VIDEO.XPOS, VIDEO.YPOS);
            return 0;
        case 'D':
            if (VIDEO.XPOS != 0) {
                u16 n = move_count();
                VIDEO.XPOS = VIDEO.XPOS > n ? u16(VIDEO.XPOS - n) : 0;
                RANGECHECK_XPOS();
                WINGOTOXY(VIDEO.XPOS, VIDEO.YPOS);
            }
            return 0;
        case 'H':
        case 'f':
            VIDEO.YPOS = ANSI_SEQ.P1 ? u16(ANSI_SEQ.P1 - 1) : 0;
            VIDEO.XPOS = ANSI_SEQ.P2 ? u16(ANSI_SEQ.P2 - 1) : 0;
            RANGECHECK_XPOS();
            WINGOTOXY(VIDEO.XPOS, VIDEO.YPOS);
            return 0;
        case 's':
            ANSI_SAVEDX = u8(VIDEO.XPOS);
            ANSI_SAVEDY = u8(VIDEO.YPOS);
            return 0;
        case 'u':
            if (ANSI_SAVEDX <= VIDEO.COLS) VIDEO.XPOS = ANSI_SAVEDX;
            if (ANSI_SAVEDY <= VIDEO.ROWS) VIDEO.YPOS = ANSI_SAVEDY;
            WINGOTOXY(VIDEO.XPOS, VIDEO.YPOS);
            return 0;
        case 'n':
            if (ANSI_SEQ.TEXT[0] == '5' || ANSI_SEQ.TEXT[0] == '6') cursor_report();
            return 0;
        case 'J':
            if (ANSI_SEQ.P1 == 0 || ANSI_SEQ.C == 0) WINCLRTOENDOFSCRN();
            if (ANSI_SEQ.P1 == 2) WINCLS();
            return 0;
        case 'K':
            WINCLREOL();
            return 0;
        default:
            return c;
    }
}

// The final byte: the sequence is parsed, carried out and closed.
[[gnu::noinline]] u8 sequence_end(u8 c) {
    ANSI_PARSE();
    u8 r = 0;
    if (c == 'm') {
        set_attributes(ANSI_SEQ.P1, ANSI_SEQ.P2, ANSI_SEQ.P3, ANSI_SEQ.P4, ANSI_SEQ.C);
    } else {
        r = act(c);
    }
    ANSI_CLEAR();
    return r;
}

// Any other final of the usual shape at text[i]: its parameters, P1 in the low byte of
// `params`, set for act and cleared after. Out of line, so that the attribute's path saves
// nothing for the calls made here.
[[gnu::noinline]] u16 act_usual(u8 c, u32 params, u16 last, u16 i) {
    ANSI_SEQ.P1 = u8(params);
    ANSI_SEQ.P2 = u8(params >> 8);
    ANSI_SEQ.P3 = u8(params >> 16);
    ANSI_SEQ.P4 = u8(params >> 24);
    ANSI_SEQ.C = last;
    const u8 r = act(c);
    ANSI_SEQ.P1 = ANSI_SEQ.P2 = ANSI_SEQ.P3 = ANSI_SEQ.P4 = 0;
    ANSI_SEQ.C = 0;
    return r ? i : u16(i + 1);
}

// The usual shape of a whole sequence from text[0], an ESC at idle: at most four
// parameters of one or two digits, each but the first after a single ";", and a final that
// is none of a digit, ";", "[", ESC or a report. The parameters are then the numbers as
// they stand, read in the same pass that finds the final. What whole_sequence returns; 0
// for any other shape. Unbounded, it reads up to 14 bytes from text whatever n is, and
// tests n only at the final: a byte at n or past it is never one of the sequence, so what
// it returns is the same.
template <bool Bounded>
[[gnu::always_inline]] inline u16 usual_sequence(const u8* text, u16 n) {
    const auto within = [n](u16 i) { return !Bounded || i < n; };
    u16 i = within(1) && text[1] == '[' ? 2 : 1;
    u8 v[4] = {0, 0, 0, 0};
    u16 last = 0;
    if (within(i) && u8(text[i] - '0') <= 9) {
        for (;;) {
            u8 value = u8(text[i++] - '0');
            if (within(i) && u8(text[i] - '0') <= 9) value = u8(value * 10 + (text[i++] - '0'));
            v[last] = value;
            if (!within(u16(i + 1)) || text[i] != ';') break;
            if (last == 3 || u8(text[i + 1] - '0') > 9) return 0;
            i++;
            last++;
        }
    }
    if (i >= n) return 0;
    const u8 c = text[i];
    // The attribute, the most frequent final, first.
    if (c == 'm') {
        set_attributes(v[0], v[1], v[2], v[3], last);
        return u16(i + 1);
    }
    if (u8(c - '0') <= 9 || c == ';' || c == '[' || c == ESC || c == 'n') return 0;
    return act_usual(c, u32(v[0]) | u32(v[1]) << 8 | u32(v[2]) << 16 | u32(v[3]) << 24, last, i);
}

// A whole sequence from text[0], an ESC at idle, read in place: what the byte-by-byte path
// leaves, in one pass, with the parameters parsed from the input. 0 when it is not one
// taken here (cut off by n, an ESC or a later "[" inside, more parameter text than the
// sequence keeps, a cursor report): the general path takes it then.
u16 whole_sequence(const u8* text, u16 n) {
    const u16 from = n > 1 && text[1] == '[' ? 2 : 1;
    u16 i = from;
    while (i < n && (u8(text[i] - '0') <= 9 || text[i] == ';')) i++;
    if (i == n) return 0;
    const u8 c = text[i];
    if (c == ESC || c == '[' || c == 'n' || i - from > ANSI_TEXT_ROOM) return 0;
    // The state is clear at idle: only the parameters are set, and cleared again after.
    if (!parse_parameters(text + from, ANSI_SEQ.P1, ANSI_SEQ.P2, ANSI_SEQ.P3, ANSI_SEQ.P4,
                          ANSI_SEQ.C)) {
        ANSI_SEQ.P1 = ANSI_SEQ.P2 = ANSI_SEQ.P3 = ANSI_SEQ.P4 = 0;
        ANSI_SEQ.C = 0;
    }
    u8 r = 0;
    if (c == 'm') {
        set_attributes(ANSI_SEQ.P1, ANSI_SEQ.P2, ANSI_SEQ.P3, ANSI_SEQ.P4, ANSI_SEQ.C);
    } else {
        r = act(c);
    }
    ANSI_SEQ.P1 = ANSI_SEQ.P2 = ANSI_SEQ.P3 = ANSI_SEQ.P4 = 0;
    ANSI_SEQ.C = 0;
    return r ? i : u16(i + 1);
}

}  // namespace

void ANSI_CLEAR() {
    std::memset(&ANSI_SEQ, 0, sizeof ANSI_SEQ);
}

void ANSI_REPLY(u16, u16, const char*, u16) {}

void ANSI_PARSE() {
    ANSI_SEQ.C = 0;
    if (!parse_parameters(ANSI_SEQ.TEXT, ANSI_SEQ.P1, ANSI_SEQ.P2, ANSI_SEQ.P3, ANSI_SEQ.P4,
                          ANSI_SEQ.C))
        ANSI_CLEAR();
}

void ANSI_RESET() {
    ANSI_CLEAR();
    ANSI_SAVEDX = ANSI_SAVEDY = 0;
    ANSI_FG = ANSI_BG = 0;
    ANSI_BOLD = ANSI_BLINK = 0;
    ANSI_CONTEXT1 = ANSI_CONTEXT2 = 0;
}

bool ANSI_IDLE() {
    return !ANSI_SEQ.INSEQ;
}

u16 ANSI_FILTER_RUN(const u8* text, u16 n, u16 readable) {
    if (!n) return 0;
    if (!ANSI_SEQ.INSEQ) {
        if (text[0] != ESC) return text[0] == 0;
        if (readable >= USUAL_READS) {
            if (const u16 k = usual_sequence<false>(text, n)) return k;
        } else if (const u16 k = usual_sequence<true>(text, n)) {
            return k;
        }
        if (const u16 k = whole_sequence(text, n)) return k;
    }
    u16 i = 0;
    for (;;) {
        if (text[i] == ESC) {
            // Opens a sequence, or starts an open one afresh. Outside a sequence the state
            // is clear already: every sequence ends with ANSI_CLEAR.
            if (ANSI_SEQ.INSEQ) ANSI_CLEAR();
            ANSI_SEQ.INSEQ = ESC;
            i++;
        }
        i = u16(i + take_parameters(text + i, u16(n - i)));
        if (i == n) return i;
        if (text[i] != ESC) return sequence_end(text[i]) ? i : u16(i + 1);
    }
}

u8 ANSI_FILTER(u8 c) {
    return ANSI_FILTER_RUN(&c, 1, 1) ? 0 : c;
}
