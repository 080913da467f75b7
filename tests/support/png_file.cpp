/*
 * Decodes in two steps of libpng's simplified API: the first call reads the header, which gives
 * the size, and the second converts the pixels into the buffer made from it.
 */
#include "support/png_file.h"

#include <png.h>

namespace testutil {

bool read_png(const std::string& path, int channels, int& width, int& height,
              std::vector<std::uint8_t>& samples, std::string& err) {
    if (channels != 3 && channels != 4) {
        err = "read_png: channels must be 3 or 4";
        return false;
    }
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&img, path.c_str())) {
        err = img.message;
        return false;
    }
    // Set between the two calls, as PNG_IMAGE_SIZE depends on it: 10 x 5 pixels with 4 channels
    // take 200 bytes.
    img.format = channels == 4 ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    samples.assign(PNG_IMAGE_SIZE(img), 0);
    if (!png_image_finish_read(&img, nullptr, samples.data(), 0, nullptr)) {
        err = img.message;
        png_image_free(&img);
        return false;
    }
    width = int(img.width);
    height = int(img.height);
    return true;
}

}  // namespace testutil
