/*
 * Copies the shown text page and its cursor from the machine's memory into a cell buffer, sized by
 * what the BIOS layer reports.
 */
#include "pc/host/screen.h"

#include "pc/bios/video.h"
#include "pc/memory.h"

namespace pc::host {

void read_screen(out::Cells& t) {
    const bios::Screen s = bios::screen();
    t.rows = s.rows;
    t.cols = s.cols;
    t.mono = s.mono;
    t.glyph_height = out::glyph_height_for_rows(s.rows);
    // Sized before mem_read, which takes its length from here: 25 rows of 80 columns make 4000
    // bytes.
    t.bytes.resize(size_t(s.rows) * size_t(s.cols) * 2);
    mem_read(s.seg, s.off, t.bytes.data(), u32(t.bytes.size()));
    t.colours.clear();
    t.cursor_visible = s.cursor_on;
    t.cursor_row = s.cur_row;
    t.cursor_col = s.cur_col;
    const bios::Cursor c = bios::get_cursor(0);
    t.cursor_start = c.start;
    t.cursor_end = c.end;
}

out::Cells screen_cells() {
    out::Cells t;
    read_screen(t);
    return t;
}

}  // namespace pc::host
