// The sequence filter: the driver, the AVATAR stage and the ANSI stage, with their state.
// Each stage takes one byte and returns the byte to pass on, or 0 when it consumed it.
#pragma once
#include <cstdint>
#include <cstring>

#include "pc/types.h"

// ---- driver
constexpr u16 INBUF_SIZE = 16384;

extern u16 INHANDLE;
extern u16 OUTHANDLE;  // 0: no output file (view only), or none since a failed write
extern u8 INBUF[INBUF_SIZE];
extern u16 INCOUNT;
extern const char TOPLINE_TEXT[39];
extern const char BANNER_TEXT[];
extern const u16 BANNER_LEN;
extern const char PROMPT_TEXT[38];

void MAIN();
void FILTER_FILE();
void SHOW_BANNER();
void OPEN_VIEW_WINDOW();
void FILTER_CHUNK();
u8 FILTER_BYTE(u8 c);
void PUT_OUT_BYTE(u8 c);
u16 STOP_REQUESTED();
struct KEYPOLL {
    bool waiting;
    u16 code;
};
KEYPOLL POLL_KEY();

// ---- ANSI stage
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
extern u8 ANSI_FG, ANSI_BG;
extern u8 ANSI_BOLD, ANSI_BLINK;
extern const u8 ANSI_COLOUR_MAP[8];
extern u16 ANSI_CONTEXT1, ANSI_CONTEXT2;  // handed to ANSI_REPLY; never set here

u8 ANSI_SEQUENCE_BYTE(u8 c);  // a byte that opens a sequence or falls inside one
// Inside an open sequence: takes the "[" and parameter characters from text[0] on, at most
// n of them, as ANSI_SEQUENCE_BYTE takes them one by one (each consumed; digits and ";"
// kept while the text has room, dropped past it). Returns how many it took.
inline u16 ANSI_TAKE_PARAMETERS(const u8* text, u16 n) {
    u16 i = 0;
    u16 pos = ANSI_SEQ.TEXTPOS;
    for (; i < n; i++) {
        const u8 c = text[i];
        if (c == '[') continue;
        if ((c < '0' || c > '9') && c != ';') break;
        if (pos < ANSI_TEXT_ROOM) ANSI_SEQ.TEXT[pos++] = char(c);
    }
    ANSI_SEQ.TEXTPOS = pos;
    return i;
}
inline u8 ANSI_FILTER(u8 c) {
    if (c != 0x1B && !ANSI_SEQ.INSEQ) return c;
    return ANSI_SEQUENCE_BYTE(c);
}
void ANSI_PARSE();
void ANSI_CLEAR();
void ANSI_REPLY(u16 context1, u16 context2, const char* text, u16 length);

// ---- AVATAR stage
constexpr u8 AVT_EMPTY = 0xFF;  // an operand slot not yet filled
constexpr u16 PATTERN_ROOM = 100;

// Command state, cleared as a whole by AVATAR_CLEAR at the end of every command.
struct AVT_CMD_REC {
    u8 LEADIN;       // 16h after ^V
    u8 ATTRPENDING;  // 1 after ^V ^A
    u8 GOTOPENDING;  // 08h after ^V ^H
    u8 SCRLPENDING;  // 0Ah after ^V ^J
    u8 CLRPENDING;   // 0Ch after ^V ^L
    u8 PATTERNFLAG;  // 19h after ^V ^Y
    u8 REPEATCHAR;   // 19h right after ^Y, then the character to repeat
    u8 COUNTPENDING;
};
extern AVT_CMD_REC AVT_CMD;
extern char AVT_DISPLAY[2];

// Operand slots: ^V ^H (row in [1], column in [0]), ^V ^L (attribute [2], lines [1],
// columns [0]); ^V ^J lines, upper row, left column, lower row, right column.
extern u8 AVT_SLOT[3];
extern u8 AVT_SCROLL[5];

struct AVT_PATTERN_REC {
    u8 PLAYING;
    u8 COUNT;
    u16 LENGTH;
    u8 LENGTHRECEIVED;
    u8 COMPLETE;
    u16 WRITEPOS;  // pattern bytes received so far
    u8 BYTES[PATTERN_ROOM];
};
extern AVT_PATTERN_REC AVT_PATTERN;

u8 AVATAR_COMMAND_BYTE(u8 c);  // a byte that begins a code or falls inside one
// Not zero while the AVATAR stage is inside a command: the command state as one word.
inline std::uint64_t AVATAR_BUSY() {
    std::uint64_t busy;
    static_assert(sizeof(AVT_CMD) == sizeof busy);
    std::memcpy(&busy, &AVT_CMD, sizeof busy);
    return busy;
}
inline u8 AVATAR_FILTER(u8 c) {
    // Outside any command every byte but ^L, ^V and ^Y is passed on.
    constexpr std::uint32_t CODES = 1u << 0x0C | 1u << 0x16 | 1u << 0x19;
    if (!AVATAR_BUSY() && (c > 0x19 || !((CODES >> c) & 1))) return c;
    return AVATAR_COMMAND_BYTE(c);
}
void AVATAR_CLEAR();
// True while neither stage is inside a command or a sequence: a byte then passes both
// unchanged unless it is a control byte the AVATAR stage acts on or ESC.
inline bool AVATAR_ANSI_IDLE() {
    return (AVATAR_BUSY() | ANSI_SEQ.INSEQ) == 0;
}
void PATTERN_PLAY();
void PATTERN_CLEAR();
