// Arbitrary bytes through FILTER_BYTE on the view window: both interpreters and the screen.
// Nothing may be written outside the screen page (canaries on both sides), a stage may only
// hand a byte on unchanged or consume it, and every command puts the window back. Then the
// same bytes through FILTER_CHUNK on a fresh machine must leave the same screen.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "lib/video/video.h"
#include "pc/host/settings.h"
#include "pc/machine.h"
#include "pc/memory.h"
#include "seqfilter/seqfilter.h"

namespace {

constexpr u32 CANARY = 0x2000;  // bytes checked on each side of the page
constexpr u8 MARK = 0xA5;

void reset_state() {
    ANSI_CLEAR();
    ANSI_SAVEDX = ANSI_SAVEDY = 0;
    ANSI_FG = ANSI_BG = ANSI_BOLD = ANSI_BLINK = 0;
    AVATAR_CLEAR();
    PATTERN_CLEAR();
    std::memset(AVT_SLOT, AVT_EMPTY, sizeof AVT_SLOT);
    std::memset(AVT_SCROLL, AVT_EMPTY, sizeof AVT_SCROLL);
}

bool canaries_intact(u32 page_start, u32 page_end) {
    for (u32 a = page_start - CANARY; a < page_start; a++)
        if (pc::RAM[a] != MARK) return false;
    for (u32 a = page_end; a < page_end + CANARY; a++)
        if (pc::RAM[a] != MARK) return false;
    return true;
}

struct Page {
    u32 start, end;
};

Page open_view() {
    pc::host::settings().display = pc::host::DisplayMode::None;
    pc::init();
    reset_state();
    OPEN_VIEW_WINDOW();
    const u32 start = pc::lin(VIDEO.VSEG, VIDEO.PAGEOFS);
    const u32 end = start + u32(VIDEO.ROWS) * VIDEO.COLS * 2;
    std::memset(&pc::RAM[start - CANARY], MARK, CANARY);
    std::memset(&pc::RAM[end], MARK, CANARY);
    return Page{start, end};
}

u8 g_screen[2 * 80 * 50];

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto [page_start, page_end] = open_view();
    const WINDOW_REC win = WINDOW;

    for (std::size_t i = 0; i < size; i++) {
        const u8 c = data[i];
        const u8 r = FILTER_BYTE(c);
        if (r != 0 && r != c) std::abort();  // a byte is passed on unchanged or not at all
        if (WINDOW.ACTIVE != win.ACTIVE || WINDOW.TOP != win.TOP || WINDOW.LEFT != win.LEFT ||
            WINDOW.BOTTOM != win.BOTTOM || WINDOW.RIGHT != win.RIGHT)
            std::abort();
        if (ANSI_SEQ.TEXTPOS > ANSI_TEXT_ROOM || ANSI_SEQ.TEXT[ANSI_TEXT_ROOM] != 0) std::abort();
        if (AVT_PATTERN.PLAYING) std::abort();
    }
    if (!canaries_intact(page_start, page_end)) std::abort();
    const u32 page_size = page_end - page_start;
    if (page_size > sizeof g_screen) std::abort();
    std::memcpy(g_screen, &pc::RAM[page_start], page_size);
    const u16 x = VIDEO.XPOS, y = VIDEO.YPOS;

    open_view();
    OUTHANDLE = 0;
    for (std::size_t at = 0; at < size; at += INBUF_SIZE) {
        INCOUNT = u16(size - at < INBUF_SIZE ? size - at : INBUF_SIZE);
        std::memcpy(INBUF, data + at, INCOUNT);
        FILTER_CHUNK();
    }
    if (!canaries_intact(page_start, page_end)) std::abort();
    if (std::memcmp(g_screen, &pc::RAM[page_start], page_size) != 0) std::abort();
    if (VIDEO.XPOS != x || VIDEO.YPOS != y) std::abort();
    return 0;
}
