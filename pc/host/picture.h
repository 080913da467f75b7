// Pictures of the text screen as the VGA card draws it: glyphs of a PC font in cells of 8
// or 9 dots, the 16-colour palette, mode 7 as a monochrome adapter shows it. The .png
// snapshot and the .png transcript draw through here.
#pragma once
#include <string>
#include <vector>

#include "pc/types.h"

namespace pc::host {

// Rows of cells to draw: character then attribute for each, row after row. Any number of
// rows (a transcript is taller than the screen), 1 to 255 columns.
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

// The largest picture drawn: 32768 pixels high, and no more pixels than 80 columns of 9 dots
// that high (about 68 MiB of RGB).
constexpr int MAX_PICTURE_HEIGHT = 32768;
constexpr long MAX_PICTURE_PIXELS = 720L * MAX_PICTURE_HEIGHT;
constexpr int MAX_PICTURE_COLS = 255;

// The RGB of one of the 16 colours of the palette the pictures draw with (0 to 15).
const u8* vga_colour(int index);

// The cells of the screen as it is shown now, with the glyph height of its rows and the
// cursor.
TextCells screen_cells();

// The glyph height the text mode of that many rows uses.
int glyph_height_for_rows(int rows);

// The scan lines of the cell the cursor covers, first to last, for the BIOS's cursor shape on
// glyphs of that height. The BIOS keeps the shape in the terms of the adapter's own cell
// (8 lines on a colour card, 14 on a monochrome one); the card moves the lower lines down to
// the foot of a taller glyph. False when the shape shows no cursor.
bool cursor_lines(u8 start, u8 end, bool mono, int glyph_height, int& first, int& last);

// The cells drawn into image; blinking cells in their visible phase unless options.ice. On
// failure (a bad geometry, a picture over the limit, the font missing) returns false and puts
// the reason in err.
bool render_cells(const TextCells& cells, const PictureOptions& options, Image& image,
                  std::string& err);

// Writes the picture as an 8-bit RGB PNG file. On failure returns false and puts the file's
// name and the reason in err ("NAME: reason"); a partly written file is removed.
bool write_png(const std::string& path, const Image& image, std::string& err);

}  // namespace pc::host
