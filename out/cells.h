// A grid of text cells, the one thing every output draws: a character and an attribute per
// cell (as they lie in a PC's video memory), any width and height. A screen, a page of a
// transcript or a canvas of art are all one of these.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace out {

using u8 = std::uint8_t;

// A 24-bit colour.
struct Rgb {
    u8 r = 0, g = 0, b = 0;
    bool operator==(const Rgb&) const = default;
};
// A cell's own colours, in the place of its attribute's palette colours.
struct ColourPair {
    Rgb fg, bg;
    bool operator==(const ColourPair&) const = default;
};

struct Cells {
    int rows = 0, cols = 0;
    bool mono = false;      // monochrome attributes (mode 7)
    int glyph_height = 16;  // 16 for 25 rows, 14 for 28, 8 for 43 and 50
    std::vector<u8> bytes;  // rows * cols * 2: character then attribute, row after row
    // Empty, or one pair per cell: drawn in the place of the attribute's colours.
    std::vector<ColourPair> colours;
    bool cursor_visible = false;  // the hardware cursor, drawn only where asked for
    int cursor_row = 0, cursor_col = 0;
    u8 cursor_start = 0, cursor_end = 0;  // its scan lines, as the BIOS keeps them

    const u8* row(int r) const { return bytes.data() + size_t(r) * size_t(cols) * 2; }
    bool operator==(const Cells&) const = default;
};

// A row of cells to write, without a grid of its own: cols cells at p.
struct Row {
    const u8* cells = nullptr;
    size_t cols = 0;
    bool mono = false;
    bool ice = false;                     // the blink bit gives a bright background
    const ColourPair* colours = nullptr;  // none, or the cells' own colours, one a cell
};

// Rows of a grid as a Row (with the grid's own colours, when it has them).
inline Row row_of(const Cells& c, int r, bool ice = false) {
    const ColourPair* own =
        c.colours.empty() ? nullptr : c.colours.data() + size_t(r) * size_t(c.cols);
    return {c.row(r), size_t(c.cols), c.mono, ice, own};
}

// The glyph height the text mode of that many rows uses.
inline int glyph_height_for_rows(int rows) {
    if (rows == 28) return 14;
    if (rows == 43 || rows == 50) return 8;
    return 16;
}

}  // namespace out
