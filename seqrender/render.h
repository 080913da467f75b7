// One file rendered: read as art (seqrender/art.h), then written in each format asked for,
// through the outputs (out/): pictures, pages, text, an animation and a line of facts.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "out/sink.h"
#include "seqrender/art.h"

namespace sr {

// What each format holds:
//   png   the final grid (a screen: the last screen) in the PC's font, the art's dots and
//         iCE; a palette of the colours shown (4 bits or fewer) unless cells have 24-bit
//         colours of their own, then 24-bit RGB
//   html  a standalone page of the grid (a screen: the transcript, every row as it left,
//         then the last screen); 24-bit colours as a span's own style
//   txt   UTF-8, CP437 glyphs as Unicode, trailing blanks removed (a screen: the transcript)
//   ans   for `cat` in today's terminals: the CP437 glyphs as UTF-8 (as the snapshot's .ans),
//         SGR colours, iCE as bright backgrounds, 24-bit colours as 38;2 and 48;2, a reset at
//         each line's end (a screen: the transcript). The art's own CP437 bytes are the input.
//   gif   the drawing at the job's baud (k bytes take k * 10 / baud seconds), a frame about
//         each 60th of a second, blinking as the card blinks, the final grid held 5 seconds;
//         a canvas's frames are all the final grid's size, the rows not yet drawn blank; 16
//         colours, or a palette of 256 (the 16, the xterm cube and greys) for 24-bit colours
//   json  one line: the name, what the file was read as, the SAUCE fields, and each output
//         written with its size in bytes. The line is ASCII: a name's UTF-8 as \u escapes
//         (a byte that is not UTF-8 read as CP437), SAUCE text read as CP437, a control
//         byte as its own \u00XX
enum class Format { Png, Html, Txt, Ans, Gif, Json };

// The format's name as -f takes it, and the extension added to the input's name.
const char* format_name(Format f);

struct Output {
    Format format = Format::Png;
    std::string path;               // the file written (through out::OutputFile)
    out::ByteSink* sink = nullptr;  // or, when set, where the bytes go instead (-o -)
};

struct RenderJob {
    std::string name;  // the input as the user named it: for the json line and messages
    std::span<const std::uint8_t> bytes;
    ReadOptions read;
    std::uint32_t baud = 28800;  // the animation's line speed
    std::vector<Output> outputs;
};

struct RenderResult {
    bool ok = false;
    std::string error;  // why not, without the input's name
};

// Reads the file once and writes every output; an output is never half-written (a failed
// one leaves the file that was there). The outputs of the final grid are written first, then
// those that follow the drawing (from one replay of the bytes in memory), then json. An
// output that fails does not stop the others; the first failure is the result's error
// ("NAME: reason"). Shares nothing between calls: jobs may run on several threads at once.
RenderResult render(const RenderJob& job);

}  // namespace sr
