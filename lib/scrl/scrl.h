// SCRL: the scroll-back store (rows leaving the window kept in a DOS memory block),
// viewing it row by row, and swapping it to extended memory.
#pragma once
#include "pc/types.h"

constexpr int SCRL_LINEEND_ENTRIES = 410;

struct SCRL_REC {
    u16 SEG;
    u16 WRITEOFS;
    u16 TOPOFS;
    u16 BOTOFS;
    u16 BOTSEG;
    u16 SIZE;
    u16 LINES;
    u16 LIMIT;  // never set by the library; Up still stops at LINES when it is larger
    u16 BACK;
    u8 ENABLED;
    u8 _unused;
    u8 MADE;
    u16 LINEEND[SCRL_LINEEND_ENTRIES];
};
extern SCRL_REC SCRL;
extern u16 SCRLBLOCKBYTES;

void INITSCRLBAK();
u16 MAKSCRLBAKBUF(u16 kilobytes);
void CLOSESCRLBAKBUF();
void PUSHLINEONSCRLBAKBUF(u16 row);

// Viewing and swap.
extern u16 SCRLVIEWSEG;
extern u8 SCRLSWAPPED;
extern u32 SCRLXMSOFS;

void SCRLBAKBUF(u16 key);
void SWAPSCRLBAKTOXMS();
void SWAPXMSTOSCRLBAK();
