// PNG files read with libpng for the tests that look at pictures (ulv_testsupport links it).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace testutil {

// Decodes a PNG file as 8-bit samples, channels of them a pixel (3: RGB, 4: RGBA), row by
// row from the top. False with libpng's message in err.
bool read_png(const std::string& path, int channels, int& width, int& height,
              std::vector<std::uint8_t>& samples, std::string& err);

}  // namespace testutil
