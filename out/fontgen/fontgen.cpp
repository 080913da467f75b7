// Builds the table of the PC's ROM fonts that out/font.cpp serves: each font file drawn with
// FreeType at its own pixel size, one byte a scan line per character of code page 437. Run
// by the build, so that the programs need neither FreeType nor the font files.
//
//   fontgen OUT.inc HEIGHT PATH PACKAGE [HEIGHT PATH PACKAGE]...
#include <ft2build.h>
#include FT_FREETYPE_H

#include <errno.h>
#include <sys/stat.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "out/cp437.h"

namespace {

using Glyphs = std::array<std::array<unsigned char, 16>, 256>;

struct FontFile {
    int height = 0;
    std::string path, package;
    Glyphs glyphs{};
};

struct LibraryDone {
    void operator()(FT_Library lib) const { FT_Done_FreeType(lib); }
};
struct FaceDone {
    void operator()(FT_Face face) const { FT_Done_Face(face); }
};

std::string freetype_error(FT_Error e) {
    const char* s = FT_Error_String(e);
    return s ? s : "FreeType error " + std::to_string(int(e));
}

bool read_font(FontFile& file, std::string& err) {
    const std::string what = "font " + file.path + ": ";
    struct stat st;
    if (stat(file.path.c_str(), &st) != 0) {
        err = what + std::strerror(errno);
        if (errno == ENOENT) err += " (it comes with the Debian package " + file.package + ")";
        return false;
    }
    FT_Library raw_lib = nullptr;
    if (FT_Error e = FT_Init_FreeType(&raw_lib)) {
        err = what + freetype_error(e);
        return false;
    }
    std::unique_ptr<FT_LibraryRec_, LibraryDone> lib(raw_lib);
    FT_Face raw_face = nullptr;
    if (FT_Error e = FT_New_Face(lib.get(), file.path.c_str(), 0, &raw_face)) {
        err = what + freetype_error(e);
        return false;
    }
    std::unique_ptr<FT_FaceRec_, FaceDone> face(raw_face);
    // Outline fonts made of square pixels: drawn in monochrome at the size where one pixel of
    // the design is one pixel of the picture, they give the ROM's bitmaps dot for dot. The
    // design's cell is ascender to descender; that many pixels make the glyph height.
    const int cell_units = face->ascender - face->descender;
    if (!FT_IS_SCALABLE(face.get()) || cell_units <= 0 ||
        (face->units_per_EM * file.height) % cell_units != 0 ||
        (face->ascender * file.height) % cell_units != 0) {
        err = what + "not a font of " + std::to_string(file.height) + "-pixel cells";
        return false;
    }
    const int ppem = face->units_per_EM * file.height / cell_units;
    const int baseline = face->ascender * file.height / cell_units;
    if (FT_Error e = FT_Set_Pixel_Sizes(face.get(), 0, FT_UInt(ppem))) {
        err = what + freetype_error(e);
        return false;
    }
    for (int ch = 0; ch < 256; ch++) {
        std::array<unsigned char, 16>& glyph = file.glyphs[size_t(ch)];
        glyph.fill(0);
        const FT_UInt index = FT_Get_Char_Index(face.get(), out::cp437_codepoint(std::uint8_t(ch)));
        if (index == 0) {
            if (out::blank_glyph(std::uint8_t(ch))) continue;
            err = what + "has no glyph for character " + std::to_string(ch);
            return false;
        }
        if (FT_Error e = FT_Load_Glyph(
                face.get(), index,
                FT_LOAD_RENDER | FT_LOAD_MONOCHROME | FT_LOAD_NO_HINTING | FT_LOAD_TARGET_MONO)) {
            err = what + freetype_error(e);
            return false;
        }
        const FT_GlyphSlot slot = face->glyph;
        const FT_Bitmap& bm = slot->bitmap;
        if (bm.pixel_mode != FT_PIXEL_MODE_MONO && bm.rows > 0) {
            err = what + "did not draw in monochrome";
            return false;
        }
        // Dots outside the 8 x height cell are left out.
        for (unsigned y = 0; y < bm.rows; y++) {
            const int line = baseline - slot->bitmap_top + int(y);
            if (line < 0 || line >= file.height) continue;
            const unsigned char* src = bm.buffer + ptrdiff_t(y) * bm.pitch;
            for (unsigned x = 0; x < bm.width; x++) {
                const int dot = slot->bitmap_left + int(x);
                if (dot < 0 || dot >= 8) continue;
                if (src[x / 8] & (0x80 >> (x % 8))) glyph[size_t(line)] |= (0x80 >> dot);
            }
        }
    }
    return true;
}

// One entry of the table: {path, package, {height, {{the rows of each character}...}}}.
std::string entry(const FontFile& f) {
    std::string s =
        "{\"" + f.path + "\", \"" + f.package + "\",\n {" + std::to_string(f.height) + ", {{\n";
    char b[8];
    for (int ch = 0; ch < 256; ch++) {
        s += "  {";
        for (int line = 0; line < 16; line++) {
            std::snprintf(b, sizeof b, "0x%02X", f.glyphs[size_t(ch)][size_t(line)]);
            s += b;
            if (line < 15) s += ',';
        }
        s += "},\n";
    }
    return s + " }}}},\n";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 5 || (argc - 2) % 3 != 0) {
        std::fprintf(stderr, "usage: fontgen OUT.inc HEIGHT PATH PACKAGE...\n");
        return 2;
    }
    std::string table =
        "// The PC's ROM fonts, drawn from these files by out/fontgen when the outputs were "
        "built.\n";
    for (int i = 2; i < argc; i += 3) {
        FontFile f;
        f.height = std::atoi(argv[i]);
        f.path = argv[i + 1];
        f.package = argv[i + 2];
        if (f.height < 1 || f.height > 16) {
            std::fprintf(stderr, "fontgen: %s: a glyph height of 1 to 16, not %s\n", f.path.c_str(),
                         argv[i]);
            return 2;
        }
        std::string err;
        if (!read_font(f, err)) {
            std::fprintf(stderr, "fontgen: %s\n", err.c_str());
            return 1;
        }
        table += entry(f);
    }
    // Written beside, then renamed: a failed run leaves no half table for the next build.
    const std::string out = argv[1], tmp = out + ".tmp";
    {
        std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
        f << table;
        if (!f.flush()) {
            std::fprintf(stderr, "fontgen: %s: cannot be written\n", tmp.c_str());
            return 1;
        }
    }
    if (std::rename(tmp.c_str(), out.c_str()) != 0) {
        std::fprintf(stderr, "fontgen: %s: %s\n", out.c_str(), std::strerror(errno));
        return 1;
    }
    return 0;
}
