// GIF recordings decoded with giflib's reader: each frame's rectangle composed onto the
// canvas in order, as a browser plays them.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "picture_reference.h"

namespace gifref {

struct Frame {
    int left = 0, top = 0, width = 0, height = 0;
    int delay_cs = 0;
    int disposal = 0;
};

struct Recording {
    int width = 0, height = 0;
    int palette_size = 0;
    std::vector<std::uint32_t> palette;  // 0xRRGGBB
    bool loops_forever = false;          // the loop extension with a count of 0
    std::vector<Frame> frames;
    picref::Picture first, last;  // the canvas after the first and after the last frame
};

// Decodes the file; each frame's composed canvas goes to on_frame when given. False with
// giflib's reason in err.
bool read_gif(const std::string& path, Recording& rec, std::string& err,
              const std::function<void(size_t, const picref::Picture&)>& on_frame = {});

}  // namespace gifref
