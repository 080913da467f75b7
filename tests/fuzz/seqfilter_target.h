// The seqfilter fuzz target's work, shared with the test that the machine it sets up for
// each input is the same after any number of inputs (tests/seqfilter).
//
// Arbitrary bytes through the filter. The first byte picks the screen (colour or mono, 25 to
// 50 rows, with or without the hardware cursor, the view window or a narrower one) and the
// chunk size; the rest is the input.
//
// First FILTER_BYTE on every byte: nothing may be written outside the screen page (canaries
// on both sides), a stage may only hand a byte on unchanged or consume it, a zero byte is
// never handed on, a byte outside every command and sequence is (unless it opens one), and
// every command puts the window back. Then the same bytes through FILTER_CHUNK on a fresh
// machine, writing to an output file: it must leave the same screen, cursors and window
// row, and the file must hold exactly the bytes FILTER_BYTE handed on, in order.
#pragma once
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "lib/dos/dos.h"
#include "lib/video/video.h"
#include "pc/bios.h"
#include "pc/host/options.h"
#include "pc/machine.h"
#include "pc/memory.h"
#include "pc/settings.h"
#include "seqfilter/seqfilter.h"

namespace sffuzz {

constexpr u32 CANARY = 0x2000;  // bytes checked on each side of the page
constexpr u8 MARK = 0xA5;

struct ScreenSetup {
    bool mono;
    int rows;
    bool cursor;      // OPTIONS bit 3: the hardware cursor follows
    bool lastypos;    // SAVELASTYPOS
    int left, right;  // the window's columns (the view window: 0 and 79)
};
constexpr ScreenSetup SETUPS[] = {
    {false, 25, true, false, 0, 79}, {true, 50, true, true, 0, 79},
    {false, 25, false, true, 0, 79}, {false, 43, true, false, 7, 40},
    {false, 25, true, true, 3, 78},
};
constexpr unsigned SETUP_COUNT = sizeof SETUPS / sizeof SETUPS[0];
constexpr u16 CHUNKS[] = {INBUF_SIZE, 1, 2, 3, 7, 61, 256, 4099};

struct Page {
    u32 start, end;
};

struct Ending {
    u16 xpos, ypos;
    u8 winrow, lastypos;
    u16 hw_cursor;
    bool operator==(const Ending&) const = default;
};

// What either canary holds while intact.
inline const u8* marks() {
    static const struct Marks {
        u8 b[CANARY];
        Marks() { std::memset(b, MARK, CANARY); }
    } m;
    return m.b;
}

inline bool canaries_intact(const Page& p) {
    return std::memcmp(&pc::RAM[p.start - CANARY], marks(), CANARY) == 0 &&
           std::memcmp(&pc::RAM[p.end], marks(), CANARY) == 0;
}

inline Page open_view(const ScreenSetup& s) {
    pc::host::host_options() = pc::host::HostOptions{};
    pc::host::host_options().display = pc::host::DisplayMode::None;
    pc::settings().mono = s.mono;
    pc::settings().rows = s.rows;
    // The library's switches and the row it last wrote on outlive the machine: back to
    // their values at load, so that no input sees what the one before it left.
    VIDEO.OPTIONS = u16(VIDEO.OPTIONS | 8);
    SAVELASTYPOS = 0;
    LASTYPOS = 0;
    pc::init();
    SEQFILTER_RESET();
    OPEN_VIEW_WINDOW();
    if (!s.cursor) VIDEO.OPTIONS = u16(VIDEO.OPTIONS & ~8);
    SAVELASTYPOS = s.lastypos;
    if (s.left != 0 || s.right != VIDEO.COLS - 1) {
        WINDOW_(1, 1, u16(s.left), u16(VIDEO.ROWS - 1), u16(s.right));
        WINCLS();
    }
    const u32 start = pc::lin(VIDEO.VSEG, VIDEO.PAGEOFS);
    const u32 end = start + u32(VIDEO.ROWS) * VIDEO.COLS * 2;
    std::memcpy(&pc::RAM[start - CANARY], marks(), CANARY);
    std::memcpy(&pc::RAM[end], marks(), CANARY);
    return Page{start, end};
}

inline Ending ending() {
    return Ending{VIDEO.XPOS, VIDEO.YPOS, WINDOW.WINROW, LASTYPOS,
                  pc::rw(pc::BDA_SEG, pc::bios::bda::CURSOR_POS)};
}

// The chunk pass's output file, in a folder of this process's own: under TMPDIR, else in
// memory (/dev/shm) when the host has it, so that the file made for each input costs no
// disk.
inline const std::string& out_path() {
    static const std::string path = [] {
        const char* base = std::getenv("TMPDIR");
        std::string tmpl = base && *base                   ? base
                           : access("/dev/shm", W_OK) == 0 ? "/dev/shm"
                                                           : "/tmp";
        tmpl += "/sffuzz.XXXXXX";
        if (!mkdtemp(tmpl.data())) std::abort();
        static const std::string dir = tmpl;
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(dir, ec);
        });
        return dir + "/out.txt";
    }();
    return path;
}

