// PNG pictures written into a byte sink, compressed with libdeflate: palette pictures packed
// to the fewest bits a pixel their palette needs (a 16-colour text screen: 4 bits), and 24-bit
// RGB for pictures that use more colours. Tuned for speed: no row filters. The rows are kept
// until the finish, which compresses them at once, up to PNG_HELD_BYTES of them.
// On failure the functions return false with the reason in err (no file name; the caller
// says "NAME: reason"). A sink that refuses bytes ends the picture the same way, with
// "the output did not take the picture" (the sink knows why). Nothing is printed.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "out/sink.h"

namespace out {

// The stored rows (a filter byte and the packed row each) held to be compressed at once by
// libdeflate at the finish; a larger picture is compressed by zlib as its rows come.
constexpr size_t PNG_HELD_BYTES = size_t(8) << 20;

// The largest picture side written (the one libpng reads by default).
constexpr int MAX_PNG_SIDE = 1000000;

// Writes width x height pixels (1 to MAX_PNG_SIDE each) of palette indices, one byte a
// pixel, row after row from the top; palette holds colours entries (1 to 256) of red,
// green, blue. The picture takes 1, 2, 4 or 8 bits a pixel: the fewest that hold colours.
// An index outside the palette is an error.
bool write_png(ByteSink& out, int width, int height, const std::uint8_t* pixels,
               const std::uint8_t (*palette)[3], int colours, std::string& err);

// Writes width x height pixels of 8-bit red, green, blue, 3 bytes a pixel, row after row.
bool write_png_rgb(ByteSink& out, int width, int height, const std::uint8_t* rgb, std::string& err);

// The same pictures a row at a time, for a picture drawn a band at a time: start, then
// height rows, then finish. Once a call failed, every later call fails.
class PngWriter {
  public:
    explicit PngWriter(ByteSink& out);
    ~PngWriter();
    PngWriter(const PngWriter&) = delete;
    PngWriter& operator=(const PngWriter&) = delete;

    // The compression level (1 to 12, libdeflate's) in the place of the writers' own, set
    // before the finish: higher is smaller and slower.
    void set_level(int level);
    // A palette picture (as write_png) or an RGB one (as write_png_rgb).
    bool start_palette(int width, int height, const std::uint8_t (*palette)[3], int colours,
                       std::string& err);
    bool start_rgb(int width, int height, std::string& err);
    // The next row: width indices, or width * 3 bytes of RGB.
    bool row(const std::uint8_t* pixels, std::string& err);
    // The next row of a palette picture of at most 16 colours as 4-bit indices, two a byte,
    // the first pixel in the high bits ((width + 1) / 2 bytes): repacked when the picture
    // takes fewer bits.
    bool row4(const std::uint8_t* packed, std::string& err);
    // Ends the picture; every row must have been given.
    bool finish(std::string& err);

    struct State;

  private:
    std::unique_ptr<State> s_;
};

}  // namespace out
