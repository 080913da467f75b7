// The reader that render() calls: read_art, or in a test a reader of its own that makes
// the grid it is given.
#pragma once
#include <cstdint>
#include <span>
#include <string>

#include "seqrender/art.h"

namespace sr {

using ArtReader = bool (*)(std::span<const std::uint8_t> bytes, const std::string& name,
                           const ReadOptions& options, ArtInfo& info, out::Cells& result,
                           DrawListener* listener, std::uint64_t every, std::string& err);
// Set before any render runs; nullptr sets read_art again.
void set_art_reader(ArtReader reader);

}  // namespace sr
