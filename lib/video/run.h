// The one-character write of WRTSTR along a row, inline for its callers: the filter shows
// every byte of its input with it (vid::wrtstr). The rest of WRTSTR is out of line
// (write.cpp), and so is WRTSTR itself for every other caller (video.h).
#pragma once
#include <array>
#include <bit>
#include <cstddef>
#include <cstring>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "lib/video/video.h"
#include "pc/bios.h"
#include "pc/memory.h"

namespace vid {

using u64 = std::uint64_t;
// Cells are stored as host words: character in the low byte, attribute in the high.
static_assert(std::endian::native == std::endian::little);

// GET_VINFO: the BIOS data area into the record, then the segment to write to.
void refresh_full();

// The data-area bytes that GET_VINFO reads, with a few neighbours that change as seldom:
// 0048h-004Fh, 0060h-0067h and 0084h-0087h, as they were at the last refresh. While they
// are unchanged, and no virtual screen or DESQview buffer is in use, the record already
// holds what a refresh would compute. `c` has a bit above the 32 read when no key is held.
struct RefreshKey {
    u64 a = 0, b = 0, c = u64(1) << 32;
};
extern RefreshKey g_refresh_key;

// Where its three runs start: below MODE (to PAGE_START's high byte), at CURSOR_SHAPE (to
// CRT_PALETTE and a byte beyond) and at ROWS_MINUS1 (to CHAR_HEIGHT and a byte beyond).
constexpr u16 KEY_A_AT = pc::bios::bda::MODE - 1;
constexpr u16 KEY_B_AT = pc::bios::bda::CURSOR_SHAPE;
constexpr u16 KEY_C_AT = pc::bios::bda::ROWS_MINUS1;
static_assert(KEY_A_AT + 8 == pc::bios::bda::PAGE_START + 2);

inline RefreshKey refresh_key_now() {
    RefreshKey k;
    std::memcpy(&k.a, pc::mem_ptr(pc::BDA_SEG, KEY_A_AT), 8);
    std::memcpy(&k.b, pc::mem_ptr(pc::BDA_SEG, KEY_B_AT), 8);
    u32 c;
    std::memcpy(&c, pc::mem_ptr(pc::BDA_SEG, KEY_C_AT), 4);
    k.c = c;
    return k;
}

// The one-character writer's run: the row of the window that the last one-character
// write left the cursor on, worked out once, for the characters that follow on it while
// nothing else changes the screen, the window or the writer's switches. A full refresh
// ends it.
struct Run {
    u32 base = 0;          // RAM index of the row's cell for XPOS 0
    u16 end = 0;           // first XPOS the run does not take (on the window's rows, inside
                           // the run of memory; at most COLS)
    u16 wraps_at = 0;      // COLS: a write at XPOS COLS - 1 wraps the text cursor
    u16 y = 0;             // the YPOS it stands for
    u64 options = 0;       // VIDEO from OPTIONS to VIRTSEG: the writer's switches
    u32 window = 0;        // WINDOW from ACTIVE to BOTTOM
    u16 window_rest = 0;   // RIGHT and WINROW
    u8* cursor = nullptr;  // the hardware cursor's data-area word, or 0 when it stays
    // The hardware cursor after the character at XPOS x: row and column LEFT + x + 1 while
    // x is at most `unclamped`, else row and column RIGHT.
    u16 cursor_at_0 = 0, cursor_at_edge = 0;
    int unclamped = 0;
    const u8* attr = nullptr;  // the attribute shown for each ATTR
};
// Attributes as shown: unchanged, and in mode 7 (10h and above as 70h).
extern const std::array<u8, 256> ATTR_AS_IS;
extern const std::array<u8, 256> ATTR_MONO;
extern Run g_run;

inline u64 options_now() {
    static_assert(offsetof(VIDEO_REC, OPTIONS) + 8 == sizeof(VIDEO_REC));
    u64 v;
    std::memcpy(&v, reinterpret_cast<const u8*>(&VIDEO) + offsetof(VIDEO_REC, OPTIONS), 8);
    return v;
}
inline bool window_is(u32 front, u16 rest) {
    static_assert(sizeof(WINDOW_REC) == 6 && offsetof(WINDOW_REC, RIGHT) == 4);
    u32 f;
    u16 r;
    std::memcpy(&f, &WINDOW, 4);
    std::memcpy(&r, &WINDOW.RIGHT, 2);
    return f == front && r == rest;
}

// True when the data-area bytes are those of the last refresh.
inline bool data_area_unchanged() {
    const RefreshKey k = refresh_key_now();
    const u64 changed = (k.a ^ g_refresh_key.a) | (k.b ^ g_refresh_key.b) | (k.c ^ g_refresh_key.c);
    return changed == 0;
}

// Set by WRTSTRXY_SHADOW for the length of its call: each batch gets a shadow. While it
// is set there is no run (whoever sets it ends the run), so the run needs no test of it.
extern u8 SHADOW_SWITCH;

// Characters the string writers show as they are (no control action).
inline bool plain(u8 c) {
    return c > 0x0D || c == 0x0B || (c != 0 && c < 0x07);
}

// The characters the run takes from XPOS on, as things stand: 0 when it does not apply.
[[gnu::always_inline]] inline u16 run_room() {
    const Run& k = g_run;
    const u16 x = VIDEO.XPOS;
    if (x >= k.end || VIDEO.YPOS != k.y) return 0;
    if (options_now() != k.options || !window_is(k.window, k.window_rest)) return 0;
    if (DVFLAG == 'Y' || !data_area_unchanged()) return 0;
    return u16(k.end - x);
}

// When run_room() is 0: the run for the cursor's row, as a one-character write there would
// leave it, recorded when the cursor is on the window's rows with room for `want` cells
// (at least 1) along the row (the window row becomes the cursor's, as the write makes it).
// The characters it takes from XPOS on; 0 when it does not apply, and nothing is changed
// then.
u16 run_from_cursor(u16 want);

// The cursor after n one-character writes along the run's row from XPOS x (n at least 1):
// XPOS, LASTYPOS and the hardware cursor as the last of them leaves them; one that ends at
// XPOS COLS wraps the text cursor to the start of the next row, which the run does not
// take. The display is polled once for each write.
[[gnu::always_inline]] inline void run_moved(u16 x, u16 n) {
    const Run& k = g_run;
    const u16 last = u16(x + n - 1);
    u8 row = u8(k.y);
    if (u16(last + 1) == k.wraps_at) {
        VIDEO.XPOS = 0;
        row = u8(row + 1);
        VIDEO.YPOS = row;
        WINDOW.WINROW = row;
    } else {
        VIDEO.XPOS = u16(last + 1);
    }
    if (SAVELASTYPOS) LASTYPOS = row;
    if (k.cursor) {
        const u16 word = last <= k.unclamped ? u16(k.cursor_at_0 + last) : k.cursor_at_edge;
        std::memcpy(k.cursor, &word, 2);
        pc::bios::video_touched(n);
    }
}

// A flush at XPOS p of the run's row, p at most XPOS and below the run's end: LASTYPOS and
// the hardware cursor as after_write(p, y) leaves them (the text cursor and the window row
// are already there). The display is polled once.
[[gnu::always_inline]] inline void run_placed(u16 p) {
    const Run& k = g_run;
    if (SAVELASTYPOS) LASTYPOS = u8(k.y);
    if (k.cursor) {
        const u16 word = int(p) - 1 <= k.unclamped ? u16(k.cursor_at_0 + p - 1) : k.cursor_at_edge;
        std::memcpy(k.cursor, &word, 2);
        pc::bios::video_touched();
    }
}

// How many of the n characters from text on lie above `above`, up to the first that does
// not. `readable`: the bytes from text on that may be read, n or more (0: n); with sixteen
// of them past the last full step, the rest is tested in one step too.
inline u16 count_above(const u8* text, u16 n, u8 above, u16 readable = 0) {
    u16 i = 0;
#ifdef __SSE2__
    const __m128i flip = _mm_set1_epi8(char(0x80));
    const __m128i bound = _mm_set1_epi8(char(above ^ 0x80));
    for (;; i += 16) {
        if (i + 16 > n && (i >= n || i + 16 > readable)) break;
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
        const unsigned in =
            unsigned(_mm_movemask_epi8(_mm_cmpgt_epi8(_mm_xor_si128(v, flip), bound)));
        if (in != 0xFFFF || i + 16 >= n) {
            const u16 k = u16(i + std::countr_one(in));
            return k < n ? k : n;
        }
    }
#endif
    while (i < n && text[i] > above) ++i;
    return i;
}

// n cells from p on: the characters of text, each with attribute a.
inline void text_cells(u8* p, const u8* text, u8 a, u32 n) {
    u32 i = 0;
#ifdef __SSE2__
    const __m128i attr = _mm_set1_epi8(char(a));
    for (; i + 16 <= n; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 2 * i), _mm_unpacklo_epi8(v, attr));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 2 * i + 16), _mm_unpackhi_epi8(v, attr));
    }
