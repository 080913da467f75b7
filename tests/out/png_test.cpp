// The PNG writers: what they write is decoded by libpng and compared pixel by pixel.
#include "out/png.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdint>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// The picture in bytes decoded as 8-bit RGB; false with libpng's message.
bool decode(const std::string& png, int& width, int& height, Bytes& rgb, std::string& why) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, png.data(), png.size())) {
        why = image.message;
        return false;
    }
    image.format = PNG_FORMAT_RGB;
    width = int(image.width);
    height = int(image.height);
    rgb.assign(PNG_IMAGE_SIZE(image), 0);
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) {
        why = image.message;
        return false;
    }
    return true;
}

// Numbers that look random and repeat from run to run.
struct Lcg {
    std::uint32_t x;
    std::uint8_t next() {
        x = x * 1103515245u + 12345u;
        return std::uint8_t(x >> 16);
    }
};

Bytes palette_of(int colours) {
    Lcg g{std::uint32_t(colours)};
    Bytes p(size_t(colours) * 3);
    for (auto& b : p) b = g.next();
    return p;
}

const std::uint8_t (*rows_of(const Bytes& p))[3] {
    return reinterpret_cast<const std::uint8_t(*)[3]>(p.data());
}

// The IHDR's bit depth and colour type.
int bit_depth(const std::string& png) {
    return png.size() > 25 ? std::uint8_t(png[24]) : -1;
}
int colour_type(const std::string& png) {
    return png.size() > 25 ? std::uint8_t(png[25]) : -1;
}

TEST(PalettePng, DecodesToTheSamePixels) {
    struct Case {
        int width, height, colours, bits;
    } cases[] = {
        {1, 1, 16, 4},     // one pixel: half a byte
        {7, 3, 16, 4},     // odd width: a half byte at each row's end
        {720, 16, 16, 4},  // a row of text cells
        {9, 5, 5, 4},      // fewer colours than 16, still 4 bits
        {13, 4, 2, 1},     // two colours: 1 bit, a part byte at the row end
        {11, 3, 3, 2},     // 2 bits
        {33, 2, 200, 8},   // more than 16 colours
        {5, 2, 1, 1},      // a single colour
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + ", " +
                     std::to_string(c.colours) + " colours");
        const Bytes palette = palette_of(c.colours);
        Bytes pixels(size_t(c.width) * size_t(c.height));
        Lcg g{std::uint32_t(c.width * 31 + c.height)};
        for (auto& p : pixels) p = std::uint8_t(g.next() % c.colours);
        if (c.colours == 16) pixels.back() = 15;  // the highest index reaches the file
        out::StringSink sink;
        std::string err;
        ASSERT_TRUE(out::write_png(sink, c.width, c.height, pixels.data(), rows_of(palette),
                                   c.colours, err))
            << err;
        EXPECT_EQ(bit_depth(sink.bytes), c.bits);
        EXPECT_EQ(colour_type(sink.bytes), PNG_COLOR_TYPE_PALETTE);
        int w = 0, h = 0;
        Bytes rgb;
        ASSERT_TRUE(decode(sink.bytes, w, h, rgb, err)) << err;
        ASSERT_EQ(w, c.width);
        ASSERT_EQ(h, c.height);
        Bytes want;
        for (std::uint8_t p : pixels)
            want.insert(want.end(), &palette[p * 3u], &palette[p * 3u + 3]);
        EXPECT_TRUE(rgb == want);
    }
}

TEST(RgbPng, DecodesToTheSamePixels) {
    for (int width : {1, 7, 720}) {
        SCOPED_TRACE(width);
        const int height = 3;
        Bytes rgb(size_t(width) * height * 3);
        Lcg g{std::uint32_t(width)};
        for (auto& b : rgb) b = g.next();
        out::StringSink sink;
        std::string err;
        ASSERT_TRUE(out::write_png_rgb(sink, width, height, rgb.data(), err)) << err;
        EXPECT_EQ(bit_depth(sink.bytes), 8);
        EXPECT_EQ(colour_type(sink.bytes), PNG_COLOR_TYPE_RGB);
        int w = 0, h = 0;
        Bytes got;
        ASSERT_TRUE(decode(sink.bytes, w, h, got, err)) << err;
        EXPECT_EQ(w, width);
        EXPECT_EQ(h, height);
        EXPECT_TRUE(got == rgb);
    }
}

// Takes so many bytes, then refuses.
class FailingSink final : public out::ByteSink {
  public:
    explicit FailingSink(size_t room) : room_(room) {}
    using ByteSink::put;
    bool put(const char*, size_t n) override {
        if (n > room_) return false;
        room_ -= n;
        return true;
    }

  private:
    size_t room_;
};

