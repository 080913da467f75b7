// AVATAR stage: ^L, ^Y and the ^V commands, carried out on the view window. Every byte of a
// command, operands included, is consumed; repeats are drawn on the screen only.
#include <cstring>

#include "lib/video/video.h"
#include "seqfilter/seqfilter.h"

AVT_CMD_REC AVT_CMD;
char AVT_DISPLAY[2];
u8 AVT_SLOT[3] = {AVT_EMPTY, AVT_EMPTY, AVT_EMPTY};
u8 AVT_SCROLL[5] = {AVT_EMPTY, AVT_EMPTY, AVT_EMPTY, AVT_EMPTY, AVT_EMPTY};
AVT_PATTERN_REC AVT_PATTERN;

namespace {

constexpr u8 CTRL_L = 0x0C;
constexpr u8 CTRL_V = 0x16;
constexpr u8 CTRL_Y = 0x19;

void show(u8 c) {
    AVT_DISPLAY[0] = char(c);
    AVT_DISPLAY[1] = 0;
    WRTSTR(AVT_DISPLAY);
}

// ^V ^H: row, then column, each counted from 1.
void goto_operand(u8 c) {
    u8 v = c ? u8(c - 1) : 0;
    if (AVT_SLOT[1] == AVT_EMPTY) {
        AVT_SLOT[1] = v;
        return;
    }
    AVT_SLOT[0] = v;
    AVT_CMD.GOTOPENDING = 0;
    VIDEO.XPOS = AVT_SLOT[0];
    RANGECHECK_XPOS();
    VIDEO.YPOS = AVT_SLOT[1];
    WINGOTOXY(VIDEO.XPOS, VIDEO.YPOS);
    AVT_SLOT[0] = AVT_SLOT[1] = AVT_EMPTY;
    AVATAR_CLEAR();
}

// ^V ^L: attribute, lines, columns; FFh leaves the operand awaited.
void clear_operand(u8 c) {
    if (AVT_SLOT[2] == AVT_EMPTY) {
        AVT_SLOT[2] = c;
        return;
    }
    if (AVT_SLOT[1] == AVT_EMPTY) {
        AVT_SLOT[1] = c;
        return;
    }
    AVT_SLOT[0] = c;
    if (c == AVT_EMPTY) return;
    AVT_CMD.CLRPENDING = 0;
    VIDEO.ATTR = AVT_SLOT[2];
    const u16 x = VIDEO.XPOS, y = VIDEO.YPOS;
    const u8 right = WINDOW.RIGHT;
    // The area ends at the given column, but never beyond the screen's last one.
    u8 cols = AVT_SLOT[0];
    if (VIDEO.COLS && cols > VIDEO.COLS - 1) cols = u8(VIDEO.COLS - 1);
    WINDOW.RIGHT = cols;
    for (u8 n = AVT_SLOT[1]; n; n--) {
        WINCLREOL();
        if (u8(VIDEO.YPOS) > WINDOW.BOTTOM) break;
        VIDEO.YPOS++;
    }
    WINDOW.RIGHT = right;
    VIDEO.YPOS = y;
    VIDEO.XPOS = x;
    AVT_SLOT[0] = AVT_SLOT[1] = AVT_SLOT[2] = AVT_EMPTY;
    AVATAR_CLEAR();
}

// ^V ^J: lines, upper row, left column, lower row (FFh leaves each awaited), right column.
void scroll_operand(u8 c) {
    for (u16 i = 0; i < 4; i++) {
        if (AVT_SCROLL[i] == AVT_EMPTY) {
            AVT_SCROLL[i] = c;
            return;
        }
    }
    AVT_SCROLL[4] = c;
    AVT_CMD.SCRLPENDING = 0;
    const WINDOW_REC kept = WINDOW;
    if (AVT_SCROLL[1] > WINDOW.TOP) WINDOW.TOP = AVT_SCROLL[1];
    if (AVT_SCROLL[2] > WINDOW.LEFT) WINDOW.LEFT = AVT_SCROLL[2];
    if (AVT_SCROLL[3] < WINDOW.BOTTOM) WINDOW.BOTTOM = AVT_SCROLL[3];
    if (AVT_SCROLL[4] < WINDOW.RIGHT) WINDOW.RIGHT = AVT_SCROLL[4];
    // An area whose rows cross over is empty. Scrolling the area more often than it has
    // rows leaves the same blank rows, so the count stops there.
    if (WINDOW.TOP <= WINDOW.BOTTOM) {
        u16 lines = AVT_SCROLL[0];
        const u16 height = u16(WINDOW.BOTTOM - WINDOW.TOP + 1);
        if (lines > height) lines = height;
        for (; lines; lines--) WINSCRLUP();
    }
    WINDOW.TOP = kept.TOP;
    WINDOW.LEFT = kept.LEFT;
    WINDOW.BOTTOM = kept.BOTTOM;
    WINDOW.RIGHT = kept.RIGHT;
    std::memset(AVT_SCROLL, AVT_EMPTY, sizeof AVT_SCROLL);
    AVATAR_CLEAR();
}

// ^V ^Y: length, the pattern bytes, then the count.
void pattern_operand(u8 c) {
    AVT_PATTERN_REC& p = AVT_PATTERN;
    if (!p.LENGTHRECEIVED) {
        p.LENGTH = c;
        p.LENGTHRECEIVED = 1;
        // An empty pattern is complete at once: the next byte is its count.
        if (p.LENGTH == 0) p.COMPLETE = 1;
        return;
    }
    if (!p.COMPLETE) {
        // Every byte of a long pattern is taken; the ones past the room are dropped.
        if (p.WRITEPOS < PATTERN_ROOM) p.BYTES[p.WRITEPOS] = c;
        p.WRITEPOS++;
        if (p.WRITEPOS == p.LENGTH) p.COMPLETE = 1;
        return;
    }
    p.COUNT = c;
    PATTERN_PLAY();
    AVATAR_CLEAR();
}

void command(u8 c) {
    switch (c) {
        case 0x01:
            AVT_CMD.ATTRPENDING = 1;
            return;
        case 0x02:
            VIDEO.ATTR |= 0x80;
            break;
        case 0x03:
            if (VIDEO.YPOS > 0) VIDEO.YPOS--;
            WINGOTOXY(VIDEO.XPOS, VIDEO.YPOS);
            break;
        case 0x04:
            VIDEO.YPOS = u16(VIDEO.YPOS + 1 > VIDEO.ROWS ? VIDEO.ROWS : VIDEO.YPOS + 1);
            WINGOTOXY(VIDEO.XPOS, VIDEO.YPOS);
            break;
        case 0x05:
            if (VIDEO.XPOS > 0) VIDEO.XPOS--;
            WINGOTOXY(VIDEO.XPOS, VIDEO.YPOS);
            break;
        case 0x06:
            VIDEO.XPOS++;
            RANGECHECK_XPOS();
            WINGOTOXY(VIDEO.XPOS, VIDEO.YPOS);
            break;
        case 0x07:
            WINCLREOL();
            break;
        case 0x08:
            AVT_CMD.GOTOPENDING = 0x08;
            return;
        case 0x0A:
            AVT_CMD.SCRLPENDING = 0x0A;
            return;
        case 0x0C:
            AVT_CMD.CLRPENDING = 0x0C;
            return;
        case 0x19:
            // While a pattern is drawn, a pattern command in it has no effect: the
            // pattern being drawn is left alone and the bytes after it are ordinary.
            if (AVT_PATTERN.PLAYING) break;
            AVT_CMD.PATTERNFLAG = 0x19;
            AVT_PATTERN.WRITEPOS = 0;
            return;
        default:
            break;
    }
    AVATAR_CLEAR();
}

}  // namespace

