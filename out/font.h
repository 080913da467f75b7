// The PC's ROM fonts in code page 437: the VGA 8x16, the EGA 8x14 and the BIOS 8x8, drawn
// from the Debian font packages when the outputs are built and kept in the program.
#pragma once
#include <array>
#include <string>

#include "out/cells.h"

namespace out {

struct Font {
    int height = 0;
    // Per character code, one byte a scan line, the leftmost dot in bit 7.
    std::array<std::array<u8, 16>, 256> glyphs{};
};

// The file the font of that glyph height (16, 14 or 8) was drawn from, and the package it
// comes in; nullptr for another height.
const char* font_path(int height);
const char* font_package(int height);

// The font of that glyph height. For another height returns nullptr and puts a message in
// err.
const Font* pc_font(int height, std::string& err);

}  // namespace out
