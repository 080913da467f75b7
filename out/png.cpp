#include "out/png.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <vector>

namespace out {

namespace {

// No row filters, and a light compression. On pictures of text cells, palette pictures at
// level 5 were smaller than at libpng's default settings (level 6, every filter) and took
// half the time of the RGB form; level 4 was faster again but at times larger. RGB pictures
// keep level 3, the speed of libpng's own fast settings.
constexpr int PALETTE_LEVEL = 5;
constexpr int RGB_LEVEL = 3;
constexpr size_t ZBUF = 65536;  // of compressed bytes between two writes to the sink
const char SINK_FAILED[] = "the output did not take the picture";

}  // namespace

struct PngWriter::State {
    ByteSink* sink = nullptr;
    png_structp png = nullptr;
    png_infop info = nullptr;
    std::string why;  // libpng's message
    bool failed = false, started = false, finished = false;
    bool palette = false;
    int width = 0, height = 0, rows = 0;
    int bits = 8, colours = 0;
    int level = 0;                     // 0: the writer's own
    std::vector<std::uint8_t> packed;  // one row of packed indices

    ~State() {
        if (png) png_destroy_write_struct(&png, &info);
    }
    bool fail(const std::string& reason, std::string& err) {
        failed = true;
        err = reason;
        return false;
    }
};

namespace {

[[noreturn]] void on_error(png_structp png, png_const_charp message) {
    auto* s = static_cast<PngWriter::State*>(png_get_error_ptr(png));
    if (s->why.empty()) s->why = message ? message : "libpng failed";
    png_longjmp(png, 1);
}

void on_warning(png_structp, png_const_charp) {}

void on_write(png_structp png, png_bytep data, size_t n) {
    auto* s = static_cast<PngWriter::State*>(png_get_io_ptr(png));
    if (!s->sink->put(reinterpret_cast<const char*>(data), n)) {
        s->why = SINK_FAILED;
        png_error(png, SINK_FAILED);
    }
}

void on_flush(png_structp) {}

// Runs libpng calls; an error of theirs comes back here as false.
template <class F>
bool guarded(png_structp png, const F& calls) {
    if (setjmp(png_jmpbuf(png))) return false;
    calls();
    return true;
}

int bits_for(int colours) {
    if (colours <= 2) return 1;
    if (colours <= 4) return 2;
    if (colours <= 16) return 4;
    return 8;
}

// Indices packed bits to a byte, the first pixel in the high bits; false when one is
// outside the palette.
bool pack(const std::uint8_t* p, int width, int bits, int colours, std::uint8_t* out) {
    std::uint8_t top = 0;
    for (int x = 0; x < width; x++) top = std::max(top, p[x]);
    if (top >= colours) return false;
    switch (bits) {
        case 8:
            std::copy(p, p + width, out);
            break;
        case 4: {
            const int pairs = width / 2;
            for (int i = 0; i < pairs; i++) out[i] = std::uint8_t(p[2 * i] << 4 | p[2 * i + 1]);
            if (width & 1) out[pairs] = std::uint8_t(p[width - 1] << 4);
            break;
        }
        default: {
            const int per = 8 / bits;
            for (int x = 0; x < width; x += per) {
                unsigned b = 0;
                for (int k = 0; k < per; k++) b = b << bits | (x + k < width ? p[x + k] : 0u);
                out[x / per] = std::uint8_t(b);
            }
        }
    }
    return true;
}

}  // namespace

PngWriter::PngWriter(ByteSink& out) : s_(std::make_unique<State>()) {
    s_->sink = &out;
}

PngWriter::~PngWriter() = default;

void PngWriter::set_level(int level) {
    s_->level = std::clamp(level, 1, 9);
}

bool PngWriter::start_palette(int width, int height, const std::uint8_t (*palette)[3], int colours,
                              std::string& err) {
    State& s = *s_;
    if (s.started || s.failed) return s.fail("the picture was already started", err);
    if (colours < 1 || colours > 256 || !palette)
        return s.fail("a palette of " + std::to_string(colours) + " colours: needs 1 to 256", err);
    s.palette = true;
    s.colours = colours;
    s.bits = bits_for(colours);
    if (!start_rgb(width, height, err)) return false;
    png_color colour[256];
    for (int i = 0; i < colours; i++)
        colour[i] = png_color{palette[i][0], palette[i][1], palette[i][2]};
    if (!guarded(s.png, [&] { png_set_PLTE(s.png, s.info, colour, colours); }))
        return s.fail(s.why, err);
    s.packed.resize((size_t(width) * size_t(s.bits) + 7) / 8);
    return true;
}

bool PngWriter::start_rgb(int width, int height, std::string& err) {
    State& s = *s_;
    if (s.started || s.failed) return s.fail("the picture was already started", err);
    if (width < 1 || height < 1 || width > MAX_PNG_SIDE || height > MAX_PNG_SIDE)
        return s.fail("picture of " + std::to_string(width) + " x " + std::to_string(height) +
                          " pixels: needs 1 to " + std::to_string(MAX_PNG_SIDE) + " each way",
                      err);
    s.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &s, on_error, on_warning);
    if (s.png) s.info = png_create_info_struct(s.png);
    if (!s.png || !s.info) return s.fail("libpng could not start", err);
    s.started = true;
    s.width = width;
    s.height = height;
    const bool ok = guarded(s.png, [&] {
        png_set_write_fn(s.png, &s, on_write, on_flush);
        png_set_IHDR(s.png, s.info, png_uint_32(width), png_uint_32(height), s.palette ? s.bits : 8,
                     s.palette ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_set_filter(s.png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
        png_set_compression_level(s.png, s.level ? s.level : s.palette ? PALETTE_LEVEL : RGB_LEVEL);
        png_set_compression_buffer_size(s.png, ZBUF);
    });
    return ok || s.fail(s.why, err);
}

bool PngWriter::row(const std::uint8_t* pixels, std::string& err) {
    State& s = *s_;
    if (s.failed) return s.fail(s.why.empty() ? "the picture failed" : s.why, err);
    if (!s.started || s.finished || s.rows >= s.height)
        return s.fail("a row beyond the picture's " + std::to_string(s.height), err);
    const std::uint8_t* row = pixels;
    if (s.palette) {
        if (!pack(pixels, s.width, s.bits, s.colours, s.packed.data()))
            return s.fail(
                "a pixel outside the palette of " + std::to_string(s.colours) + " colours", err);
        row = s.packed.data();
    }
    const bool ok = guarded(s.png, [&] {
        if (s.rows == 0) png_write_info(s.png, s.info);
        png_write_row(s.png, row);
    });
    if (!ok) return s.fail(s.why, err);
    s.rows++;
    return true;
}

bool PngWriter::finish(std::string& err) {
    State& s = *s_;
    if (s.failed) return s.fail(s.why.empty() ? "the picture failed" : s.why, err);
    if (!s.started || s.finished || s.rows != s.height)
        return s.fail("the picture ended after " + std::to_string(s.rows) + " of its " +
                          std::to_string(s.height) + " rows",
                      err);
    if (!guarded(s.png, [&] { png_write_end(s.png, nullptr); })) return s.fail(s.why, err);
    s.finished = true;
    return true;
}

bool write_png(ByteSink& out, int width, int height, const std::uint8_t* pixels,
               const std::uint8_t (*palette)[3], int colours, std::string& err) {
    PngWriter w(out);
    if (!w.start_palette(width, height, palette, colours, err)) return false;
    for (int y = 0; y < height; y++)
        if (!w.row(pixels + size_t(y) * size_t(width), err)) return false;
    return w.finish(err);
}

bool write_png_rgb(ByteSink& out, int width, int height, const std::uint8_t* rgb,
                   std::string& err) {
    PngWriter w(out);
    if (!w.start_rgb(width, height, err)) return false;
    for (int y = 0; y < height; y++)
        if (!w.row(rgb + size_t(y) * size_t(width) * 3, err)) return false;
    return w.finish(err);
}

}  // namespace out
