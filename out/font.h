// The PC's ROM fonts in code page 437, read from the Debian font packages: the VGA 8x16,
// the EGA 8x14 and the BIOS 8x8, each drawn at its own pixel size.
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

// Where the font of that glyph height (16, 14 or 8) lies, and the package it comes in;
// nullptr for another height.
const char* font_path(int height);
const char* font_package(int height);

// The font of that glyph height, read once and kept. On failure returns nullptr and puts a
// message that names the file (and the package that holds it) in err.
const Font* pc_font(int height, std::string& err);

}  // namespace out
