// AVATAR stage: ^L, ^Y and the ^V commands, carried out on the view window. Every byte of a
// command, operands included, is consumed; repeats are drawn on the screen only.
#pragma once
#include "pc/types.h"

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

// One byte: the byte to hand on, or 0 when it was consumed (a zero byte always is).
// Repeats and patterns are drawn with WRTSTR of one character at a time.
u8 AVATAR_FILTER(u8 c);
// A run of bytes from text[0] on, at most n: takes the bytes of a code, up to and including
// the byte that ends it, and returns how many it took; 0 when text[0] is handed on. Repeats
// and patterns are drawn a row at a time, ending as the one-byte form leaves the screen; a
// stop request (STOP_REQUESTED) ends their drawing before its next row.
u16 AVATAR_FILTER_RUN(const u8* text, u16 n);
// How many bytes from text[0] on, at most n, the stage hands on unchanged as it stands: 0
// inside a code. Handing them on changes nothing.
u16 AVATAR_PASSES(const u8* text, u16 n);
// True outside any code.
bool AVATAR_IDLE();

void AVATAR_CLEAR();
void PATTERN_PLAY();
void PATTERN_CLEAR();
// Every global of the stage back to its value at load.
void AVATAR_RESET();
