// VID, VGA, BIOS, WIN: the video record, screen writing, windows, the screen stack and the
// screen effects. Every screen operation refreshes the record from the BIOS data area
// first; cells go straight into video memory at VSEG:PAGEOFS.
#pragma once
#include "pc/types.h"

// ---- video record
struct VIDEO_REC {
    u16 _unused0;
    u16 XPOS;  // text cursor column (window-relative while a window is active)
    u16 YPOS;  // text cursor row
    u8 ATTR;
    u8 MODE;
    u8 COLS;
    u16 REGENSIZE;
    u16 PAGEOFS;
    u8 ROWS;
    u8 PAGE;
    u16 CRTPORT;
    u16 CRTMODE;
    u16 VSEG;
    u16 OPTIONS;  // bit 0 FF clears, bit 1 LF moves down, bit 2 CR to start, bit 3 cursor
    u8 NOSCROLL;
    u8 SNOWCHECK;
    u8 _unused1;
    u8 VIRTUAL;
    u16 VIRTSEG;
};
extern VIDEO_REC VIDEO;

extern u8 BLINKBIT;
extern u8 LASTYPOS;
extern u8 SAVELASTYPOS;
extern u8 DVFLAG;
extern u16 DVOFS, DVSEG;
extern u8 SAVEDROWS, SAVEDMODE;

void GET_VINFO();
void INITVID();
void SAVEVIDEO();
void RESTOREVIDEO();
void SETVROWS(u16 rows);
void VGA_BORDER(u16 colour);
void VGA_25_LINES();
void VGA_28_LINES();
void VGA_43_LINES();
void VGA_50_LINES();
void BGOTOXY();
void BGETXY();
void BHIDECURSOR();

// ---- screen writing
constexpr int MEMBUF_CELLS = 140;
// 140 cells, 7 more for a TAB after the 139th, and the terminating zero cell.
extern u8 MEMBUF[(MEMBUF_CELLS + 8) * 2];
#ifdef ULV_VRK
extern u8 WINDOWS_PROC;
#endif

void W2VRAM(u16 x, u16 y, const u8* cells);
// The one-character write inline, for callers that show every byte with it:
// vid::wrtstr in lib/video/run.h.
void WRTSTR(const char* text);
void FWRTSTR(u16 segment, u16 offset, u16 count);
void WRTSTRXY(const char* text, u16 x, u16 y);
void FWRTSTRXY(u16 segment, u16 offset, u16 count, u16 x, u16 y);
void WRTSTRXY_SHADOW(const char* text, u16 x, u16 y);
// The clears (with WINCLS) are each one fill of video memory in the usual case: the
// cursor on the window's rows, and for WINCLRTOENDOFSCRN a window of whole screen rows.
void WINCLREOL();
void WINCLRTOENDOFSCRN();

// Many cells at the text cursor in one call, for repeats and patterns. Each is exactly a
// run of WRTSTR calls of one-character texts: the same cells, text cursor, hardware
// cursor, LASTYPOS, window scrolling and rows handed to the scroll-back store; the cost is
// that of one batch. A call stops once the text cursor has wrapped to the next row, so it
// draws at most COLS cells, and returns how many characters it took: at least 1 when n is
// nonzero. Draw all n with `while (n) n -= vid::draw_repeat(c, n);`, testing stop flags
// between the calls where a stop has to come within a row.
namespace vid {
// n times WRTSTR of the text {c, 0}. A character with a control action (CR, LF, FF, BS,
// BEL, TAB) or 0 is one such WRTSTR per call.
u16 draw_repeat(u8 c, u16 n);
// WRTSTR of the text {text[i], 0} for i from 0 to n - 1, in order. A character with a
// control action is one such WRTSTR per call: a call takes the characters up to the first
// of them, or that one alone.
u16 draw_text(const u8* text, u16 n);
// The characters above 0Dh from text[0] on, up to the first that is not or n of them, at
// most DRAW_ROWS_MAX, as WRTSTR of each on its own in turn leaves the screen: across as
// many rows as they run, the window scrolled as often as they need at once, and only the
// cells still on the window at the end written. For an active window whose left edge is
// column 0, without the scroll-back store: returns 0 in any other case (or when text[0] is
// not such a character), and nothing is changed then. Else how many it took. `readable`:
// the bytes from text on that may be read, n or more (0: n).
constexpr u16 DRAW_ROWS_MAX = 512;
u16 draw_rows(const u8* text, u16 n, u16 readable = 0);
}  // namespace vid

// ---- what the scroll-back store sees of the screen
namespace vid {
// The store's hold on the window: it takes rows while both its switch and its block
// segment are nonzero; a screen row that leaves the window (or is cleared) into it; its
// record reset (WININIT). The store sets it when it is linked in; until then no row is
// kept.
struct ScrollBack {
    const u8* enabled;
    const u16* segment;
    void (*push)(u16 row);
    void (*reset)();
};
void set_scroll_back(const ScrollBack* store);
// GET_VINFO when the data area changed since the last one: the record is current.
void refresh_record();
// Screen row `row` of the page: COLS cells, character then attribute (blank cells for a
// row below the page).
void read_row(u16 row, u8* cells);
}  // namespace vid

// ---- screen stack
struct SCRNENTRY {
    u8 column, row, attribute;
    u16 segment;
    u16 bytes;
};
struct SCRNSTACK_REC {
    SCRNENTRY entries[31];
    u16 count;
    u8 overflow;
    u16 LASTPUSHSEG;
};
extern SCRNSTACK_REC SCRNSTACK;
extern u16& LASTPUSHSEG;

pc::Far PUSHSCRN();
void POPSCRN();

// ---- windows
struct WINDOW_REC {
    u8 ACTIVE, TOP, LEFT, BOTTOM, RIGHT, WINROW;
};
extern WINDOW_REC WINDOW;

void WININIT();
void WINDOW_(u16 active, u16 top, u16 left, u16 bottom, u16 right);
void WINDOWON();
void WINDOWOFF();
void WINDOWCLOSE();
void WINGOTOXY(u16 x, u16 y);
void WINHOME();
void RANGECHECK_XPOS();
void WINCLS();
void WINFLS(u16 ch, u16 attr);
void WINSCRLUP();
void WINSCRLDN();
namespace vid {
// WINSCRLUP `lines` times on the window narrowed to an area of the window `whole` (WINDOW's
// rows now, inside those of `whole`). Rows that leave an area which starts on the top row of
// `whole` leave the screen as a full-height scroll's do: the row sink gets them as rows of
// `whole`.
void scroll_area_up(u16 lines, const WINDOW_REC& whole);
// Before a clear of `rows` rows from window position (x, y), each up to screen column
// `right`: when it blanks the whole window from its first cell (in a window whose left edge
// is column 0), the window's rows go to the row sink, then the end of the page.
void clearing(u16 x, u16 y, u32 rows, u32 right);
}  // namespace vid

// ---- effects
extern char TAGLIN[141];

void REVATTR();
u16 COLORTOMONO(u16 attr);
void VIDCURTAIN(u16 ch, u16 attr);
void SHADOWBOTTOM(u16 x, u16 y, const u8* cells);
u16 GETWORDFROMSCREEN(u16 x, u16 y, const char* text);
void READLINE(u16 row, u16 wholeline);