#endif
    for (; i < n; ++i) {
        p[2 * i] = text[i];
        p[2 * i + 1] = a;
    }
}

// The one-character writes of the characters of text that lie above `above`, up to the
// first that does not or n of them, along the run's row, one after the other with nothing
// else in between: n is at most run_room(), text[0] lies above `above`, and every one of
// them is plain. Each is the steps of the cell writer for one cell, with the positions
// already worked out; the run's checks hold for all of them, since none of the writes
// changes what they test but one at XPOS COLS - 1, which wraps the text cursor and is the
// last the run takes. The cells, the text cursor, LASTYPOS and the hardware cursor end as
// that many single writes leave them, and the display is polled once for each. Returns
// how many were written. `readable`: the bytes from text on that may be read, n or more.
[[gnu::always_inline]] inline u16 write_run_text(const u8* text, u16 n, u8 above,
                                                 u16 readable = 0) {
    const Run& k = g_run;
    const u16 x = VIDEO.XPOS;
    const u8 a = k.attr[VIDEO.ATTR];
    u8* const cells = &pc::RAM[k.base + 2u * x];
    u16 i = 0;
#ifdef __SSE2__
    // Sixteen at a time while all sixteen are taken: compared signed, with the top bit
    // flipped, for an unsigned test.
    const __m128i flip = _mm_set1_epi8(char(0x80));
    const __m128i bound = _mm_set1_epi8(char(above ^ 0x80));
    const __m128i attr = _mm_set1_epi8(char(a));
    if (n < 16 && readable >= 16) {
        // A short stretch in one step, without a loop whose end the machine cannot foresee:
        // sixteen bytes read, sixteen cells rewritten, those past the characters taken as
        // they were. (Video memory has room for the sixteen: RAM runs on past 1 MiB.)
        static_assert(sizeof pc::RAM >= pc::MEM_SIZE + 32);
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text));
        const unsigned in =
            unsigned(_mm_movemask_epi8(_mm_cmpgt_epi8(_mm_xor_si128(v, flip), bound)));
        u16 m = u16(std::countr_one(in));
        if (m > n) m = n;
        const __m128i lanes = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
        const __m128i taken = _mm_cmplt_epi8(lanes, _mm_set1_epi8(char(m)));
        __m128i* const out = reinterpret_cast<__m128i*>(cells);
        const __m128i lo = _mm_unpacklo_epi8(taken, taken), hi = _mm_unpackhi_epi8(taken, taken);
        const __m128i old_lo = _mm_loadu_si128(out), old_hi = _mm_loadu_si128(out + 1);
        _mm_storeu_si128(out, _mm_or_si128(_mm_and_si128(lo, _mm_unpacklo_epi8(v, attr)),
                                           _mm_andnot_si128(lo, old_lo)));
        _mm_storeu_si128(out + 1, _mm_or_si128(_mm_and_si128(hi, _mm_unpackhi_epi8(v, attr)),
                                               _mm_andnot_si128(hi, old_hi)));
        run_moved(x, m);
        return m;
    }
    for (; i + 16 <= n; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
        if (_mm_movemask_epi8(_mm_cmpgt_epi8(_mm_xor_si128(v, flip), bound)) != 0xFFFF) break;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(cells + 2u * i), _mm_unpacklo_epi8(v, attr));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(cells + 2u * i + 16),
                         _mm_unpackhi_epi8(v, attr));
    }
