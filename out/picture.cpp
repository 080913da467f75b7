#include "out/picture.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "out/font.h"
#include "out/look.h"
#include "out/outfile.h"
#include "out/png.h"

namespace out {

namespace {

// The picture's pixels as indices into a palette of its colours, when it has at most 16 (a
// text screen): false when it has more. Neighbouring pixels are mostly the two colours of
// one cell, so the last two are kept at hand.
bool index_pixels(const Image& image, std::vector<std::uint8_t>& index,
                  std::uint8_t (&palette)[16][3], int& count) {
    const size_t n = size_t(image.width) * size_t(image.height);
    index.resize(n);
    std::uint32_t colour[16];
    count = 0;
    std::uint32_t a = ~0u, b = ~0u;
    std::uint8_t ia = 0, ib = 0;
    const u8* p = image.rgb.data();
    for (size_t k = 0; k < n; k++, p += 3) {
        const std::uint32_t c = std::uint32_t(p[0]) << 16 | std::uint32_t(p[1]) << 8 | p[2];
        if (c != a) {
            if (c == b) {
                std::swap(a, b);
                std::swap(ia, ib);
            } else {
                int i = 0;
                while (i < count && colour[i] != c) i++;
                if (i == count) {
                    if (count == 16) return false;
                    colour[count] = c;
                    std::memcpy(palette[count++], p, 3);
                }
                b = a;
                ib = ia;
                a = c;
                ia = std::uint8_t(i);
            }
        }
        index[k] = ia;
    }
    return true;
}

}  // namespace

bool cursor_lines(u8 start, u8 end, bool mono, int glyph_height, int& first, int& last) {
    if (start & 0x20) return false;
    int s = start & 0x1F, e = end & 0x1F;
    const int native = mono ? 14 : 8;
    if (s < native && e < native && glyph_height != native) {
        // The upper half of the adapter's cell counts from the top, the lower half from the
        // foot; on a colour card the foot of a taller glyph is one line up, as the 8-line
        // underline cursor 6-7 shows as 13-14 on 16 lines.
        const int shift = glyph_height - native - (native == 8 && glyph_height > 8 ? 1 : 0);
        auto move = [&](int v) { return v < native / 2 ? v : v + shift; };
        s = move(s);
        e = move(e);
    }
    if (s > e || s >= glyph_height) return false;
    first = s < 0 ? 0 : s;
    last = e >= glyph_height ? glyph_height - 1 : e;
    return first <= last;
}

namespace {

// The geometry of a picture of the cells: false with the reason in err when it cannot be
// drawn. A picture written a row of cells at a time holds no more than that in memory, and
// may be as high as a PNG.
bool check_geometry(const Cells& cells, const PictureOptions& options, std::string& err,
                    bool streamed = false) {
    if (cells.rows <= 0 || cells.cols <= 0 || cells.cols > MAX_PICTURE_COLS) {
        err = "picture of " + std::to_string(cells.rows) + " rows of " +
              std::to_string(cells.cols) + " columns: needs 1 to " +
              std::to_string(MAX_PICTURE_COLS) + " columns and at least one row";
        return false;
    }
    if (cells.bytes.size() != size_t(cells.rows) * size_t(cells.cols) * 2) {
        err = "picture of " + std::to_string(cells.rows) + " x " + std::to_string(cells.cols) +
              " cells: " + std::to_string(cells.bytes.size()) + " bytes of cells";
        return false;
    }
    const int h = cells.glyph_height;
    const int dots = options.dots == 8 ? 8 : 9;
    const long width = long(cells.cols) * dots;
    const long height = long(cells.rows) * h;
    if (streamed && height > MAX_PNG_SIDE) {
        err = "picture of " + std::to_string(width) + " x " + std::to_string(height) +
              " pixels is higher than a PNG of " + std::to_string(MAX_PNG_SIDE) + " pixels";
        return false;
    }
    if (!streamed && (height > MAX_PICTURE_HEIGHT || width * height > MAX_PICTURE_PIXELS)) {
        err = "picture of " + std::to_string(width) + " x " + std::to_string(height) +
              " pixels is over the limit of " + std::to_string(MAX_PICTURE_HEIGHT) +
              " pixels high and " + std::to_string(MAX_PICTURE_PIXELS) + " pixels";
        return false;
    }
    return true;
}

}  // namespace

bool render_cells(const Cells& cells, const PictureOptions& options, Image& image,
                  std::string& err) {
    if (!check_geometry(cells, options, err)) return false;
    const int h = cells.glyph_height;
    const int dots = options.dots == 8 ? 8 : 9;
    const long width = long(cells.cols) * dots;
    const long height = long(cells.rows) * h;
    const Font* font = pc_font(h, err);
    if (!font) return false;

    int cur_first = 0, cur_last = -1;
    const bool cursor =
        options.cursor && cells.cursor_visible && cells.cursor_row >= 0 &&
        cells.cursor_row < cells.rows && cells.cursor_col >= 0 && cells.cursor_col < cells.cols &&
        cursor_lines(cells.cursor_start, cells.cursor_end, cells.mono, h, cur_first, cur_last);

    const bool own_colours = !cells.colours.empty();
    if (own_colours && cells.colours.size() != size_t(cells.rows) * size_t(cells.cols)) {
        err = "picture of " + std::to_string(cells.rows) + " x " + std::to_string(cells.cols) +
              " cells: " + std::to_string(cells.colours.size()) + " colour pairs";
        return false;
    }
    image.width = int(width);
    image.height = int(height);
    image.rgb.assign(size_t(width) * size_t(height) * 3, 0);
    const size_t stride = size_t(width) * 3;
    for (int r = 0; r < cells.rows; r++) {
        const u8* row = &cells.bytes[size_t(r) * size_t(cells.cols) * 2];
        for (int c = 0; c < cells.cols; c++) {
            const u8 ch = row[2 * c];
            const Look& l = attr_look(row[2 * c + 1], cells.mono, options.ice);
            // The cell's own colours, or its attribute's from the palette.
            const ColourPair* own =
                own_colours ? &cells.colours[size_t(r) * size_t(cells.cols) + size_t(c)] : nullptr;
            const u8 own_fg[3] = {own ? own->fg.r : u8(0), own ? own->fg.g : u8(0),
                                  own ? own->fg.b : u8(0)};
            const u8 own_bg[3] = {own ? own->bg.r : u8(0), own ? own->bg.g : u8(0),
                                  own ? own->bg.b : u8(0)};
            const u8* fg = own ? own_fg : palette_rgb(l.fg);
            const u8* bg = own ? own_bg : palette_rgb(l.bg);
            const bool line_graphics = ch >= 0xC0 && ch <= 0xDF;
            const bool cursor_here = cursor && r == cells.cursor_row && c == cells.cursor_col;
            u8* cell = &image.rgb[size_t(r) * size_t(h) * stride + size_t(c) * size_t(dots) * 3];
            for (int y = 0; y < h; y++) {
                unsigned bits = font->glyphs[ch][size_t(y)];
                // The 9th dot: the 8th repeated for the line-drawing characters, else blank.
                bits = (bits << 1) | (line_graphics ? bits & 1 : 0);
                if ((l.underline && y == h - 1) || (cursor_here && y >= cur_first && y <= cur_last))
                    bits = 0x1FF;
                u8* p = cell + size_t(y) * stride;
                for (int x = 0; x < dots; x++, p += 3)
                    std::memcpy(p, bits & (0x100 >> x) ? fg : bg, 3);
            }
        }
    }
    return true;
}

bool write_png(ByteSink& sink, const Image& image, std::string& err) {
    if (image.width <= 0 || image.height <= 0 ||
        image.rgb.size() != size_t(image.width) * size_t(image.height) * 3) {
        err = "no picture to write";
        return false;
    }
    std::uint8_t palette[16][3];
    int count = 0;
    std::vector<std::uint8_t> index;
    if (!index_pixels(image, index, palette, count))
        return write_png_rgb(sink, image.width, image.height, image.rgb.data(), err);
    return out::write_png(sink, image.width, image.height, index.data(), palette, count, err);
}

bool write_png(const std::string& path, const Image& image, std::string& err) {
    if (image.width <= 0 || image.height <= 0) {
        err = path + ": no picture to write";
        return false;
    }
    OutputFile file;
    if (!file.open(path, err)) return false;
    std::string why;
    if (!write_png(file, image, why) && !file.cut_short() && !why.empty()) {
        file.abandon();
        err = path + ": " + why;
        return false;
    }
    return file.commit(err);
}

namespace {

constexpr int ART_LEVEL = 7;

// The glyph's dots of one scan line in a cell of 8 or 9 dots, the leftmost in bit 8: the 9th
// the 8th repeated for the line-drawing characters, else blank.
unsigned cell_bits(const Font& font, u8 ch, int y) {
    const unsigned bits = font.glyphs[ch][size_t(y)];
    return (bits << 1) | (ch >= 0xC0 && ch <= 0xDF ? bits & 1 : 0);
}

}  // namespace

bool write_cells_png(ByteSink& sink, const Cells& cells, const PictureOptions& options,
                     std::string& err) {
    if (!cells.colours.empty() || (options.cursor && cells.cursor_visible)) {
        Image image;
        return render_cells(cells, options, image, err) && write_png(sink, image, err);
    }
    if (!check_geometry(cells, options, err, true)) return false;
    const int h = cells.glyph_height;
    const int dots = options.dots == 8 ? 8 : 9;
    const Font* font = pc_font(h, err);
    if (!font) return false;
    const unsigned full = dots == 8 ? 0x1FE : 0x1FF;

    // Which glyphs show ink and which show paper, in this cell width; and the scan lines of
    // each that are the line above again (bit y).
    bool ink[256], paper[256];
    std::uint32_t again[256];
    for (int ch = 0; ch < 256; ch++) {
        ink[ch] = paper[ch] = false;
        again[ch] = 0;
        for (int y = 0; y < h; y++) {
            const unsigned bits = cell_bits(*font, u8(ch), y) & full;
            ink[ch] = ink[ch] || bits != 0;
            paper[ch] = paper[ch] || bits != full;
            if (y > 0 && font->glyphs[ch][size_t(y)] == font->glyphs[ch][size_t(y - 1)])
                again[ch] |= 1u << y;
        }
    }
    // The palette: the colours the cells show, in the order they come.
    int slot[16];
    for (int& k : slot) k = -1;
    std::uint8_t palette[16][3];
    int colours = 0;
    auto use = [&](int colour) {
        if (slot[colour] >= 0) return;
        slot[colour] = colours;
        std::memcpy(palette[colours++], palette_rgb(colour), 3);
    };
    const size_t n = size_t(cells.rows) * size_t(cells.cols);
    for (size_t i = 0; i < n; i++) {
        const u8 ch = cells.bytes[2 * i];
        const Look& l = attr_look(cells.bytes[2 * i + 1], cells.mono, options.ice);
        if (ink[ch] || l.underline) use(l.fg);
        if (paper[ch]) use(l.bg);
    }

    PngWriter png(sink);
    // Art is kept and shared, and many files are drawn at once. On the pictures of the art
    // of the scene, libdeflate's level 7 without row filters compressed in half the time of
    // zlib's level 7, to within 5% of the scene's own renderer (smaller on two thirds);
    // level 8 was smaller on all but one, but slower than zlib's 7; filters made every
    // level larger.
    png.set_level(ART_LEVEL);
    const int width = cells.cols * dots;
    if (!png.start_palette(width, cells.rows * h, palette, colours, err)) return false;
    // Scan lines of 4-bit indices, two dots a byte: a glyph's line of 8 dots spreads to 8
    // nibbles of ink (a table), taken from the cell's foreground and the rest from its
    // background; a 9th dot is one more nibble.
    static const std::array<std::uint32_t, 256> spread = [] {
        std::array<std::uint32_t, 256> t{};
        for (unsigned b = 0; b < 256; b++)
            for (unsigned x = 0; x < 8; x++)
                if (b & (0x80 >> x)) t[b] |= 0xFu << (28 - 4 * x);
        return t;
    }();
    // The same nibbles in the order of the bytes in memory, for 8 dots stored as one word.
    static const std::array<std::uint32_t, 256> spread_stored = [] {
        std::array<std::uint32_t, 256> t{};
        for (unsigned b = 0; b < 256; b++) {
            const std::uint8_t be[4] = {std::uint8_t(spread[b] >> 24),
                                        std::uint8_t(spread[b] >> 16), std::uint8_t(spread[b] >> 8),
                                        std::uint8_t(spread[b])};
            std::memcpy(&t[b], be, 4);
        }
        return t;
    }();
    struct Ink {
        const u8* glyph;
        std::uint32_t fg, bg;  // the index in every nibble
        bool underline, line_graphics;
    };
    std::vector<Ink> ink_of(size_t(cells.cols));
    std::vector<std::uint8_t> line((size_t(width) + 1) / 2 + 8);
    for (int r = 0; r < cells.rows; r++) {
        const u8* row = cells.row(r);
        // The scan lines of this row of cells that are the one above again in every cell:
        // given again as they are (block art repeats most of its lines).
        std::uint32_t repeated = ~0u;
        for (int c = 0; c < cells.cols; c++) {
            const u8 ch = row[2 * c];
            const Look& l = attr_look(row[2 * c + 1], cells.mono, options.ice);
            ink_of[size_t(c)] = Ink{font->glyphs[ch].data(),
                                    std::uint32_t(slot[l.fg] < 0 ? 0 : slot[l.fg]) * 0x11111111u,
                                    std::uint32_t(slot[l.bg] < 0 ? 0 : slot[l.bg]) * 0x11111111u,
                                    l.underline, ch >= 0xC0 && ch <= 0xDF};
            repeated &= again[ch];
            if (l.underline) repeated &= ~(1u << (h - 1));
        }
        for (int y = 0; y < h; y++) {
            if (repeated >> y & 1) {
                if (!png.row4(line.data(), err)) return false;
                continue;
            }
            std::uint8_t* to = line.data();
            const bool last = y == h - 1;  // an underline's line
            if (dots == 8) {
                // The hot loop: a word of 8 nibbles a cell.
                for (const Ink& k : ink_of) {
                    const std::uint32_t mask =
                        last && k.underline ? ~0u : spread_stored[k.glyph[y]];
                    const std::uint32_t dots8 = k.bg ^ ((k.fg ^ k.bg) & mask);
                    std::memcpy(to, &dots8, 4);
                    to += 4;
                }
                if (!png.row4(line.data(), err)) return false;
                continue;
            }
            std::uint64_t acc = 0;  // the last nb bits not yet stored
            int nb = 0;
            for (const Ink& k : ink_of) {
                const bool under = k.underline && last;
                const unsigned bits = k.glyph[y];
                const std::uint32_t mask = under ? ~0u : spread[bits];
                const std::uint32_t dots8 = (k.fg & mask) | (k.bg & ~mask);
                const bool ninth = under || (k.line_graphics && (bits & 1));
                acc = acc << 36 | std::uint64_t(dots8) << 4 | ((ninth ? k.fg : k.bg) & 15);
                nb += 36;
                const std::uint32_t be = __builtin_bswap32(std::uint32_t(acc >> (nb - 32)));
                std::memcpy(to, &be, 4);
                to += 4;
                nb -= 32;
                if (nb >= 8) {
                    *to++ = std::uint8_t(acc >> (nb - 8));
                    nb -= 8;
                }
            }
            if (nb) *to = std::uint8_t(acc << (8 - nb));
            if (!png.row4(line.data(), err)) return false;
        }
    }
    return png.finish(err);
}

}  // namespace out
