/*
 * Draws the reference picture of a text screen from font files and attribute rules, and finds the
 * first pixel where two pictures differ. expected() gets its font through glyphs(), which loads it
 * on first use and keeps it in a static map, then takes each cell's colours from look() and writes
 * RGB bytes. A font failure travels as an empty result with the reason in err: height 0 from
 * glyphs() becomes width 0 from expected().
 */
#include "picture_reference.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <iconv.h>

#include <cstdio>
#include <map>

#include "support/png_file.h"

namespace picref {

namespace {

// The font files of the PC's ROM fonts in Debian's fonts-pc and fonts-pc-extra.
const char* font_file(int height) {
    switch (height) {
        case 16:
            return "/usr/share/fonts/pc/Px_IBM_VGA8.ttf";
        case 14:
            return "/usr/share/fonts/pc/Px_IBM_EGA8.ttf";
        case 8:
            return "/usr/share/fonts/pc/Px_IBM_BIOS.ttf";
    }
    return nullptr;
}

// The pictures of 01h-1Fh and 7Fh, which iconv gives as control codes.
constexpr u32 CONTROL_PICTURES[32] = {
    0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9,
    0x2642, 0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7,
    0x25AC, 0x21A8, 0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
};

// Code page 437 to Unicode through the C library's own table.
u32 unicode(u8 ch) {
    if (ch < 0x20) return CONTROL_PICTURES[ch];
    if (ch == 0x7F) return 0x2302;
    // The explicit LE form gives exactly four bytes with no byte order mark, which the fixed
    // buffer and the shifts below rely on. A result of 0 means failure.
    iconv_t cd = iconv_open("UTF-32LE", "CP437");
    if (cd == iconv_t(-1)) return 0;
    char in[1] = {char(ch)};
    unsigned char out[4] = {};
    char* ip = in;
    char* op = reinterpret_cast<char*>(out);
    size_t il = 1, ol = 4;
    const size_t n = iconv(cd, &ip, &il, &op, &ol);
    iconv_close(cd);
    if (n == size_t(-1)) return 0;
    return u32(out[0]) | u32(out[1]) << 8 | u32(out[2]) << 16 | u32(out[3]) << 24;
}

// Rasterises each character at one pixel a dot and packs the pixels into bytes. g.height is set
// only after all characters succeed, so a partly filled g still counts as empty.
bool load(int height, Glyphs& g, std::string& err) {
    const char* path = font_file(height);
    if (!path) {
        err = "no font of height " + std::to_string(height);
        return false;
    }
    FT_Library lib;
    if (FT_Init_FreeType(&lib)) {
        err = "FreeType does not start";
        return false;
    }
    FT_Face face;
    if (FT_New_Face(lib, path, 0, &face)) {
        err = std::string("cannot open ") + path;
        FT_Done_FreeType(lib);
        return false;
    }
    // These fonts are drawn on a grid of 100 units a dot.
    const int top = face->ascender / 100;
    // For height 16 the ascender and descender must span 1600 to 1699 units. Setting the pixel
    // size to units_per_EM / 100 then makes one pixel cover one 100-unit dot.
    bool ok = (face->ascender - face->descender) / 100 == height &&
              !FT_Set_Pixel_Sizes(face, 0, FT_UInt(face->units_per_EM / 100));
    if (!ok) err = std::string(path) + ": not a grid of 100 units a dot";
    for (int ch = 0; ok && ch < 256; ch++) {
        const u32 u = unicode(u8(ch));
        // This must come before the test of u, because character 0 maps to 0 and would otherwise
        // be reported as a missing glyph.
        if (ch == 0 || ch == 0x20 || ch == 0xFF) continue;  // blank
        if (!u || FT_Load_Char(face, u, FT_LOAD_RENDER | FT_LOAD_NO_HINTING)) {
            err = std::string(path) + ": no glyph for " + std::to_string(ch);
            ok = false;
            break;
        }
        const FT_Bitmap& bm = face->glyph->bitmap;
        for (unsigned y = 0; y < bm.rows; y++)
            for (unsigned x = 0; x < bm.width; x++) {
                const int line = top - face->glyph->bitmap_top + int(y);
                const int dot = face->glyph->bitmap_left + int(x);
                // Grey of at least half coverage counts as a lit dot; dots outside the 8-dot cell
                // are dropped, which also keeps the array index and the shift in range.
                if (bm.buffer[y * unsigned(bm.pitch) + x] >= 128 && line >= 0 && line < height &&
                    dot >= 0 && dot < 8)
                    g.glyph[size_t(ch)][size_t(line)] |= u8(0x80 >> dot);
            }
    }
    FT_Done_Face(face);
    FT_Done_FreeType(lib);
    if (ok) g.height = height;
    return ok;
}

// The VGA's 16 colours.
constexpr u32 VGA[16] = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};
constexpr u32 BLACK = 0x000000, NORMAL = 0xAAAAAA, INTENSE = 0xFFFFFF;

}  // namespace

