// SCRL viewing and swap: stepping the window back over the stored rows and forward again
// over the screen saved when viewing began, and moving the rows to extended memory.
//
// The view never leaves the stored rows: Up stops at LINES (a LIMIT above LINES is not
// followed, there are no rows there), and no step is taken without a buffer in DOS memory.
#include "lib/dos/dos.h"
#include "lib/mem/mem.h"
#include "lib/scrl/scrl.h"
#include "lib/video/video.h"
#include "pc/memory.h"

u16 SCRLVIEWSEG = 0;
u8 SCRLSWAPPED = 0;
u32 SCRLXMSOFS = 0;

namespace {

constexpr u16 KEY_UP = 0x4800;
constexpr u16 KEY_DOWN = 0x5000;

// Rows the view can reach: those stored, and never more than LINEEND indexes.
u16 stored_rows() {
    return SCRL.LINES < SCRL_LINEEND_ENTRIES ? SCRL.LINES : SCRL_LINEEND_ENTRIES - 1;
}

bool window_valid() {
    return WINDOW.TOP <= WINDOW.BOTTOM;
}

// TOPOFS, BOTSEG and BOTOFS for the current BACK (1 to stored_rows()).
void view_rows() {
    u16 lines = stored_rows();
    u16 back = SCRL.BACK;
    u16 h = u16(WINDOW.BOTTOM - WINDOW.TOP + 1);
    SCRL.TOPOFS = SCRL.LINEEND[lines - back];
    if (back >= h) {
        SCRL.BOTSEG = SCRL.SEG;
        SCRL.BOTOFS = SCRL.LINEEND[lines - back + h - 1];
    } else {
        // The saved screen's row that now belongs on the window's bottom row.
        SCRL.BOTSEG = SCRLVIEWSEG;
        SCRL.BOTOFS = u16((WINDOW.BOTTOM - back) * VIDEO.COLS * 2);
    }
}

// Copies one whole row to screen row `row` of the current page. The cells go one by one
// at their offsets in VSEG, which wrap inside the segment as the hardware does.
void show_row(u16 seg, u16 ofs, u16 row) {
    if (!seg || row >= VIDEO.ROWS) return;
    const u16 cols = VIDEO.COLS;
    u8 cells[255 * 2];
    pc::mem_read(seg, ofs, cells, u32(cols) * 2);
    const u16 at = u16(VIDEO.PAGEOFS + row * cols * 2);
    for (u16 i = 0; i < cols; i++)
        pc::ww(VIDEO.VSEG, u16(at + 2 * i), u16(cells[2 * i] | cells[2 * i + 1] << 8));
}

void step_back() {
    GET_VINFO();
    SCRL.BACK++;
    view_rows();
    WINSCRLDN();
    show_row(SCRL.SEG, SCRL.TOPOFS, WINDOW.TOP);
}

void step_forward() {
    GET_VINFO();
    if (SCRL.BACK == 0) return;
    SCRL.BACK--;
    view_rows();
    if (SCRL.BOTOFS == 0xFFFF) return;
    WINSCRLUP();
    show_row(SCRL.BOTSEG, SCRL.BOTOFS, WINDOW.BOTTOM);
}

}  // namespace

void SCRLBAKBUF(u16 key) {
    switch (key) {
        case 0:
            SCRL.BACK = 0;
            SCRLVIEWSEG = LASTPUSHSEG;
            break;
        case KEY_UP:
            if (SCRL.SEG && window_valid() && SCRL.BACK < stored_rows()) step_back();
            break;
        case KEY_DOWN:
            if (SCRL.SEG && window_valid() && SCRL.BACK > 1 && SCRL.BACK <= stored_rows())
                step_forward();
            break;
        default:
            break;
    }
}

void SWAPSCRLBAKTOXMS() {
    // Without rows in DOS memory there is nothing to copy, and the copy already in
    // extended memory must not be overwritten.
    if (!SCRL.SEG) return;
    u16 ok = MEM_PUT(SCRL.SIZE, u16(SCRLXMSOFS), u16(SCRLXMSOFS >> 16), 0, SCRL.SEG);
    if (ok) {
        DEALLOC(SCRL.SEG);
        SCRL.SEG = 0;
        SCRL.ENABLED = 0;
        SCRL.MADE = 0;
    }
    SCRLSWAPPED = ok ? 1 : 0;
}

void SWAPXMSTOSCRLBAK() {
    if (!SCRLSWAPPED) return;
    // A buffer in DOS memory already: neither lose it nor write rows over it. Rows that
    // would not fit the block are not brought in.
    if (SCRL.SEG || SCRL.SIZE > SCRLBLOCKBYTES) return;
    SCRL.SEG = FALLOC(SCRLBLOCKBYTES);
    if (!SCRL.SEG) {
        // SIZE is kept: the rows stay in extended memory and a later call brings them back.
        SCRL.ENABLED = 0;
        SCRL.MADE = 0;
        return;
    }
    SCRL.ENABLED = 1;
    SCRL.MADE = 1;
    MEM_GET(SCRL.SIZE, 0, SCRL.SEG, u16(SCRLXMSOFS), u16(SCRLXMSOFS >> 16));
}
