// FILTER_CHUNK shows a stretch of text along a row in one go and writes its bytes from the
// input buffer. Whatever the input and the screen's setup, the screen, the cursors and the
// output file must end exactly as FILTER_BYTE on every byte leaves them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "lib/dos/dos.h"
#include "pc/bios.h"
#include "pc/settings.h"
#include "seqfilter/screen_helpers.h"
#include "tests/support/testutil.h"

using namespace sftest;

namespace {

struct ScreenSetup {
    const char* name;
    bool mono;
    int rows;
    bool cursor;      // OPTIONS bit 3: the hardware cursor follows
    bool lastypos;    // SAVELASTYPOS
    int left, right;  // the window's columns (the view window: 0 and 79)
};

struct Ending {
    std::string page, out;
    u16 xpos, ypos;
    u8 winrow, lastypos;
    u16 hw_cursor;
};

void open_as(const ScreenSetup& s) {
    pc::settings().mono = s.mono;
    pc::settings().rows = s.rows;
    // The library's switches outlive the machine: back to their values at load.
    VIDEO.OPTIONS = u16(VIDEO.OPTIONS | 8);
    SAVELASTYPOS = 0;
    open_view();
    if (!s.cursor) VIDEO.OPTIONS = u16(VIDEO.OPTIONS & ~8);
    SAVELASTYPOS = s.lastypos;
    if (s.left != 0 || s.right != VIDEO.COLS - 1) {
        WINDOW_(1, 1, u16(s.left), u16(VIDEO.ROWS - 1), u16(s.right));
        WINCLS();
    }
}

Ending ending(std::string out) {
    Ending e;
    e.page = page();
    e.out = std::move(out);
    e.xpos = VIDEO.XPOS;
    e.ypos = VIDEO.YPOS;
    e.winrow = WINDOW.WINROW;
    e.lastypos = LASTYPOS;
    e.hw_cursor = pc::rw(pc::BDA_SEG, pc::bios::bda::CURSOR_POS);
    return e;
}

Ending by_bytes(const ScreenSetup& s, const std::string& input) {
    open_as(s);
    return ending(feed(input));
}

// The input in chunks of `chunk` bytes through FILTER_CHUNK, the output into a file.
Ending by_chunks(const ScreenSetup& s, const std::string& input, size_t chunk) {
    testutil::TempDir dir;
    const std::string path = dir.file("out.txt");
    open_as(s);
    OUTHANDLE = FILECREATE(path.c_str(), 0);
    EXPECT_NE(OUTHANDLE, 0);
    for (size_t at = 0; at < input.size(); at += chunk) {
        const size_t n = std::min(chunk, input.size() - at);
        std::memcpy(INBUF, input.data() + at, n);
        INCOUNT = u16(n);
        FILTER_CHUNK();
    }
    Ending e = ending("");
    FILECLOSE(OUTHANDLE);
    OUTHANDLE = 0;
    e.out = testutil::read_file(path);
    return e;
}

// Text stretches of every length up to past a row, between sequences, AVATAR codes and
// line controls: a fixed pseudo-random mix.
std::string mixed_input(unsigned seed, size_t size) {
    static const char* const BREAKS[] = {
        "\x1b[1;33;44m",
        "\x1b[0m",
        "\x1b[5C",
        "\x1b[2D",
        "\x1b[3;70H",
        "\x1b[K",
        "\r\n",
        "\r",
        "\n",
        "\t",
        "\b",
        "\x16\x01\x1e",
        "\x19#\x07",
        "\x16\x08\x05\x4a",
        "\x16\x07",
        "\x0c",
        "\x1b[s",
        "\x1b[u",
        "\x1b[2J",
        "\x16\x19\x02"
        "ab\x03",
        "\x1b",
        "\x1b[",
        "\x00",
        "\x1b[0;1;33;44;5m",
        "\x1b[[1;;31[m",
        "\x1b[1234567890;1234567890;1234567890;1234567890;1234567890;9m"};
    std::string s;
    while (s.size() < size) {
        seed = seed * 1103515245u + 12345u;
        const unsigned len = (seed >> 8) % 170;
        for (unsigned i = 0; i < len; i++) {
            seed = seed * 1103515245u + 12345u;
            s.push_back(char(0x1C + (seed >> 16) % (0x100 - 0x1C)));
        }
        seed = seed * 1103515245u + 12345u;
        const char* b = BREAKS[(seed >> 12) % (sizeof BREAKS / sizeof BREAKS[0])];
        s.append(b, b[0] ? std::strlen(b) : 1);
    }
    return s;
}

TEST(FilterChunk, EndsAsEveryByteThroughTheFilter) {
    const ScreenSetup setups[] = {
        {"colour view window", false, 25, true, false, 0, 79},
        {"mono, 50 rows", true, 50, true, true, 0, 79},
        {"no hardware cursor", false, 25, false, true, 0, 79},
        {"narrow window", false, 43, true, false, 7, 40},
        {"window to the last column but one", false, 25, true, true, 3, 78},
    };
    const size_t chunks[] = {16384, 61, 1};
    const pc::Settings saved = pc::settings();
    for (const auto& s : setups) {
        for (unsigned seed = 1; seed <= 3; seed++) {
            const std::string input = mixed_input(seed, 40000);
            const Ending want = by_bytes(s, input);
            for (size_t chunk : chunks) {
                SCOPED_TRACE(std::string(s.name) + ", seed " + std::to_string(seed) +
                             ", chunks of " + std::to_string(chunk));
                const Ending got = by_chunks(s, input, chunk);
                EXPECT_TRUE(got.page == want.page);
                EXPECT_TRUE(got.out == want.out);
                EXPECT_EQ(got.xpos, want.xpos);
                EXPECT_EQ(got.ypos, want.ypos);
                EXPECT_EQ(got.winrow, want.winrow);
                EXPECT_EQ(got.lastypos, want.lastypos);
                EXPECT_EQ(got.hw_cursor, want.hw_cursor);
            }
        }
    }
    pc::settings() = saved;
}

}  // namespace
