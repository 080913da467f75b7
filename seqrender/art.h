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

namespace sr {

enum class Kind { Ansi, Avatar, Pcboard, Bin };
enum class Layout { Canvas, Screen };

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

// What the drawing does over time: the animation, and the rows a screen's transcript holds.
class DrawListener {
  public:
    // The first `consumed` bytes of the content are drawn and the grid looks like `cells`:
    // called about every `every` bytes asked for, and once at the end.
    virtual void progress(std::uint64_t consumed, const out::Cells& cells) = 0;
    // The screen layout only: a row scrolled off the screen's top (cols cells, character then
    // attribute), and the whole screen was cleared after its rows were handed over.
    virtual void row_left(const out::u8* cells, int cols) = 0;
    virtual void page_ended() = 0;

  protected:
    ~DrawListener() = default;
};

// Reads a file's bytes; name's extension helps choose its kind. The final grid in result (a
// canvas: the whole art; a screen: the last screen), every choice in info. With a listener,
// the drawing is told as it goes, every `every` bytes. False with the reason in err for a
// file that cannot be read as art (the limits of a canvas passed, say).
bool read_art(std::span<const std::uint8_t> bytes, const std::string& name,
              const ReadOptions& options, ArtInfo& info, out::Cells& result, DrawListener* listener,
              std::uint64_t every, std::string& err);

}  // namespace sr
