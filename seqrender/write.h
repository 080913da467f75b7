// The writing of one art, once it is read: each format into a byte sink, from what the
// reading found (ArtInfo), its final grid, and for the formats that follow the drawing (the
// animation, a screen's transcript) a listener that the drawing is replayed to.
#pragma once
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "out/cells.h"
#include "out/picture.h"
#include "out/sink.h"
#include "out/textform.h"
#include "out/transcript.h"
#include "seqrender/art.h"

namespace sr {

// How the pictures draw the art: its dots, iCE, no cursor. The grid's glyph_height is the
// font's (render() sets it from ArtInfo::font_height).
out::PictureOptions picture_options(const ArtInfo& info);

// The line time of the first `bytes` bytes at `baud` (10 bits a byte), in microseconds.
std::uint64_t line_time_us(std::uint64_t bytes, std::uint32_t baud);
// Bytes between two frames of the animation: about a 60th of a second of line time (a
// baud of 0: no frame but the final one).
std::uint64_t frame_bytes(std::uint32_t baud);

// The final grid as a PNG: 4 bits a pixel when 16 colours are enough, 24-bit RGB when the
// cells' own colours make more.
bool write_png_form(out::ByteSink& sink, const ArtInfo& info, const out::Cells& cells,
                    std::string& err);
// The final grid as one block of text; title names the html page.
bool write_text_form(out::ByteSink& sink, out::TextForm form, const ArtInfo& info,
                     const out::Cells& cells, const std::string& title, std::string& err);

// An output written while the drawing is replayed to it; finish() ends it with the final
// grid. False with the reason in err.
class DrawnOutput : public DrawListener {
  public:
    virtual ~DrawnOutput() = default;
    virtual bool finish(const out::Cells& final_cells, std::string& err) = 0;
};

// The animation: the drawing at the job's baud, each frame padded to the final grid's size
// (a canvas grows as it is drawn; a GIF has one size), the final grid held at the end.
std::unique_ptr<DrawnOutput> gif_output(out::ByteSink& sink, const ArtInfo& info,
                                        const out::Cells& final_cells, std::uint32_t baud);
// A screen's transcript (txt, ans or html): every row as it leaves, then the last screen.
std::unique_ptr<DrawnOutput> transcript_output(out::ByteSink& sink, out::TranscriptFormat format,
                                               const ArtInfo& info);

// A name as UTF-8: its UTF-8 kept, a byte that is not UTF-8 read as CP437 (a pack's member
// named on DOS).
std::string utf8_name(const std::string& name);

// An output of the json line: what was written, and its size.
struct Written {
    const char* format = "";  // its name, as -f takes it
    std::string path;
    std::uint64_t bytes = 0;
};
// The json line of a file (with its newline): its name, what it was read as, the SAUCE
// fields, and the outputs written. Every string is escaped to ASCII: a name's UTF-8 as \u
// escapes (a byte that is not UTF-8 read as CP437), SAUCE text read as CP437.
std::string json_line(const std::string& name, const ArtInfo& info,
                      const std::vector<Written>& outputs);

}  // namespace sr