// Only successful loads are kept, so a failed height is tried again and sets err each time.
// References stay valid as further heights are added, since map nodes do not move.
const Glyphs& glyphs(int height, std::string& err) {
    static std::map<int, Glyphs> kept;
    static const Glyphs none;
    auto it = kept.find(height);
    if (it == kept.end()) {
        Glyphs g;
        if (!load(height, g, err)) return none;
        it = kept.emplace(height, g).first;
    }
    return it->second;
}

// In colour, C7h gives background 4 (AA0000), or 12 (FF5555) with ice, where bit 7 joins the
// background number.
Look look(u8 attr, bool mono, bool ice) {
    if (!mono) return {VGA[attr & 15], VGA[(attr >> 4) & (ice ? 15 : 7)], false};
    const int fg = attr & 7, bg = (attr >> 4) & 7;
    // Tested before the intensity bit is looked at, so 08h and 88h stay black on black.
    if (fg == 0 && bg == 0) return {BLACK, BLACK, false};
    if (fg == 0 && bg == 7) return {BLACK, ice && (attr & 0x80) ? INTENSE : NORMAL, false};
    // Only foreground 1 on background 0 is underlined: 09h is intense and underlined, 71h is plain
    // normal on black.
    return {attr & 8 ? INTENSE : NORMAL, BLACK, fg == 1 && bg == 0};
}

bool read_png(const std::string& path, Picture& pic, std::string& err) {
    return testutil::read_png(path, 3, pic.width, pic.height, pic.rgb, err);
}

// cells.bytes must hold rows * cols pairs of character and attribute; the size is not checked
// here.
Picture expected(const out::Cells& cells, const out::PictureOptions& options, std::string& err) {
    Picture p;
    const Glyphs& g = glyphs(cells.glyph_height, err);
    if (!g.height) return p;
    const int w = options.dots == 8 ? 8 : 9, h = g.height;
    p.width = cells.cols * w;
    p.height = cells.rows * h;
    p.rgb.resize(size_t(p.width) * size_t(p.height) * 3);
    for (int r = 0; r < cells.rows; r++)
        for (int c = 0; c < cells.cols; c++) {
            const size_t i = (size_t(r) * size_t(cells.cols) + size_t(c)) * 2;
            const u8 ch = cells.bytes[i];
            const Look l = look(cells.bytes[i + 1], cells.mono, options.ice);
            for (int y = 0; y < h; y++)
                for (int x = 0; x < w; x++) {
                    // The 9th dot copies the 8th for C0h-DFh only.
                    const int dot = x < 8 ? x : (ch >= 0xC0 && ch <= 0xDF ? 7 : -1);
                    // Dot -1 marks a blank 9th dot and is tested first, so the shift never gets a
                    // negative count.
                    bool on = dot >= 0 && (g.glyph[ch][size_t(y)] & (0x80 >> dot));
                    // Applied after the glyph test, so the line also crosses blank characters and
                    // the 9th dot.
                    if (l.underline && y == h - 1) on = true;
                    const u32 colour = on ? l.fg : l.bg;
                    // With 80 columns of 9x16 cells, row 1, column 2, y 3, x 4 is pixel 19 * 720 +
                    // 22 = 13702, at byte 41106.
                    u8* px = &p.rgb[((size_t(r) * size_t(h) + size_t(y)) * size_t(p.width) +
                                     size_t(c) * size_t(w) + size_t(x)) *
                                    3];
                    px[0] = u8(colour >> 16);
                    px[1] = u8(colour >> 8);
                    px[2] = u8(colour);
                }
        }
    return p;
}

std::string difference(const Picture& got, const Picture& want) {
    // Sizes are compared first because at() does no bounds check; equal sizes keep the scan below
    // inside both pictures.
    if (got.width != want.width || got.height != want.height)
        return "size " + std::to_string(got.width) + "x" + std::to_string(got.height) +
               ", expected " + std::to_string(want.width) + "x" + std::to_string(want.height);
    for (int y = 0; y < got.height; y++)
        for (int x = 0; x < got.width; x++)
            if (got.at(x, y) != want.at(x, y)) {
                char buf[96];
                std::snprintf(buf, sizeof buf, "pixel (%d, %d) is %06X, expected %06X", x, y,
                              unsigned(got.at(x, y)), unsigned(want.at(x, y)));
                return buf;
            }
    return "";
}

}  // namespace picref