void AVATAR_CLEAR() {
    std::memset(&AVT_CMD, 0, sizeof AVT_CMD);
    AVT_DISPLAY[0] = AVT_DISPLAY[1] = 0;
}

void PATTERN_CLEAR() {
    std::memset(&AVT_PATTERN, 0, sizeof AVT_PATTERN);
}

void PATTERN_PLAY() {
    AVT_PATTERN_REC& p = AVT_PATTERN;
    if (p.PLAYING) return;
    p.PLAYING = 1;
    const u16 stored = p.LENGTH < PATTERN_ROOM ? p.LENGTH : PATTERN_ROOM;
    while (p.COUNT != 0 && p.LENGTH != 0) {
        p.COUNT--;
        AVATAR_CLEAR();
        for (u16 i = 0; i < stored; i++) {
            u8 r = AVATAR_FILTER(p.BYTES[i]);
            if (r) show(r);
        }
    }
    p.PLAYING = 0;
    PATTERN_CLEAR();
}

u8 AVATAR_COMMAND_BYTE(u8 c) {
    if (AVT_CMD.CLRPENDING) return clear_operand(c), 0;
    if (AVT_CMD.GOTOPENDING) return goto_operand(c), 0;
    if (AVT_CMD.SCRLPENDING) return scroll_operand(c), 0;
    if (AVT_CMD.COUNTPENDING) {
        AVT_DISPLAY[0] = char(AVT_CMD.REPEATCHAR);
        AVT_DISPLAY[1] = 0;
        for (u8 n = c; n; n--) WRTSTR(AVT_DISPLAY);
        AVATAR_CLEAR();
        return 0;
    }
    if (AVT_CMD.PATTERNFLAG) return pattern_operand(c), 0;
    if (AVT_CMD.LEADIN) {
        if (AVT_CMD.ATTRPENDING) {
            VIDEO.ATTR = c;
            AVATAR_CLEAR();
        } else {
            command(c);
        }
        return 0;
    }
    if (c == CTRL_V) {
        AVT_CMD.LEADIN = CTRL_V;
        return 0;
    }
    if (c == CTRL_Y) {
        AVT_CMD.REPEATCHAR = CTRL_Y;
        return 0;
    }
    if (AVT_CMD.REPEATCHAR == CTRL_Y) {
        AVT_CMD.REPEATCHAR = c;
        AVT_CMD.COUNTPENDING = 1;
        return 0;
    }
    if (c == CTRL_L) {
        VIDEO.ATTR = 3;
        WINCLS();
        AVATAR_CLEAR();
        return 0;
    }
    return c;
}
