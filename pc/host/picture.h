// Pictures of the text screen as the VGA card draws it: glyphs of a PC font in cells of 8
// or 9 dots, the 16-colour palette, mode 7 as a monochrome adapter shows it. The .png
// snapshot and the .png transcript draw through here.
#pragma once
#include <string>
#include <vector>

#include "pc/types.h"

namespace pc::host {

// Rows of cells to draw: character then attribute for each, row after row. Any number of
// rows (a transcript is taller than the screen).
struct TextCells {
    int rows = 0, cols = 0;
    bool mono = false;            // mode 7: drawn as a monochrome adapter shows it
    int glyph_height = 16;        // 16 for 25 rows, 14 for 28, 8 for 43 and 50
    std::vector<u8> bytes;        // rows * cols * 2
    bool cursor_visible = false;  // the hardware cursor, drawn only when asked for
    int cursor_row = 0, cursor_col = 0;
    u8 cursor_start = 0, cursor_end = 0;  // its scan lines, as the BIOS keeps them
};

struct PictureOptions {
    int dots = 9;         // 8 or 9 dots a cell; with 9 the 9th column of C0h-DFh repeats the 8th
    bool ice = false;     // the blink bit gives a bright background instead
    bool cursor = false;  // draw the hardware cursor when it is visible
};

// An RGB picture, 3 bytes a pixel, row after row.
struct Image {
    int width = 0, height = 0;
    std::vector<u8> rgb;
};

// The glyph height the text mode of that many rows uses.
int glyph_height_for_rows(int rows);

// The cells drawn; blinking cells in their visible phase unless options.ice.
Image render_cells(const TextCells& cells, const PictureOptions& options);

// Writes the picture as a PNG file. On failure returns false and puts a message that names
// the file in err.
bool write_png(const std::string& path, const Image& image, std::string& err);

}  // namespace pc::host