#endif
    for (; i < n && text[i] > above; i++) {
        cells[2u * i] = text[i];
        cells[2u * i + 1] = a;
    }
    run_moved(x, i);
    return i;
}

// A character on the run's row. False when the run does not apply; nothing is changed
// then.
[[gnu::always_inline]] inline bool write_run(u8 c) {
    if (!run_room()) return false;
    write_run_text(&c, 1, 0);
    return true;
}

// WRTSTR without the run.
void write_str(const char* text);
// WRTSTR of the text {c, 0} for a CR or LF c.
void line_end(u8 c);
// line_end of a CR and then of an LF, with the text cursor at the start of the row below
// a window of whole screen rows (text wrapped there off its last row), done at once: the
// window scrolled by two rows in one move. False in any other case, or while a display, a
// row sink or the scroll-back store could see the screen between the two; nothing is
// changed then.
bool line_end_after_wrap();

// WRTSTR, with the run inline.
[[gnu::always_inline]] inline void wrtstr(const char* text) {
    const u8* t = reinterpret_cast<const u8*>(text);
#ifdef ULV_VRK
    if (WINDOWS_PROC != 1)
#endif
        if (t && plain(t[0]) && t[1] == 0 && write_run(t[0])) return;
    write_str(text);
}

}  // namespace vid
