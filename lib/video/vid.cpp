// VID, BIOS: the video record, its refresh from the BIOS data area, start-up with the
// DESQview detection, and the BIOS cursor routines.
#include <cstring>

#include "lib/video/vidint.h"
#include "pc/dos.h"

VIDEO_REC VIDEO = {
    0,       // unused
    0,       // XPOS
    0,       // YPOS
    0x07,    // ATTR
    0,       // MODE
    80,      // COLS
    0x1000,  // REGENSIZE
    0,       // PAGEOFS
    25,      // ROWS
    0,       // PAGE
    0,       // CRTPORT
    0,       // CRTMODE
    0,       // VSEG
    0x000F,  // OPTIONS
    0,       // NOSCROLL
    0,       // SNOWCHECK
    0,       // unused
    0,       // VIRTUAL
    0,       // VIRTSEG
};

u8 BLINKBIT = 0;
u8 LASTYPOS = 0;
u8 SAVELASTYPOS = 1;
u8 DVFLAG = 0;
u16 DVOFS = 0, DVSEG = 0;
u8 SAVEDROWS = 0, SAVEDMODE = 0;

SCRNSTACK_REC SCRNSTACK = {};
u16& LASTPUSHSEG = SCRNSTACK.LASTPUSHSEG;

namespace vid {

RefreshKey g_refresh_key;
u32 g_page_base = 0;
u32 g_page_room = 0;

void refresh_full() {
    using namespace pc::bios;
    VIDEO.MODE = pc::rb(pc::BDA_SEG, bda::MODE);
    u8 cols = pc::rb(pc::BDA_SEG, bda::COLS);
    VIDEO.COLS = cols ? cols : 80;
    VIDEO.REGENSIZE = pc::rw(pc::BDA_SEG, bda::PAGE_LEN);
    VIDEO.PAGEOFS = pc::rw(pc::BDA_SEG, bda::PAGE_START);
    u8 rows = pc::rb(pc::BDA_SEG, bda::ROWS_MINUS1);
    VIDEO.ROWS = u8((rows ? rows : 24) + 1);
    VIDEO.PAGE = pc::rb(pc::BDA_SEG, bda::ACTIVE_PAGE);
    VIDEO.CRTPORT = pc::rw(pc::BDA_SEG, bda::CRT_PORT);
    VIDEO.CRTMODE = pc::rw(pc::BDA_SEG, bda::CRT_MODE);
    VIDEO.VSEG = VIDEO.MODE == 7 ? pc::MONO_SEG : pc::COLOR_SEG;
    if (VIDEO.VIRTUAL) VIDEO.VSEG = VIDEO.VIRTSEG;
    if (DVFLAG == 'Y') {
        VIDEO.PAGEOFS = DVOFS;
        VIDEO.VSEG = DVSEG;
    }
    g_page_base = pc::lin(VIDEO.VSEG, VIDEO.PAGEOFS);
    const u32 to_segment_end = 0x10000u - VIDEO.PAGEOFS;
    const u32 to_memory_end = pc::MEM_SIZE - g_page_base;
    g_page_room = to_segment_end < to_memory_end ? to_segment_end : to_memory_end;
    // A virtual screen or DESQview's buffer comes from the library's own fields, which
    // the key does not cover: then every refresh is a full one.
    g_run.end = 0;
    g_refresh_key = refresh_key_now();
    if (VIDEO.VIRTUAL || DVFLAG == 'Y') g_refresh_key.c = u64(1) << 32;
}

}  // namespace vid

void GET_VINFO() {
    vid::refresh_full();
}

void INITVID() {
    std::memset(&SCRNSTACK, 0, sizeof SCRNSTACK);
    // Detection asks with the screen's own segment: a buffer recorded by an earlier call
    // would answer with itself and read as no DESQview.
    DVFLAG = 0;
    vid::refresh();
    // The set-date call with "DESQ" in CX:DX: AL stays FFh unless DESQview answers.
    pc::dos::Res r = pc::dos::desq_presence(0x4445, 0x5351);
    if (u8(r.ax) == 0xFF) {
        DVFLAG = 0;
        return;
    }
    pc::Far buf = pc::bios::desqview_shadow(pc::Far{VIDEO.VSEG, VIDEO.PAGEOFS});
    if (buf.seg != VIDEO.VSEG) {
        DVOFS = buf.off;
        DVSEG = buf.seg;
        DVFLAG = 'Y';
    } else {
        DVFLAG = 0;
    }
}

void BGOTOXY() {
    vid::refresh();
    vid::set_hw_cursor(u8(VIDEO.YPOS), u8(VIDEO.XPOS));
}

void BGETXY() {
    vid::refresh();
    pc::bios::Cursor c = pc::bios::get_cursor(VIDEO.PAGE);
    VIDEO.YPOS = u16((VIDEO.YPOS & 0xFF00) | c.row);
    VIDEO.XPOS = u16((VIDEO.XPOS & 0xFF00) | c.col);
}

void BHIDECURSOR() {
    vid::refresh();
    vid::set_hw_cursor(u8(VIDEO.ROWS + 1), 0);
}
