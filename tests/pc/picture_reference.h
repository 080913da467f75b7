// The tests' own model of a VGA text picture: the PC fonts read from the font files with
// FreeType's grey rasteriser (apart from the code under test), the palette and the
// monochrome looks as the adapters show them, and PNG files decoded with libpng.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "out/picture.h"

namespace picref {

using u8 = std::uint8_t;
using u32 = std::uint32_t;

// Dots of the 256 glyphs of a height: glyph[ch][line] bit 7 the leftmost.
struct Glyphs {
    int height = 0;
    std::array<std::array<u8, 16>, 256> glyph{};
};
// The font of that glyph height (16, 14, 8); an empty one (height 0) when it cannot be read,
// with the reason in err.
const Glyphs& glyphs(int height, std::string& err);

// Colours as 0xRRGGBB.
struct Look {
    u32 fg = 0, bg = 0;
    bool underline = false;
};
Look look(u8 attr, bool mono, bool ice);

struct Picture {
    int width = 0, height = 0;
    std::vector<u8> rgb;
    u32 at(int x, int y) const {
        const u8* p = &rgb[(size_t(y) * size_t(width) + size_t(x)) * 3];
        return u32(p[0]) << 16 | u32(p[1]) << 8 | p[2];
    }
};
// A PNG file decoded as 8-bit RGB; false with libpng's message in err.
bool read_png(const std::string& path, Picture& pic, std::string& err);

// The picture the cells make (without the cursor), from the model above.
Picture expected(const out::Cells& cells, const out::PictureOptions& options, std::string& err);
// Where two pictures first differ, as text; empty when they are the same.
std::string difference(const Picture& got, const Picture& want);

}  // namespace picref
