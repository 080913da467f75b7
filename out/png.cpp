#include "out/png.h"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

namespace out {

namespace {

// No row filters (on pictures of text cells every filter made them larger). On the art of
// the scene, libdeflate's level 6 was smaller than zlib's level 5 (the level before) in a
// fifth more time; RGB pictures (the machine's own snapshots) take a faster level.
constexpr int PALETTE_LEVEL = 6;
constexpr int RGB_LEVEL = 3;
constexpr int MAX_LEVEL = 12;
constexpr size_t IDAT_MAX = size_t(1) << 20;  // bytes of compressed stream in one chunk
constexpr size_t ZBUF = 65536;                // of compressed bytes between two chunks, streamed
const char SINK_FAILED[] = "the output did not take the picture";
const char NO_MEMORY[] = "not enough memory for the picture";

// One compressor a level for each thread, made when first wanted: making one costs more
// than compressing a small picture.
libdeflate_compressor* compressor(int level) {
    struct Cache {
        libdeflate_compressor* at[MAX_LEVEL + 1] = {};
        ~Cache() {
            for (auto* c : at)
                if (c) libdeflate_free_compressor(c);
        }
    };
    thread_local Cache cache;
    libdeflate_compressor*& c = cache.at[level];
    if (!c) c = libdeflate_alloc_compressor(level);
    return c;
}

void put32(std::vector<std::uint8_t>& v, std::uint32_t x) {
    v.insert(v.end(),
             {std::uint8_t(x >> 24), std::uint8_t(x >> 16), std::uint8_t(x >> 8), std::uint8_t(x)});
}

// A chunk: its length, type, data and the CRC of type and data.
void chunk(std::vector<std::uint8_t>& v, const char (&type)[5], const std::uint8_t* data,
           size_t n) {
    put32(v, std::uint32_t(n));
    const size_t at = v.size();
    v.insert(v.end(), type, type + 4);
    v.insert(v.end(), data, data + n);
    put32(v, libdeflate_crc32(0, &v[at], n + 4));
}

// Bytes that a resize leaves as they were: the rows and the stream are written over whole,
// and zeroing them first cost as much as drawing the rows.
struct Uninitialised : std::allocator<std::uint8_t> {
    template <class U>
    struct rebind {
        using other = Uninitialised;
    };
    void construct(std::uint8_t*) {}
    void construct(std::uint8_t* p, std::uint8_t v) { *p = v; }
};
using Bytes = std::vector<std::uint8_t, Uninitialised>;

// The buffers of the thread's last picture, kept for its next one: a run of many pictures
// allocates them (and the kernel clears their pages) once. Those of a large picture (over
// KEPT_BYTES) are let go, so that a thread keeps little between pictures.
constexpr size_t KEPT_BYTES = size_t(2) << 20;
struct Spare {
    Bytes raw, stream;
};
thread_local Spare spare;

void reuse(Bytes& mine, Bytes& kept) {
    mine.swap(kept);
    mine.clear();
}
void give_back(Bytes& mine, Bytes& kept) {
    if (mine.capacity() > kept.capacity() && mine.capacity() <= KEPT_BYTES) mine.swap(kept);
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

// Whether every 4-bit index of a row of width pixels is below colours (1 to 15). Eight
// bytes at a time: each nibble spread to a byte, to which 128 - colours is added, sets the
// byte's high bit when it is colours or more.
bool below(const std::uint8_t* packed, int width, unsigned colours) {
    constexpr std::uint64_t LOW = 0x0F0F0F0F0F0F0F0Full, HIGH = 0x8080808080808080ull;
    const std::uint64_t add = (128 - colours) * 0x0101010101010101ull;
    const size_t whole = size_t(width) / 2;
    std::uint64_t bad = 0;
    size_t i = 0;
    for (; i + 8 <= whole; i += 8) {
        std::uint64_t w;
        std::memcpy(&w, packed + i, 8);
        bad |= ((w & LOW) + add) | (((w >> 4) & LOW) + add);
    }
    for (; i < whole; i++) bad |= ((packed[i] & 15u) + add) | ((packed[i] >> 4) + add);
    // The low half of an odd row's last byte is no pixel.
    if (width & 1) bad |= (packed[whole] >> 4) + add;
    return (bad & HIGH) == 0;
}

}  // namespace

struct PngWriter::State {
    ByteSink* sink = nullptr;
    std::string why;
    bool failed = false, started = false, finished = false;
    bool palette = false;
    int width = 0, height = 0, rows = 0;
    int bits = 8, colours = 0;
    int level = 0;                       // 0: the writer's own
    size_t row_bytes = 0;                // of one stored row, without its filter byte
    std::uint8_t colour[256][3] = {};    // the palette
    Bytes raw;                           // the rows as stored: a filter byte, then the row
    Bytes stream;                        // their compressed stream
    std::vector<std::uint8_t> unpacked;  // one row of indices, for fewer than 4 bits
    // Past PNG_HELD_BYTES the rows go through zlib as they come, so memory stays bounded.
    std::unique_ptr<z_stream> zs;
    std::vector<std::uint8_t> zout;

