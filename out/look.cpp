/*
 * Turns an attribute byte into palette colours, blink and underline, and those into RGB, hex text
 * or a terminal sequence. The rules sit in make_look, which fills the constant table LOOKS;
 * attr_look then only indexes it, so the references and hex pointers handed out stay valid for the
 * whole run. append_sgr works from a finished Look and needs no mono or ice flag.
 */
#include "out/look.h"

#include <cstdio>

namespace out {

namespace {

constexpr u8 PALETTE[16][3] = {
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
};
// A monochrome screen's three levels, as palette colours.
constexpr int MONO_BLACK = 0, MONO_NORMAL = 7, MONO_INTENSE = 15;

constexpr Look make_look(u8 attr, bool mono, bool ice) {
    Look l;
    const bool blink_bit = attr & 0x80;
    if (!mono) {
        l.fg = attr & 15;
        // Attribute 9Fh gives background 1 with blink, or background 9 without blink under ice.
        l.bg = (attr >> 4) & (ice ? 15 : 7);
        l.blink = blink_bit && !ice;
        return l;
    }
    const int fg = attr & 7, bg = (attr >> 4) & 7;
    // Tested before blink and intensity, so 08h, 80h and 88h stay plain black too.
    if (fg == 0 && bg == 0) {
        l.fg = l.bg = MONO_BLACK;
        return l;
    }
    if (fg == 0 && bg == 7) {
        l.fg = MONO_BLACK;
        l.bg = ice && blink_bit ? MONO_INTENSE : MONO_NORMAL;
    } else {
        l.fg = attr & 8 ? MONO_INTENSE : MONO_NORMAL;
        l.bg = MONO_BLACK;
        // Bit 3 is not in fg, so 09h is underlined as 01h is, but 11h is not.
        l.underline = fg == 1 && bg == 0;
    }
    l.blink = blink_bit && !ice;
    return l;
}

// Every attribute's look, for colour and mono, without and with ice; made by the compiler,
// so that a start computes none of it.
struct Looks {
    Look of[2][2][256];
    char hex[16][8] = {};
    constexpr Looks() {
        for (int m = 0; m < 2; m++)
            for (int i = 0; i < 2; i++)
                for (int a = 0; a < 256; a++) of[m][i][a] = make_look(u8(a), m == 1, i == 1);
        constexpr char DIGITS[] = "0123456789abcdef";
        for (int c = 0; c < 16; c++) {
            // Seven characters are filled; the eighth stays zero and ends the string.
            hex[c][0] = '#';
            for (int k = 0; k < 3; k++) {
                hex[c][1 + 2 * k] = DIGITS[PALETTE[c][k] >> 4];
                hex[c][2 + 2 * k] = DIGITS[PALETTE[c][k] & 15];
            }
        }
    }
};
constexpr Looks LOOKS;

void append_number(std::string& out, int n) {
    char buf[12];
    const int len = std::snprintf(buf, sizeof buf, "%d", n);
    out.append(buf, size_t(len));
}

}  // namespace

const u8* palette_rgb(int index) {
    return PALETTE[index & 15];
}

const char* palette_hex(int index) {
    return LOOKS.hex[index & 15];
}

const Look& attr_look(u8 attr, bool mono, bool ice) {
    return LOOKS.of[mono][ice][attr];
}

void append_sgr(std::string& out, const Look& l) {
    // Palette 12 becomes ANSI 9, written as 91 for foreground or 101 for background.
    const int fg = ansi_of(l.fg), bg = ansi_of(l.bg);
    out += "\x1b[0;";
    append_number(out, fg < 8 ? 30 + fg : 90 + fg - 8);
    out += ';';
    append_number(out, bg < 8 ? 40 + bg : 100 + bg - 8);
    if (l.underline) out += ";4";
    if (l.blink) out += ";5";
    out += 'm';
}

}  // namespace out
