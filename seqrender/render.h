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
// one leaves the file that was there).
RenderResult render(const RenderJob& job);

}  // namespace sr