    State() {
        reuse(raw, spare.raw);
        reuse(stream, spare.stream);
    }
    ~State() {
        if (zs) deflateEnd(zs.get());
        give_back(raw, spare.raw);
        give_back(stream, spare.stream);
    }

    bool fail(const std::string& reason, std::string& err) {
        failed = true;
        why = reason;
        err = reason;
        return false;
    }
    // Room for the next row at the end of raw, its filter byte (none) written.
    std::uint8_t* next_row() {
        const size_t at = raw.size();
        raw.resize(at + 1 + row_bytes);
        raw[at] = 0;
        return &raw[at + 1];
    }
    // Streams the rows once they reach PNG_HELD_BYTES; false when that failed.
    bool held(std::string& err);
    bool check(std::string& err) {
        if (failed) return fail(why.empty() ? "the picture failed" : why, err);
        if (!started || finished || rows >= height)
            return fail("a row beyond the picture's " + std::to_string(height), err);
        return true;
    }
};

PngWriter::PngWriter(ByteSink& out) : s_(std::make_unique<State>()) {
    s_->sink = &out;
}

PngWriter::~PngWriter() = default;

void PngWriter::set_level(int level) {
    s_->level = std::clamp(level, 1, MAX_LEVEL);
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
    std::memcpy(s.colour, palette, size_t(colours) * 3);
    return start_rgb(width, height, err);
}

bool PngWriter::start_rgb(int width, int height, std::string& err) {
    State& s = *s_;
    if (s.started || s.failed) return s.fail("the picture was already started", err);
    if (width < 1 || height < 1 || width > MAX_PNG_SIDE || height > MAX_PNG_SIDE)
        return s.fail("picture of " + std::to_string(width) + " x " + std::to_string(height) +
                          " pixels: needs 1 to " + std::to_string(MAX_PNG_SIDE) + " each way",
                      err);
    s.started = true;
    s.width = width;
    s.height = height;
    s.row_bytes = s.palette ? (size_t(width) * size_t(s.bits) + 7) / 8 : size_t(width) * 3;
    try {
        // Room for every row, up to the bytes held before they are streamed.
        s.raw.reserve(
            std::min(size_t(height) * (s.row_bytes + 1), PNG_HELD_BYTES + s.row_bytes + 1));
    } catch (const std::bad_alloc&) {
        return s.fail(NO_MEMORY, err);
    }
    return true;
}

bool PngWriter::row(const std::uint8_t* pixels, std::string& err) {
    State& s = *s_;
    if (!s.check(err)) return false;
    try {
        std::uint8_t* to = s.next_row();
        if (!s.palette)
            std::copy(pixels, pixels + s.row_bytes, to);
        else if (!pack(pixels, s.width, s.bits, s.colours, to))
            return s.fail(
                "a pixel outside the palette of " + std::to_string(s.colours) + " colours", err);
    } catch (const std::bad_alloc&) {
        return s.fail(NO_MEMORY, err);
    }
    if (!s.held(err)) return false;
    s.rows++;
    return true;
}

bool PngWriter::row4(const std::uint8_t* packed, std::string& err) {
    State& s = *s_;
    if (!s.check(err)) return false;
    if (!s.palette || s.colours > 16)
        return s.fail("rows of 4-bit indices need a palette of at most 16 colours", err);
    const size_t n = (size_t(s.width) + 1) / 2;
    if (s.colours < 16 && !below(packed, s.width, unsigned(s.colours)))
        return s.fail("a pixel outside the palette of " + std::to_string(s.colours) + " colours",
                      err);
    try {
        std::uint8_t* to = s.next_row();
        if (s.bits == 4) {
            std::copy(packed, packed + n, to);
            if (s.width & 1) to[n - 1] &= 0xF0;
        } else {
            s.unpacked.resize(size_t(s.width));
            for (int x = 0; x < s.width; x++)
                s.unpacked[size_t(x)] = x & 1 ? packed[x / 2] & 15 : packed[x / 2] >> 4;
            pack(s.unpacked.data(), s.width, s.bits, s.colours, to);
        }
    } catch (const std::bad_alloc&) {
        return s.fail(NO_MEMORY, err);
    }
    if (!s.held(err)) return false;
    s.rows++;
    return true;
}

namespace {

bool put(PngWriter::State& s, const std::vector<std::uint8_t>& bytes) {
    return s.sink->put(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

bool put(PngWriter::State& s, const std::uint8_t* p, size_t n) {
    return s.sink->put(reinterpret_cast<const char*>(p), n);
}

// The signature, the header and the palette.
bool put_head(PngWriter::State& s) {
    static const std::uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<std::uint8_t> file(signature, signature + 8), ihdr;
    put32(ihdr, std::uint32_t(s.width));
    put32(ihdr, std::uint32_t(s.height));
    // Bit depth, colour type (3: palette, 2: RGB), deflate, no filters, no interlace.
    ihdr.insert(ihdr.end(),
                {std::uint8_t(s.palette ? s.bits : 8), std::uint8_t(s.palette ? 3 : 2), 0, 0, 0});
    chunk(file, "IHDR", ihdr.data(), ihdr.size());
    if (s.palette) chunk(file, "PLTE", &s.colour[0][0], size_t(s.colours) * 3);
    return put(s, file);
}

// Compressed bytes as IDAT chunks, put as they lie.
bool put_idat(PngWriter::State& s, const std::uint8_t* data, size_t n) {
    for (size_t at = 0; at < n; at += IDAT_MAX) {
        const size_t len = std::min(IDAT_MAX, n - at);
        const std::uint8_t head[8] = {std::uint8_t(len >> 24),
                                      std::uint8_t(len >> 16),
                                      std::uint8_t(len >> 8),
                                      std::uint8_t(len),
                                      'I',
                                      'D',
                                      'A',
                                      'T'};
        const std::uint32_t crc =
            libdeflate_crc32(libdeflate_crc32(0, head + 4, 4), data + at, len);
        const std::uint8_t tail[4] = {std::uint8_t(crc >> 24), std::uint8_t(crc >> 16),
                                      std::uint8_t(crc >> 8), std::uint8_t(crc)};
        if (!put(s, head, 8) || !put(s, data + at, len) || !put(s, tail, 4)) return false;
    }
    return true;
}

int level_of(const PngWriter::State& s) {
    return s.level ? s.level : s.palette ? PALETTE_LEVEL : RGB_LEVEL;
}

// The rows held so far through zlib (started at the first call), and at the end the rest of
// the stream.
bool stream_rows(PngWriter::State& s, bool end, std::string& err) {
    if (!s.zs) {
        if (!put_head(s)) return s.fail(SINK_FAILED, err);
        s.zs = std::make_unique<z_stream>();
        if (deflateInit(s.zs.get(), std::min(level_of(s), 9)) != Z_OK) {
            s.zs.reset();
            return s.fail(NO_MEMORY, err);
        }
        s.zout.resize(ZBUF);
    }
    z_stream& z = *s.zs;
    z.next_in = s.raw.data();
    z.avail_in = uInt(s.raw.size());
    for (;;) {
        z.next_out = s.zout.data();
        z.avail_out = uInt(s.zout.size());
        const int r = deflate(&z, end ? Z_FINISH : Z_NO_FLUSH);
        if (r == Z_STREAM_ERROR) return s.fail("zlib could not compress the picture", err);
        if (!put_idat(s, s.zout.data(), s.zout.size() - z.avail_out))
            return s.fail(SINK_FAILED, err);
        if (end ? r == Z_STREAM_END : z.avail_in == 0 && z.avail_out != 0) break;
    }
    s.raw.clear();
    return true;
}

}  // namespace

bool PngWriter::State::held(std::string& err) {
    return raw.size() < PNG_HELD_BYTES || stream_rows(*this, false, err);
}

bool PngWriter::finish(std::string& err) {
    State& s = *s_;
    if (s.failed) return s.fail(s.why.empty() ? "the picture failed" : s.why, err);
    if (!s.started || s.finished || s.rows != s.height)
        return s.fail("the picture ended after " + std::to_string(s.rows) + " of its " +
                          std::to_string(s.height) + " rows",
                      err);
    try {
        if (s.zs) {
            if (!stream_rows(s, true, err)) return false;
        } else {
            libdeflate_compressor* c = compressor(level_of(s));
            if (!c) return s.fail(NO_MEMORY, err);
            Bytes& stream = s.stream;
            stream.resize(libdeflate_zlib_compress_bound(c, s.raw.size()));
            stream.resize(libdeflate_zlib_compress(c, s.raw.data(), s.raw.size(), stream.data(),
                                                   stream.size()));
            if (stream.empty()) return s.fail("libdeflate could not compress the picture", err);
            if (!put_head(s) || !put_idat(s, stream.data(), stream.size()))
                return s.fail(SINK_FAILED, err);
        }
        std::vector<std::uint8_t> file;
        chunk(file, "IEND", nullptr, 0);
        if (!put(s, file)) return s.fail(SINK_FAILED, err);
    } catch (const std::bad_alloc&) {
        return s.fail(NO_MEMORY, err);
    }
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
