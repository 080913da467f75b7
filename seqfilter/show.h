// How the filter puts bytes on the view window in bulk: each ends as WRTSTR of one character
// at a time leaves the screen, the cursors and the window row.
#pragma once
#include <cstring>

#include "lib/video/video.h"

// Shows bytes from text[0] on, at most n and none of them zero, as WRTSTR of each on its
// own in turn would: those along the run of the cursor's row in one go, any other alone.
// Returns how many it showed, at least one.
inline u16 SHOW_TEXT(const u8* text, u16 n) {
    if (text[0] > 0x0D) {
        const u16 room = vid::run_room();
        if (room) return vid::write_run_text(text, n < room ? n : room, 0x0D);
    }
    const char one[2] = {char(text[0]), 0};
    WRTSTR(one);
    return 1;
}

// n copies of the character c, as n WRTSTR of the text `one` (c and a zero byte) would.
inline void SHOW_COPIES(const char* one, u8 n) {
    const u8 c = u8(one[0]);
    if (!vid::plain(c)) {
        for (; n; n--) WRTSTR(one);
        return;
    }
    u8 copies[255];
    std::memset(copies, c, n);
    for (u16 shown = 0; shown < n;) {
        const u16 room = vid::run_room();
        if (room) {
            const u16 left = u16(n - shown);
            shown = u16(shown + vid::write_run_text(copies, left < room ? left : room, 0));
        } else {
            WRTSTR(one);
            shown++;
        }
    }
}
