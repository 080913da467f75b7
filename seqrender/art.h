// Reading an art file or a capture as its kind is meant to be read: the SAUCE record read,
// never drawn; ANSI art, AVATAR, PCBoard and BIN laid out on a canvas of the art's width
// (as tall as the art goes, nothing scrolls), or a capture or an animation played on a
// screen that scrolls, as a terminal showed it. An interpreter of its own: nothing here
// follows the filter's rules.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "out/cells.h"
#include "out/sauce.h"
#include "seqrender/draw.h"

namespace sr {

// What the user chose; each choice left unset is made by the file (SAUCE, extension,
// content).
struct ReadOptions {
    std::optional<Layout> layout;
    std::optional<int> width;        // columns of the canvas
    std::optional<int> font_height;  // 16, 14 or 8 scan lines
    std::optional<int> dots;         // 8 or 9
    std::optional<bool> ice;
    std::optional<bool> lf_is_crlf;  // LF returns to the first column too
    std::optional<Kind> kind;
};

// What the file was read as: every choice, for the json line.
struct ArtInfo {
    Kind kind = Kind::Ansi;
    Layout layout = Layout::Canvas;
    int width = 80;  // columns
    int height = 0;  // rows of the result
    int dots = 8;    // 8 or 9
    bool ice = false;
    int font_height = 16;  // 16, 14 or 8
    std::string font;      // the font's name ("IBM VGA", ...)
    bool lf_is_crlf = false;
    bool truecolour = false;             // some cell has a 24-bit colour of its own
    int cursor_row = 0, cursor_col = 0;  // where the drawing left the cursor (maybe below)
    std::uint64_t content = 0;           // bytes of the file before its SAUCE part
    std::optional<out::SauceRecord> sauce;
};

// Reads a file's bytes; name's extension helps choose its kind. The final grid in result (a
// canvas: the whole art; a screen: the last screen), every choice in info. With a listener,
// the drawing is told as it goes, every `every` bytes. False with the reason in err for a
// file that cannot be read as art.
//
// The choices, each made by the options first:
// - kind: a SAUCE PCBoard, AVATAR or BinaryText file is one; then the extension (.avt,
//   .pcb, .bin); else ANSI (ASCII text among it). Text art ends at its first 1Ah.
// - width: SAUCE TInfo1 of a character file (twice the file type of a BinaryText one); 0
//   is none: 80 columns, 160 for BIN. A width past MAX_COLS (1000) is refused, as is a
//   SAUCE record cut short (its name within the file's last 127 bytes).
// - iCE and letter spacing from the record's flags (8 dots when it has no preference); the
//   font from its name: IBM VGA 8x16, IBM EGA 8x14, IBM VGA50 and IBM EGA43 8x8, code-page
//   forms ("IBM VGA 437") alike; any other name, or none, 8x16 as "IBM VGA".
// - LF returns to the first column too when the content has no CR.
// - layout: see seqrender/art.cpp. A screen is 25 rows (50 with an 8-line font) of the width;
//   its clear hands the rows down to its last non-blank one to row_left, then page_ended.
// - limits of a canvas (seqrender/canvas.h): 1000 columns, 100,000 rows, 10 million cells;
//   art that draws past them is refused.
// An AVATAR file starts in cyan on black (attribute 3), as after its clear code.
// When the layout is left to the drawing and a listener is given, the art is drawn once to
// choose and once more for the listener, which hears only the drawing that stands.
bool read_art(std::span<const std::uint8_t> bytes, const std::string& name,
              const ReadOptions& options, ArtInfo& info, out::Cells& result, DrawListener* listener,
              std::uint64_t every, std::string& err);

}  // namespace sr
