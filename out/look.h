// The look of a PC attribute, once for every output: the 16 colours of the palette (in the
// PC's order: bit 0 blue, 1 green, 2 red, 3 bright), and what an attribute shows in colour
// and on a monochrome adapter (mode 7). The terminal, the text forms and the pictures all
// draw from here.
#pragma once
#include <cstdint>
#include <string>

#include "out/cells.h"

namespace out {

// The RGB of one of the 16 colours (0 to 15): the VGA's text palette, the DAC's 6-bit
// levels 00h, 15h, 2Ah and 3Fh as 8-bit 00, 55, AA and FF; colour 6 is brown, its green at
// half.
const u8* palette_rgb(int index);
// The colour as #rrggbb.
const char* palette_hex(int index);
// The ANSI (SGR) colour number of a palette colour: bit 0 red, 1 green, 2 blue, +8 bright.
constexpr int ansi_of(int index) {
    return (index & 8) | ((index & 1) << 2) | (index & 2) | ((index & 4) >> 2);
}

// How an attribute looks: palette colours, blink, underline.
struct Look {
    int fg = 7, bg = 0;
    bool blink = false, underline = false;
    bool operator==(const Look&) const = default;
};

// Colour: 16 foregrounds, 8 backgrounds, bit 7 blink; with ice the blink bit gives a bright
// background instead. Monochrome, as the monochrome adapter shows it: black for foreground
// and background 000, reverse (black on normal) for foreground 000 on background 111, else
// normal or intense light on black, underlined only for foreground 001 on background 000.
const Look& attr_look(u8 attr, bool mono, bool ice = false);

// Appends the SGR sequence that sets the look from scratch (it starts with a reset).
void append_sgr(std::string& out, const Look& look);

}  // namespace out