TEST(PalettePng, FailingSinkEndsThePictureWithFalse) {
    const Bytes palette = palette_of(16);
    const int width = 720, height = 400;
    Bytes pixels(size_t(width) * height);
    Lcg g{1};
    for (auto& p : pixels) p = g.next() & 15;
    // At the signature, in the header, in the pixels, at the end.
    for (size_t room : {size_t(0), size_t(8), size_t(40), size_t(70000), size_t(1) << 30}) {
        FailingSink sink(room);
        std::string err;
        const bool ok =
            out::write_png(sink, width, height, pixels.data(), rows_of(palette), 16, err);
        if (room == size_t(1) << 30) {
            EXPECT_TRUE(ok) << err;
        } else {
            EXPECT_FALSE(ok) << room;
            EXPECT_EQ(err, "the output did not take the picture");
        }
        FailingSink rgb_sink(room);
        Bytes rgb(size_t(width) * height * 3);
        for (auto& b : rgb) b = g.next();
        const bool rgb_ok = out::write_png_rgb(rgb_sink, width, height, rgb.data(), err);
        EXPECT_EQ(rgb_ok, room == size_t(1) << 30) << room;
    }
}

TEST(PalettePng, RefusesWhatItCannotWrite) {
    const Bytes palette = palette_of(16);
    const std::uint8_t pixels[4] = {0, 1, 2, 3};
    const std::uint8_t outside[4] = {0, 1, 16, 3};
    struct Case {
        const char* what;
        int width, height, colours;
        const std::uint8_t* pixels;
        std::string message;
    } cases[] = {
        {"no width", 0, 1, 16, pixels, "picture of 0 x 1 pixels: needs 1 to 1000000 each way"},
        {"no height", 4, 0, 16, pixels, "picture of 4 x 0 pixels: needs 1 to 1000000 each way"},
        {"no colours", 4, 1, 0, pixels, "a palette of 0 colours: needs 1 to 256"},
        {"too many colours", 4, 1, 257, pixels, "a palette of 257 colours: needs 1 to 256"},
        {"an index outside", 4, 1, 16, outside, "a pixel outside the palette of 16 colours"},
        {"an index outside fewer", 4, 1, 3, pixels, "a pixel outside the palette of 3 colours"},
    };
    for (const Case& c : cases) {
        out::StringSink sink;
        std::string err;
        EXPECT_FALSE(
            out::write_png(sink, c.width, c.height, c.pixels, rows_of(palette), c.colours, err))
            << c.what;
        EXPECT_EQ(err, c.message) << c.what;
    }
}

TEST(PngWriter, RowsMustMatchTheHeight) {
    const Bytes palette = palette_of(16);
    const std::uint8_t row[3] = {1, 2, 3};
    out::StringSink sink;
    out::PngWriter w(sink);
    std::string err;
    ASSERT_TRUE(w.start_palette(3, 2, rows_of(palette), 16, err)) << err;
    ASSERT_TRUE(w.row(row, err)) << err;
    EXPECT_FALSE(w.finish(err));
    EXPECT_EQ(err, "the picture ended after 1 of its 2 rows");
    EXPECT_FALSE(w.row(row, err));  // failed for good
}

// Pictures larger than the writer holds are streamed through zlib as their rows come: the
// same pixels, and a sink that fails on the way ends them with false.
TEST(PngWriter, PicturesPastTheHeldBytesAreStreamed) {
    const int width = 2048, height = int(out::PNG_HELD_BYTES / width) + 200;
    const Bytes palette = palette_of(200);
    Bytes pixels(size_t(width) * height);
    Lcg g{7};
    for (size_t i = 0; i < pixels.size(); i++)
        pixels[i] = std::uint8_t((i % 97 + i / width + (g.next() & 3)) % 200);
    out::StringSink sink;
    std::string err;
    ASSERT_TRUE(out::write_png(sink, width, height, pixels.data(), rows_of(palette), 200, err))
        << err;
    int w = 0, h = 0;
    Bytes rgb;
    ASSERT_TRUE(decode(sink.bytes, w, h, rgb, err)) << err;
    ASSERT_EQ(w, width);
    ASSERT_EQ(h, height);
    Bytes want;
    want.reserve(rgb.size());
    for (std::uint8_t p : pixels) want.insert(want.end(), &palette[p * 3u], &palette[p * 3u + 3]);
    EXPECT_TRUE(rgb == want);
    for (size_t room : {size_t(0), size_t(100), sink.bytes.size() / 2}) {
        FailingSink failing(room);
        EXPECT_FALSE(
            out::write_png(failing, width, height, pixels.data(), rows_of(palette), 200, err))
            << room;
        EXPECT_EQ(err, "the output did not take the picture") << room;
    }
}

