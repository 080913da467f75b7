/*
 * Checks the effects that recolour or read cells already on the screen, plus the attribute helpers
 * behind them. Tests that draw start from a fresh boot, put known text and attributes in screen
 * memory, call one routine, then compare cells, cursor and globals. REVATTR keeps a saved
 * attribute between calls, so its calls must come in pairs.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "video/vidtest.h"

namespace {

TEST(Effects, RevattrReversesAndRestores) {
    // The two nibbles swap places. With BLINKBIT 0 the old foreground loses its top bit on the way
    // to the background: 1Eh gives 61h, but E1h with BLINKBIT 1.
    struct Case {
        u8 attr, blinkbit, reversed;
    } cases[] = {{0x1E, 0, 0x61}, {0x1E, 1, 0xE1}, {0x18, 0, 0x01},
                 {0x70, 0, 0x07}, {0x8F, 1, 0xF8}, {0x8F, 0, 0x78}};
    for (const Case& c : cases) {
        VIDEO.ATTR = c.attr;
        BLINKBIT = c.blinkbit;
        REVATTR();
        EXPECT_EQ(VIDEO.ATTR, c.reversed) << int(c.attr);
        VIDEO.ATTR = 0x55;  // changed in between: the saved value still comes back
        REVATTR();
        EXPECT_EQ(VIDEO.ATTR, c.attr);
    }
}

TEST(Effects, RevattrOfZeroReversesAgain) {
    VIDEO.ATTR = 0x00;
    REVATTR();
    EXPECT_EQ(VIDEO.ATTR, 0x00);
    // A saved attribute of zero counts as nothing saved, so this second call reverses 1Eh instead
    // of bringing 00h back.
    VIDEO.ATTR = 0x1E;
    REVATTR();
    EXPECT_EQ(VIDEO.ATTR, 0x61);
}

TEST(Effects, ColortomonoMapsForModeSeven) {
    // Only the low byte is mapped, and only in mode 7: AB10h becomes AB70h there and stays AB10h
    // in mode 3.
    struct Case {
        u8 mode;
        u16 in, out;
    } cases[] = {{7, 0x1F, 0x70},
                 {3, 0x1F, 0x1F},
                 {7, 0x0F, 0x0F},
                 {7, 0xAB10, 0xAB70},
                 {3, 0xAB10, 0xAB10}};
    pc::init();
    for (const Case& c : cases) {
        pc::wb(pc::BDA_SEG, vt::bda::MODE, c.mode);
        GET_VINFO();
        EXPECT_EQ(COLORTOMONO(c.in), c.out) << int(c.mode) << " " << c.in;
    }
}

TEST(Effects, VidcurtainFillsTheWindowWithTheMappedCell) {
    vt::boot(25, 80, 7);
    WINDOW_(1, 2, 0, 4, 79);
    WINGOTOXY(5, 1);
    // Mode 7 turns attribute 1Fh into 70h, so each cell is 70B1h. The fill stops at window row 4
    // and homes the cursor.
    VIDCURTAIN(0xB1, 0x1F);
    EXPECT_EQ(vt::cell(2, 0), 0x70B1);
    EXPECT_EQ(vt::cell(4, 79), 0x70B1);
    EXPECT_EQ(vt::cell(5, 0), 0x0720);
    EXPECT_EQ(VIDEO.XPOS, 0);
    EXPECT_EQ(VIDEO.YPOS, 0);
}

TEST(Effects, ShadowLiesOneRowBelowAndOneColumnLeft) {
    vt::boot();
    VIDEO.ATTR = 0x1F;
    // Dots in attribute 30h show both that the shadow changes attributes alone and where it ends.
    for (int r = 0; r < 25; ++r) vt::put_text(r, 0, std::string(80, '.'), 0x30);
    WINGOTOXY(0, 0);
    WRTSTRXY_SHADOW("ab", 5, 3);
    EXPECT_EQ(vt::cell(3, 5), 0x1F00 | 'a');
    EXPECT_EQ(vt::cell(3, 6), 0x1F00 | 'b');
    EXPECT_EQ(vt::cell(4, 3), 0x3000 | '.');
    EXPECT_EQ(vt::cell(4, 4), 0x0700 | '.');
    EXPECT_EQ(vt::cell(4, 5), 0x0700 | '.');
    EXPECT_EQ(vt::cell(4, 6), 0x3000 | '.');
    EXPECT_EQ(VIDEO.XPOS, 0);
    EXPECT_EQ(VIDEO.YPOS, 0);
    // At column 0 the shadow starts under the text; a plain write after it has none.
    WRTSTRXY_SHADOW("c", 0, 10);
    EXPECT_EQ(vt::attr(11, 0), 0x07);
    WRTSTRXY("d", 0, 15);
    EXPECT_EQ(vt::attr(16, 0), 0x30);
}

TEST(Effects, ShadowbottomOfAnEmptyStringChangesNothing) {
    vt::boot();
    vt::put_text(2, 0, "xy", 0x30);
    const u8 empty[] = {0, 0};
    SHADOWBOTTOM(0, 2, empty);
    EXPECT_EQ(vt::attr(2, 0), 0x30);
    // Character and attribute pairs, ended by a zero character. Only their number matters to the
    // shadow: x and y stay, and just their attributes become 07h.
    const u8 two[] = {'a', 1, 'b', 1, 0, 0};
    SHADOWBOTTOM(0, 2, two);
    EXPECT_EQ(vt::cell(2, 0), 0x0700 | 'x');
    EXPECT_EQ(vt::cell(2, 1), 0x0700 | 'y');
}

TEST(Effects, GetwordfromscreenReadsTheCell) {
    vt::boot();
    WINDOW_(1, 1, 0, 24, 79);
    vt::put_text(3, 4, "Q", 0x5A);
    // Coordinates are relative to the window, whose top is row 1, so y 2 reads screen row 3.
    EXPECT_EQ(GETWORDFROMSCREEN(4, 2, "x"), 0x5A00 | 'Q');
    EXPECT_EQ(VIDEO.YPOS, 2);
    EXPECT_EQ(GETWORDFROMSCREEN(0, 0, ""), 0);
    EXPECT_EQ(vt::ch(3, 4), 'Q');
}

TEST(Effects, ReadlineTakesTheRowAndHighlightsIt) {
    struct Case {
        const char* what;
        // A std::string built with an explicit length can hold the zero byte that one case needs
        // inside the row.
        std::string row;
        u16 wholeline;
        std::string tag;
        int highlighted;  // cells from column 0 with attribute XOR 7Fh
    } cases[] = {
        {"first word", "two words", 0, "two", 3},
        {"whole line", "two words", 1, "two words" + std::string(71, ' '), 80},
        {"a leading space", " lead", 0, "", 1},
        {"stops at CR", "ab\rcd", 1, "ab", 2},
        {"stops at zero", std::string("ab\0cd", 5), 1, "ab", 2},
        {"80 letters", std::string(80, 'L'), 0, std::string(80, 'L'), 80},
    };
    for (const Case& c : cases) {
        vt::boot();
        vt::put_text(6, 0, c.row, 0x1E);
        READLINE(6, c.wholeline);
        EXPECT_EQ(std::string(TAGLIN), c.tag) << c.what;
        for (int col = 0; col < 80; ++col) {
            // Cells past the text keep the 07h of the blank screen, so a whole-line read turns
            // them into 78h.
            u8 base = col < int(c.row.size()) ? 0x1E : 0x07;
            EXPECT_EQ(vt::attr(6, col), col < c.highlighted ? base ^ 0x7F : base)
                << c.what << " column " << col;
        }
        READLINE(6, c.wholeline);  // a second read gives the attributes back
        if (!c.tag.empty()) {
            EXPECT_EQ(vt::attr(6, 0), 0x1E) << c.what;
        }
    }
}

TEST(Effects, ReadlineKeepsAtMost140Characters) {
    pc::init();
    vt::set_screen(25, 200);
    WININIT();
    vt::put_text(0, 0, std::string(200, 'w'), 0x07);
    // The limit applies to the text in TAGLIN, not to the highlight: all 200 columns are still
    // inverted, the last from 07h to 78h.
    READLINE(0, 1);
    EXPECT_EQ(std::strlen(TAGLIN), 140u);
    EXPECT_EQ(vt::attr(0, 199), 0x78);
}

TEST(Effects, ReadlineOfAnEmptyStartInModeSevenMarksIt) {
    vt::boot(25, 80, 7);
    vt::put_text(1, 0, " x", 0x07);
    READLINE(1, 0);
    // The marked cell becomes 70h here, not the 78h that XOR 7Fh would give.
    EXPECT_EQ(vt::attr(1, 0), 0x70);
    EXPECT_EQ(vt::attr(1, 1), 0x07);
}

}  // namespace
