// The filter driver: the input and output files, the view window, the prompt, and the
// chunk loop that takes every byte through the AVATAR stage, then the ANSI stage, onto the
// screen and into the output file.
#pragma once
#include "pc/types.h"
#include "seqfilter/ansi.h"
#include "seqfilter/avatar.h"
#include "seqfilter/stop.h"

constexpr u16 INBUF_SIZE = 16384;

extern u16 INHANDLE;
extern u16 OUTHANDLE;           // 0: no output file (view only), or none since a failed write
extern const char* OUTFAILURE;  // why the output failed, told at the end of the run; 0: it did not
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
struct KEYPOLL {
    bool waiting;
    u16 code;
};
KEYPOLL POLL_KEY();
// Every global of the filter, the driver's and the two stages', back to its value at load.
void SEQFILTER_RESET();
