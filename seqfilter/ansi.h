// ANSI stage: ESC, "[", digits and ";" and a small set of final letters, carried out on the
// view window. Everything else is handed on as text.
#pragma once
#include <bit>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "pc/types.h"

constexpr u16 ANSI_TEXT_ROOM = 49;

// Sequence state, cleared as a whole by ANSI_CLEAR when a sequence ends.
struct ANSI_SEQ_REC {
    u8 INSEQ;  // 1Bh while a sequence is open
    char TEXT[ANSI_TEXT_ROOM + 1];
    u16 TEXTPOS;
    u8 P1, P2, P3, P4;
    u16 C;  // index of the last parameter present
};
extern ANSI_SEQ_REC ANSI_SEQ;

// State that lives on from sequence to sequence.
extern u8 ANSI_SAVEDX, ANSI_SAVEDY;
// The attribute's parts side by side, read and written as one word: FG and BG 0 to 7, BOLD
// and BLINK 0 or 1.
struct ANSI_ATTR_REC {
    u8 FG, BG, BOLD, BLINK;
};
extern ANSI_ATTR_REC ANSI_ATTR;
extern u8& ANSI_FG;
extern u8& ANSI_BG;
extern u8& ANSI_BOLD;
extern u8& ANSI_BLINK;
inline constexpr u8 ANSI_COLOUR_MAP[8] = {0, 4, 2, 6, 1, 5, 3, 7};
extern u16 ANSI_CONTEXT1, ANSI_CONTEXT2;  // handed to ANSI_REPLY; never set here

// One byte: the byte to hand on, or 0 when it was consumed (a zero byte always is).
u8 ANSI_FILTER(u8 c);
// A run of bytes from text[0] on, at most n: takes the bytes of a sequence, up to and
// including the byte that ends it, and returns how many it took. The byte after them, when
// there is one, is handed on, and the stage is then outside any sequence: 0 when text[0] is
// text, or ends the open sequence as a final that is handed on. A zero byte is taken.
// `readable`: the bytes from text on that may be read, n or more (0: n).
u16 ANSI_FILTER_RUN(const u8* text, u16 n, u16 readable = 0);
// How many bytes from text[0] on, at most n, the stage hands on unchanged as it stands: 0
// inside a sequence. Handing them on changes nothing.
// Inline: the driver asks after each sequence.
inline u16 ANSI_PASSES(const u8* text, u16 n) {
    if (ANSI_SEQ.INSEQ) return 0;
    u16 i = 0;
#ifdef __SSE2__
    const __m128i zero = _mm_setzero_si128(), esc = _mm_set1_epi8(0x1B);
    for (; i + 16 <= n; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
        const __m128i stops = _mm_or_si128(_mm_cmpeq_epi8(v, zero), _mm_cmpeq_epi8(v, esc));
        if (const unsigned m = unsigned(_mm_movemask_epi8(stops)))
            return u16(i + std::countr_zero(m));
    }
#endif
    while (i < n && text[i] != 0x1B && text[i] != 0) i++;
    return i;
}
// True outside any sequence.
bool ANSI_IDLE();

void ANSI_PARSE();
void ANSI_CLEAR();
void ANSI_REPLY(u16 context1, u16 context2, const char* text, u16 length);
// Every global of the stage back to its value at load.
void ANSI_RESET();
