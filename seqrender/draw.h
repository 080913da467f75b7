// What a drawing of art is and what it tells as it goes: the kinds of art, the two layouts,
// and the listener of the drawing (seqrender/art.h reads a file with them).
#pragma once
#include <cstdint>

#include "out/cells.h"

namespace sr {

enum class Kind { Ansi, Avatar, Pcboard, Bin };
enum class Layout { Canvas, Screen };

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

}  // namespace sr
