// Pictures of text cells as the VGA card draws them: glyphs of a PC font in cells of 8 or 9
// dots, the 16-colour palette, mode 7 as a monochrome adapter shows it (out/look.h). The
// .png snapshot, the .png transcript and the recording draw through here.
#pragma once
#include <string>
#include <vector>

#include "out/cells.h"
#include "out/sink.h"

namespace out {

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

// The scan lines of the cell the cursor covers, first to last, for the BIOS's cursor shape on
// glyphs of that height. The BIOS keeps the shape in the terms of the adapter's own cell
// (8 lines on a colour card, 14 on a monochrome one); the card moves the lower lines down to
// the foot of a taller glyph. False when the shape shows no cursor.
bool cursor_lines(u8 start, u8 end, bool mono, int glyph_height, int& first, int& last);

// The cells drawn into image (a cell's own colours, when it has them, in the place of its
// attribute's); blinking cells in their visible phase unless options.ice. On
// failure (a bad geometry, a picture over the limit, the font missing) returns false and puts
// the reason in err.
bool render_cells(const Cells& cells, const PictureOptions& options, Image& image,
                  std::string& err);

// Draws the cells straight into a PNG in the sink, a row of cells at a time: the palette
// is the colours the picture shows (4 bits a pixel or fewer), told to the encoder, with no
// RGB picture in between. Cells with colours of their own (or a cursor to draw) go through
// render_cells and the writer below instead. The pixels are render_cells' in every case;
// drawn straight, the picture may be as high as a PNG (MAX_PNG_SIDE), memory bounded by the
// writer (PNG_HELD_BYTES, out/png.h).
bool write_cells_png(ByteSink& sink, const Cells& cells, const PictureOptions& options,
                     std::string& err);

// Writes the picture as a PNG into the sink: of 4 bits a pixel on a palette when it has at
// most 16 colours (a text screen), else of 24-bit RGB. On failure returns false and puts the
// reason in err.
bool write_png(ByteSink& sink, const Image& image, std::string& err);
// Writes the picture to the output file named path (out/outfile.h). On failure returns
// false and puts the file's name and the reason in err ("NAME: reason"); the old file stays.
bool write_png(const std::string& path, const Image& image, std::string& err);

}  // namespace out
