// The interpreter of art: ANSI escape sequences, AVATAR codes (with ANSI inside) and PCBoard
// attribute codes, drawn on a Grid. The file's bytes are in memory, so a code is read with
// its operands at once; a code cut off by the end of the file is consumed without effect.
#pragma once
#include <cstdint>
#include <span>

#include "seqrender/canvas.h"
#include "seqrender/draw.h"

namespace sr {

class Interp {
  public:
    // term: control bytes act as on a terminal (BS moves left, BEL and NUL show nothing)
    // instead of being drawn as glyphs, as the scene's renderers draw them on a canvas.
    Interp(Grid& grid, Kind kind, bool lf_is_crlf, bool term);

    // Draws the bytes; with a listener, tells it the drawing about every `every` bytes and
    // once at the end. Stops early when the grid stops (a limit, an animation seen).
    void run(std::span<const std::uint8_t> bytes, DrawListener* listener, std::uint64_t every);

  private:
    using u8 = std::uint8_t;
    size_t step(const u8* p, size_t i, size_t n);
    size_t escape(const u8* p, size_t i, size_t n);
    size_t avatar(const u8* p, size_t i, size_t n);
    size_t pcboard(const u8* p, size_t i, size_t n);
    void text(u8 c);
    void csi(u8 final, const int* v, int np);
    void sgr(const int* v, int np);
    void extended_colour(bool fg, const int* v, int np, int& k);
    void set_attr(u8 a);
    void compose();
    int down_limit() const { return grid_.row_limit() - 1; }

    Grid& grid_;
    Kind kind_;
    bool lf_is_crlf_, term_;
    int saved_row_ = 0, saved_col_ = 0;
    u8 base_ = 7;  // the attribute before reverse video
    bool inverse_ = false;
    bool playing_ = false;        // an AVATAR pattern is being drawn
    std::uint64_t repeated_ = 0;  // bytes drawn again by AVATAR repeats and patterns
    bool repeat_allowed(std::uint64_t n);
};

}  // namespace sr