// Rows given as 4-bit indices: the same pixels as one index a byte, at the bits the palette
// needs; the low half of an odd row's last byte is no pixel; an index outside is refused.
TEST(PngWriter, FourBitRowsDecodeToTheSamePixels) {
    struct Case {
        int width, colours, bits;
    } cases[] = {{1, 16, 4}, {7, 16, 4}, {8, 9, 4}, {13, 2, 1}, {11, 3, 2}, {5, 1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " wide, " + std::to_string(c.colours) + " colours");
        const int height = 3;
        const Bytes palette = palette_of(c.colours);
        Bytes pixels(size_t(c.width) * height);
        Lcg g{std::uint32_t(c.width)};
        for (auto& p : pixels) p = std::uint8_t(g.next() % c.colours);
        out::StringSink sink;
        out::PngWriter w(sink);
        std::string err;
        ASSERT_TRUE(w.start_palette(c.width, height, rows_of(palette), c.colours, err)) << err;
        for (int y = 0; y < height; y++) {
            Bytes packed(size_t(c.width + 1) / 2, 0);
            for (int x = 0; x < c.width; x++)
                packed[size_t(x / 2)] |=
                    std::uint8_t(pixels[size_t(y * c.width + x)] << (x & 1 ? 0 : 4));
            if (c.width & 1) packed.back() |= 0x0F;  // no pixel: ignored
            ASSERT_TRUE(w.row4(packed.data(), err)) << err;
        }
        ASSERT_TRUE(w.finish(err)) << err;
        EXPECT_EQ(bit_depth(sink.bytes), c.bits);
        int dw = 0, dh = 0;
        Bytes rgb;
        ASSERT_TRUE(decode(sink.bytes, dw, dh, rgb, err)) << err;
        Bytes want;
        for (std::uint8_t p : pixels)
            want.insert(want.end(), &palette[p * 3u], &palette[p * 3u + 3]);
        EXPECT_TRUE(rgb == want);
    }
}

TEST(PngWriter, FourBitRowsRefuseWhatTheyCannotHold) {
    const Bytes palette = palette_of(200);
    struct Case {
        const char* what;
        int width, colours;
        bool rgb;
        std::uint8_t row[2];
        std::string message;
    } cases[] = {
        {"a high index outside",
         3,
         5,
         false,
         {0x15, 0x00},
         "a pixel outside the palette of 5 colours"},
        {"a low index outside",
         4,
         5,
         false,
         {0x00, 0x06},
         "a pixel outside the palette of 5 colours"},
        {"more than 16 colours",
         2,
         200,
         false,
         {0x00, 0x00},
         "rows of 4-bit indices need a palette of at most 16 colours"},
        {"an RGB picture",
         2,
         0,
         true,
         {0x00, 0x00},
         "rows of 4-bit indices need a palette of at most 16 colours"},
    };
    for (const Case& c : cases) {
        out::StringSink sink;
        out::PngWriter w(sink);
        std::string err;
        ASSERT_TRUE(c.rgb ? w.start_rgb(c.width, 1, err)
                          : w.start_palette(c.width, 1, rows_of(palette), c.colours, err))
            << c.what << err;
        EXPECT_FALSE(w.row4(c.row, err)) << c.what;
        EXPECT_EQ(err, c.message) << c.what;
    }
}

// The check of a 4-bit row takes eight bytes at a time: an index outside the palette is found
// at every place of a long row, in either half of a byte, for every palette size; the highest
// index inside passes, and the low half of an odd row's last byte is no pixel.
TEST(PngWriter, FourBitRowsFindAnIndexOutsideAnywhere) {
    const int width = 41;  // 20 whole bytes (two words and four bytes), then half of one
    const size_t bytes = size_t(width + 1) / 2;
    for (int colours = 1; colours < 16; colours++) {
        SCOPED_TRACE(std::to_string(colours) + " colours");
        const Bytes palette = palette_of(colours);
        const std::uint8_t top = std::uint8_t(colours - 1);
        Bytes inside(bytes, std::uint8_t(top << 4 | top));
        inside.back() = std::uint8_t(top << 4 | 0x0F);  // the half that is no pixel
        auto accepted = [&](const Bytes& row) {
            out::StringSink sink;
            out::PngWriter w(sink);
            std::string err;
            EXPECT_TRUE(w.start_palette(width, 1, rows_of(palette), colours, err)) << err;
            return w.row4(row.data(), err);
        };
        EXPECT_TRUE(accepted(inside));
        for (int x = 0; x < width; x++) {
            Bytes row = inside;
            row[size_t(x / 2)] = x & 1 ? std::uint8_t((row[size_t(x / 2)] & 0xF0) | colours)
                                       : std::uint8_t((row[size_t(x / 2)] & 0x0F) | colours << 4);
            EXPECT_FALSE(accepted(row)) << "at pixel " << x;
        }
    }
}

}  // namespace
