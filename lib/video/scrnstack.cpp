// VID: the screen stack. Each push copies the page's cells, the cursor and the attribute
// into a DOS memory block of its own; the pop writes the newest copy back and frees it.
#include "lib/dos/dos.h"
#include "lib/video/vidint.h"

namespace {
constexpr u16 STACK_ENTRIES = 29;

// Copies n cells between the page (from cell 0) and a block at offset 0.
void page_to_block(u16 seg, u32 n) {
    if (const u8* p = vid::page_run(0, n)) {
        pc::mem_write(seg, 0, p, n * 2);
        return;
    }
    for (u32 i = 0; i < n; ++i) pc::ww(seg, u16(2 * i), vid::get_cell(i));
}

void block_to_page(u16 seg, u32 n) {
    if (u8* p = vid::page_run(0, n)) {
        pc::mem_read(seg, 0, p, n * 2);
        return;
    }
    for (u32 i = 0; i < n; ++i) vid::put_cell(i, pc::rw(seg, u16(2 * i)));
}
}  // namespace

pc::Far PUSHSCRN() {
    if (SCRNSTACK.count >= STACK_ENTRIES) {
        ++SCRNSTACK.overflow;
        return pc::Far{};
    }
    vid::refresh();
    SCRNENTRY& e = SCRNSTACK.entries[SCRNSTACK.count];
    e.column = u8(VIDEO.XPOS);
    e.row = u8(VIDEO.YPOS);
    e.attribute = VIDEO.ATTR;
    const u32 bytes = vid::page_cells() * 2;
    e.bytes = u16(bytes);
    // A screen too large for one block (with its 32 spare bytes) cannot be saved.
    u16 seg = bytes + 32 <= 0xFFFF ? FALLOC(u16(bytes + 32)) : 0;
    e.segment = seg;
    if (!seg) {
        SCRNSTACK.LASTPUSHSEG = 0;
        return pc::Far{};
    }
    page_to_block(seg, bytes / 2);
    ++SCRNSTACK.count;
    SCRNSTACK.LASTPUSHSEG = seg;
    return pc::Far{seg, 0};
}

void POPSCRN() {
    if (SCRNSTACK.overflow) {
        --SCRNSTACK.overflow;
        return;
    }
    vid::refresh();
    if (SCRNSTACK.count == 0) return;
    SCRNENTRY& e = SCRNSTACK.entries[SCRNSTACK.count - 1];
    u32 n = e.bytes / 2;
    if (n == 0) return;
    // After a change of the screen's size only what fits the current page comes back.
    if (n > vid::page_cells()) n = vid::page_cells();
    block_to_page(e.segment, n);
    DEALLOC(e.segment);
    if (VIDEO.VIRTUAL != 1) {
        VIDEO.XPOS = u16((VIDEO.XPOS & 0xFF00) | e.column);
        VIDEO.YPOS = u16((VIDEO.YPOS & 0xFF00) | e.row);
        vid::gotoxy(VIDEO.XPOS, VIDEO.YPOS);
    }
    VIDEO.ATTR = e.attribute;
    --SCRNSTACK.count;
    SCRNSTACK.LASTPUSHSEG = 0;
}
