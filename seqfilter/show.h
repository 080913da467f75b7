// How the filter puts bytes on the view window in bulk, ending as WRTSTR of one character
// at a time leaves the screen, the cursors and the window row.
#pragma once
#include "lib/video/run.h"

// Shows bytes from text[0] on, at most n and none of them zero, as WRTSTR of each on its
// own in turn would: those along the run of the cursor's row in one go (the run taken up
// afresh when the cursor has left it), those that run on past it in one go over the rows
// (a stop is tested between calls, so it comes within vid::DRAW_ROWS_MAX cells), a CR and
// the LF after it together, any other alone. Returns how many it showed, at least one. `readable`:
// the bytes from text on that may be read, n or more (0: n).
inline u16 SHOW_TEXT(const u8* text, u16 n, u16 readable = 0) {
    if (text[0] > 0x0D) {
        u16 room = vid::run_room();
        if (!room) room = vid::run_from_cursor(1);
        if (room) {
            const u16 k = vid::write_run_text(text, n < room ? n : room, 0x0D, readable);
            // Text that goes on past the window's last row, where the text cursor wrapped below
            // it: on over the rows in the same call, which the next call would draw them in,
            // as many as that call takes in all (so a stop still comes within as many cells).
            if (k < room || k >= n || text[k] <= 0x0D || VIDEO.XPOS != 0 ||
                VIDEO.YPOS + WINDOW.TOP <= WINDOW.BOTTOM)
                return k;
            const u16 rest = u16(n - k), most = u16(vid::DRAW_ROWS_MAX - k);
            return u16(k + vid::draw_rows(text + k, rest < most ? rest : most,
                                          readable ? u16(readable - k) : 0));
        }
        if (const u16 k = vid::draw_rows(text, n, readable)) return k;
    }
    if (text[0] == 0x0D || text[0] == 0x0A) {
        if (text[0] == 0x0D && n >= 2 && text[1] == 0x0A && vid::line_end_after_wrap()) return 2;
        vid::line_end(text[0]);
        if (text[0] == 0x0A || n < 2 || text[1] != 0x0A) return 1;
        vid::line_end(0x0A);
        return 2;
    }
    const char one[2] = {char(text[0]), 0};
    vid::wrtstr(one);
    return 1;
}
