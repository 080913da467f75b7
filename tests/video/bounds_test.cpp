// Whatever the cursor, the window edges, the screen geometry or the text, the screen
// routines write nothing outside the current page.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "video/vidtest.h"

namespace {

// The bytes the screen routines may change: the page (with its offset wrapping inside the
// segment) and the cursor words of the BIOS data area; the timer tick count may move too.
std::vector<u8> allowed_bytes() {
    std::vector<u8> ok(pc::MEM_SIZE, 0);
    // The offset wraps as 16 bits: with PAGEOFS 0xFF00, i = 0x100 marks offset 0 of the segment.
    // After 0x10000 bytes the whole segment is marked, so the loop can stop there for larger
    // pages.
    const u32 bytes = u32(VIDEO.ROWS) * VIDEO.COLS * 2;
    for (u32 i = 0; i < bytes && i < 0x10000; ++i)
        ok[pc::lin(VIDEO.VSEG, u16(VIDEO.PAGEOFS + i))] = 1;
    for (u32 a = 0x450; a < 0x460; ++a) ok[a] = 1;
    for (u32 a = 0x46C; a < 0x471; ++a) ok[a] = 1;
    return ok;
}

// Describes the first byte outside the allowed ones that differs from the snapshot.
std::string first_stray_write(const std::vector<u8>& before, const std::vector<u8>& ok) {
    // An empty string means no stray write. A byte written with the value it already had does not
    // show.
    const u8* b = before.data();
    const u8* k = ok.data();
    for (u32 a = 0; a < pc::MEM_SIZE; ++a)
        if (pc::RAM[a] != b[a] && !k[a]) {
            char buf[64];
            snprintf(buf, sizeof buf, "byte %05X changed %02X -> %02X", a, before[a], pc::RAM[a]);
            return buf;
        }
    return "";
}

std::vector<u8> snapshot() {
    return std::vector<u8>(pc::RAM, pc::RAM + pc::MEM_SIZE);
}

// Marker words directly before and after an 80 x 25 page must outlive each mix of window, scroll
// setting and cursor position.
TEST(Bounds, CanariesAroundThePageSurviveTheExtremes) {
    pc::init();
    const u16 pageofs = 0x1000;
    vt::set_screen(25, 80, 3, pageofs);
    WININIT();
    // The page takes 25 * 80 * 2 = 4000 bytes, from 0x1000 to 0x1F9F, so the markers sit at 0x0FFE
    // and 0x1FA0, touching it on both sides.
    const u16 lo = pageofs - 2, hi = pageofs + 4000;
    pc::ww(0xB800, lo, 0xCAFE);
    pc::ww(0xB800, hi, 0xBEEF);
    // More than three rows of 80, so a text begun near the bottom has to deal with the end of the
    // page.
    std::string line(300, 'x');

    // Besides ordinary windows there are a single cell in the last corner, edges far beyond the
    // screen, one with top and bottom as well as left and right swapped, and an inactive one.
    struct Window {
        u8 active, top, left, bottom, right;
    } windows[] = {{1, 0, 0, 24, 79},   {1, 1, 0, 24, 79},    {1, 24, 79, 24, 79},
                   {1, 0, 0, 255, 255}, {1, 200, 200, 10, 5}, {1, 24, 250, 30, 255},
                   {0, 0, 0, 24, 79}};
    for (const Window& w : windows) {
        for (u8 noscroll : {0, 1}) {
            WINDOW_(1, w.top, w.left, w.bottom, w.right);
            // Set after the call, which passes 1 for each case, while the last case wants 0.
            WINDOW.ACTIVE = w.active;
            VIDEO.NOSCROLL = noscroll;
            for (u16 y : {0, 24, 25, 98, 254, 255, 256, 1000}) {
                for (u16 x : {0, 79, 80, 160, 255, 300}) {
                    VIDEO.XPOS = x;
                    VIDEO.YPOS = y;
                    WRTSTR(line.c_str());
                    // The text before may have moved the cursor, so each piece is started from the
                    // same extreme position again.
                    VIDEO.XPOS = x;
                    VIDEO.YPOS = y;
                    WRTSTR("\t\t\n\n\b\r");
                    VIDEO.XPOS = x;
                    VIDEO.YPOS = y;
                    WINCLREOL();
                    WINCLRTOENDOFSCRN();
                    WRTSTRXY_SHADOW("shadow", x, y);
                    GETWORDFROMSCREEN(x, y, "ab");
                    READLINE(y, x & 1);
                    WINSCRLUP();
                    WINSCRLDN();
                    // Checked at each position, so that a failure names the window's top row and
                    // the cursor that caused it.
                    ASSERT_EQ(pc::rw(0xB800, lo), 0xCAFE) << int(w.top) << " " << x << "," << y;
                    ASSERT_EQ(pc::rw(0xB800, hi), 0xBEEF) << int(w.top) << " " << x << "," << y;
                }
            }
            WINCLS();
            WINFLS('#', 0x1F);
            VIDCURTAIN(0xB0, 0x70);
        }
    }
    // The calls that work on the whole window come after the checks in the loops; without these
    // two, the last round of them would go unchecked.
    ASSERT_EQ(pc::rw(0xB800, lo), 0xCAFE);
    ASSERT_EQ(pc::rw(0xB800, hi), 0xBEEF);
}

// Each config sets up a screen, copies the whole memory, runs 150 random calls and then looks for
// changes outside the page. The seed is fixed, so with the same build a failing config comes back
// under the same number.
TEST(Bounds, RandomGeometryWindowsCursorsAndTexts) {
    std::mt19937 rng(20240611);
    // A value listed twice comes up twice as often: 80 columns in 2 of 8 draws.
    auto pick = [&](std::initializer_list<int> v) { return v.begin()[rng() % v.size()]; };
    // Gives 0 to n - 1, so n must be above 0.
    auto any = [&](int n) { return int(rng() % u32(n)); };

    for (int config = 0; config < 120; ++config) {
        pc::init();
        const u8 mode = u8(pick({3, 7}));
        const int cols = pick({0, 1, 2, 40, 80, 80, 132, 255});
        const int rowbyte = pick({0, 0, 1, 24, 42, 49, 127, 255});
        // Clearing the low bit keeps a random offset on a whole cell of two bytes. From 0xFF00
        // only 256 bytes are left before the page wraps to the start of the segment.
        const u16 pageofs = u16(pick({0, 0, 0x1000, 0x7D00, 0xFF00, any(0x10000) & ~1}));
        pc::wb(pc::BDA_SEG, vt::bda::MODE, mode);
        pc::ww(pc::BDA_SEG, vt::bda::COLS, u16(cols));
        pc::ww(pc::BDA_SEG, vt::bda::PAGE_START, pageofs);
        pc::wb(pc::BDA_SEG, vt::bda::ROWS_MINUS1, u8(rowbyte));
        if (any(4) == 0) {
            VIDEO.VIRTUAL = 1;
            VIDEO.VIRTSEG = u16(pick({0x5000, 0x9000, 0xF000}));
        }
        WININIT();
        // Two configs in three get edges in no order and of any byte value. The next line replaces
        // them in one of three, so 2 in 9 keep the window that WININIT left.
        if (any(3)) WINDOW_(1, u16(any(256)), u16(any(256)), u16(any(256)), u16(any(256)));
        if (any(3) == 0) WINDOW_(1, 1, 0, u16(VIDEO.ROWS - 1), u16(VIDEO.COLS - 1));
        // Something to scroll and read back.
        for (u32 i = 0; i < 4000; i += 2) pc::ww(VIDEO.VSEG, u16(VIDEO.PAGEOFS + i), u16(rng()));
        // Both are taken after the set-up and the fill, whose writes must not count. One map
        // serves all the steps, as none of them assigns the page's size, segment or offset.
        const std::vector<u8> ok = allowed_bytes();
        const std::vector<u8> before = snapshot();
        std::string log;

        for (int step = 0; step < 150; ++step) {
            int op = any(20);
            log += std::to_string(op) + " ";
            // Two separate draws: three texts in four have 0 to 3 characters, the others up to
            // 319, enough to run over several rows.
            std::string text(size_t(any(4) ? any(4) : any(320)), ' ');
            for (char& c : text) {
                // From 1 to 255, never 0, so that c_str() hands over the full length.
                c = char(1 + any(255));
                if (c == '\a') c = '\t';  // the bell would go to the test's output
            }
            u16 x = u16(pick({0, 1, 79, 80, 81, 200, 255, any(300)}));
            u16 y = u16(pick({0, 1, 24, 25, 49, 98, 200, 255, any(1000)}));
            switch (op) {
                case 0:
                    VIDEO.XPOS = x, VIDEO.YPOS = y;
                    break;
                case 1:
                    WINGOTOXY(x, y);
                    break;
                case 2:
                case 3:
                    WRTSTR(text.c_str());
                    break;
                case 4:
                    WRTSTRXY(text.c_str(), x, y);
                    break;
                case 5:
                    WRTSTRXY_SHADOW(text.c_str(), x, y);
                    break;
                case 6: {
                    std::vector<u8> cells(text.begin(), text.end());
                    // With two zeros a reader that goes by pairs meets a zero character after odd
                    // lengths too: 3 bytes of text put it at index 4.
                    cells.push_back(0);
                    cells.push_back(0);
                    W2VRAM(x, y, cells.data());
                    break;
                }
                case 7:
                    WINCLREOL();
                    break;
                case 8:
                    WINCLRTOENDOFSCRN();
                    break;
                case 9:
                    any(2) ? WINSCRLUP() : WINSCRLDN();
                    break;
                case 10:
                    any(2) ? WINCLS() : WINFLS(u16(rng()), u16(rng()));
                    break;
                case 11:
                    // Written straight into the record, so that the routines meet edges such as a
                    // top below the bottom.
                    WINDOW.TOP = u8(any(256));
                    WINDOW.LEFT = u8(any(256));
                    WINDOW.BOTTOM = u8(any(256));
                    WINDOW.RIGHT = u8(any(256));
                    break;
                case 12:
                    WINDOW.ACTIVE = u8(any(2));
                    break;
                case 13:
                    VIDEO.OPTIONS = u16(any(16));
                    VIDEO.NOSCROLL = u8(any(2));
                    VIDEO.ATTR = u8(rng());
                    break;
                case 14:
                    GETWORDFROMSCREEN(x, y, text.c_str());
                    break;
                case 15:
                    READLINE(y, u16(any(2)));
                    break;
                case 16: {
                    std::vector<u8> cells(text.begin(), text.end());
                    cells.push_back(0);
                    SHADOWBOTTOM(x, y, cells.data());
                    break;
                }
                case 17:
                    RANGECHECK_XPOS(), REVATTR();
                    break;
                case 18:
                    vid::draw_repeat(u8(text.empty() ? 'r' : text[0]), u16(any(3000)));
                    break;
                case 19:
                    // Passed with its length, which may be 0, and without relying on a NUL.
                    vid::draw_text(reinterpret_cast<const u8*>(text.data()), u16(text.size()));
                    break;
            }
        }
        // Compared once per config, as it goes through the whole memory; the log then gives the
        // calls in their order.
        std::string stray = first_stray_write(before, ok);
        ASSERT_EQ(stray, "") << "config " << config << " mode " << int(mode) << " cols " << cols
                             << " rowbyte " << rowbyte << " pageofs " << pageofs << " vseg "
                             << VIDEO.VSEG << " ops " << log;
    }
}

}  // namespace
