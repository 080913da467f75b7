// SCRL: the scroll-back store. Screen rows leaving the window are kept whole (characters
// and attributes) in one DOS memory block; when it is full the oldest row gives way.
//
// Block layout: SIZE bytes of rows, then two rows' worth of reserve; the first reserve row
// starts as a row of dashes and takes the overflow of the row that fills the store.
#include <cstring>

#include "lib/dos/dos.h"
#include "lib/scrl/scrl.h"
#include "lib/video/video.h"
#include "pc/memory.h"

SCRL_REC SCRL = {};
u16 SCRLBLOCKBYTES = 0;

namespace {
// LINEEND[LINES] must stay inside the table, so at most this many rows are counted; on
// narrow screens the largest block would hold more.
constexpr u16 MAX_LINES = SCRL_LINEEND_ENTRIES - 1;
constexpr u16 MAX_BLOCK = 65000;

// Linked in, the store takes the rows that leave the window from the start.
constexpr vid::ScrollBack STORE{&SCRL.ENABLED, &SCRL.SEG, PUSHLINEONSCRLBAKBUF, INITSCRLBAK};
[[maybe_unused]] const bool g_attached = (vid::set_scroll_back(&STORE), true);
}  // namespace

void INITSCRLBAK() {
    std::memset(&SCRL, 0, sizeof SCRL);
}

u16 MAKSCRLBAKBUF(u16 kilobytes) {
    if (kilobytes == 0) {
        SCRL.ENABLED = 0;
        SCRL.MADE = 0;
        return 0;
    }
    if (SCRL.MADE || SCRL.SEG) return SCRL.SEG;
    std::memset(SCRL.LINEEND, 0, sizeof SCRL.LINEEND);
    vid::refresh_record();
    SCRL.WRITEOFS = 0;
    u32 bytes = u32(kilobytes) * 1024;
    if (bytes >= 0x10000) bytes = MAX_BLOCK;
    const u16 row = u16(VIDEO.COLS * 2);
    SCRL.SIZE = u16(bytes - 2 * row);
    SCRLBLOCKBYTES = u16(bytes);
    SCRL.SEG = FALLOC(u16(bytes));
    if (!SCRL.SEG) {
        SCRL.ENABLED = 0;
        SCRL.MADE = 0;
        SCRL.SIZE = 0;
        return 0;
    }
    for (u16 i = 0; i < VIDEO.COLS; ++i) pc::ww(SCRL.SEG, u16(SCRL.SIZE + 2 * i), 0x072D);
    SCRL.MADE = 1;
    return SCRL.SEG;
}

void CLOSESCRLBAKBUF() {
    if (SCRL.SEG) DEALLOC(SCRL.SEG);
    std::memset(&SCRL, 0, sizeof SCRL);
}

void PUSHLINEONSCRLBAKBUF(u16 row) {
    vid::refresh_record();
    const u16 cols = VIDEO.COLS;
    if (cols == 0 || !SCRL.SEG) return;
    // Only rows of the screen are read.
    if (row >= VIDEO.ROWS) return;
    const u32 width = u32(cols) * 2;
    // Rows of another width than the block was made for would not fit its reserve.
    if (u32(SCRLBLOCKBYTES) != u32(SCRL.SIZE) + 2 * width) return;
    u8 line[255 * 2];
    vid::read_row(row, line);
    bool blank = true;
    for (u32 i = 0; i < cols && blank; ++i) blank = line[2 * i] == 0x20;
    if (blank) return;
    pc::mem_write(SCRL.SEG, SCRL.WRITEOFS, line, width);
    const u32 end = SCRL.WRITEOFS + width;
    if (end + 1 < SCRL.SIZE && SCRL.LINES < MAX_LINES) {
        SCRL.WRITEOFS = u16(end);
        ++SCRL.LINES;
        SCRL.LINEEND[SCRL.LINES] = u16(end);
    } else {
        // Full: the rows move up one place, the oldest drops out, the new one is last.
        pc::mem_move(SCRL.SEG, 0, SCRL.SEG, u16(width), SCRL.WRITEOFS);
    }
}