inline void read_back(const std::string& path, std::string& into) {
    into.clear();
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) std::abort();
    char buf[4096];
    for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;) into.append(buf, size_t(n));
    close(fd);
}

inline bool opens_code(u8 c) {
    return c == 0x0C || c == 0x16 || c == 0x19 || c == 0x1B;
}

inline u8 g_screen[2 * 80 * 50];
inline std::string g_expected, g_written;

// One input, both passes; aborts on a fault. The host must be installed (once for the
// process); each pass gets a fresh machine.
inline int test_one_input(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const ScreenSetup& setup = SETUPS[data[0] % SETUP_COUNT];
    const u16 chunk = CHUNKS[(data[0] / SETUP_COUNT) % (sizeof CHUNKS / sizeof CHUNKS[0])];
    data++;
    size--;

    const Page page = open_view(setup);
    const WINDOW_REC win = WINDOW;
    g_expected.clear();
    for (std::size_t i = 0; i < size; i++) {
        const u8 c = data[i];
        const bool idle = AVATAR_IDLE() && ANSI_IDLE();
        const u8 r = FILTER_BYTE(c);
        if (r != 0 && r != c) std::abort();  // a byte is passed on unchanged or not at all
        if (c == 0 && r != 0) std::abort();
        if (idle && c != 0 && !opens_code(c) && r != c) std::abort();
        if (r) g_expected.push_back(char(r));
        if (WINDOW.ACTIVE != win.ACTIVE || WINDOW.TOP != win.TOP || WINDOW.LEFT != win.LEFT ||
            WINDOW.BOTTOM != win.BOTTOM || WINDOW.RIGHT != win.RIGHT)
            std::abort();
        if (ANSI_SEQ.TEXTPOS > ANSI_TEXT_ROOM || ANSI_SEQ.TEXT[ANSI_TEXT_ROOM] != 0) std::abort();
        if (AVT_PATTERN.PLAYING) std::abort();
    }
    if (!canaries_intact(page)) std::abort();
    const u32 page_size = page.end - page.start;
    if (page_size > sizeof g_screen) std::abort();
    std::memcpy(g_screen, &pc::RAM[page.start], page_size);
    const Ending want = ending();

    open_view(setup);
    OUTHANDLE = FILECREATE(out_path().c_str(), 0);
    if (!OUTHANDLE) std::abort();
    const u16 out = OUTHANDLE;
    for (std::size_t at = 0; at < size; at += chunk) {
        INCOUNT = u16(size - at < chunk ? size - at : chunk);
        std::memcpy(INBUF, data + at, INCOUNT);
        FILTER_CHUNK();
    }
    const Ending got = ending();
    if (OUTHANDLE != out) std::abort();  // a write failed
    FILECLOSE(out);
    OUTHANDLE = 0;
    if (!canaries_intact(page)) std::abort();
    if (std::memcmp(g_screen, &pc::RAM[page.start], page_size) != 0) std::abort();
    if (!(got == want)) std::abort();
    read_back(out_path(), g_written);
    if (g_written != g_expected) std::abort();
    return 0;
}

}  // namespace sffuzz
