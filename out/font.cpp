#include "out/font.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <errno.h>
#include <sys/stat.h>

#include <cstring>
#include <memory>
#include <mutex>

#include "out/cp437.h"

namespace out {

namespace {

struct FontFile {
    int height;
    const char* path;
    const char* package;
};

// Outline fonts made of square pixels: drawn in monochrome at the size where one pixel of
// the design is one pixel of the picture, they give the ROM's bitmaps dot for dot.
constexpr FontFile FONT_FILES[] = {
    {16, "/usr/share/fonts/pc/Px_IBM_VGA8.ttf", "fonts-pc"},
    {14, "/usr/share/fonts/pc/Px_IBM_EGA8.ttf", "fonts-pc"},
    {8, "/usr/share/fonts/pc/Px_IBM_BIOS.ttf", "fonts-pc-extra"},
};

const FontFile* font_file(int height) {
    for (const FontFile& f : FONT_FILES)
        if (f.height == height) return &f;
    return nullptr;
}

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

bool read_font(const FontFile& file, Font& font, std::string& err) {
    const std::string what = std::string("font ") + file.path + ": ";
    struct stat st;
    if (stat(file.path, &st) != 0) {
        err = what + std::strerror(errno);
        if (errno == ENOENT)
            err += " (it comes with the Debian package " + std::string(file.package) + ")";
        return false;
    }
    FT_Library raw_lib = nullptr;
    if (FT_Error e = FT_Init_FreeType(&raw_lib)) {
        err = what + freetype_error(e);
        return false;
    }
    std::unique_ptr<FT_LibraryRec_, LibraryDone> lib(raw_lib);
    FT_Face raw_face = nullptr;
    if (FT_Error e = FT_New_Face(lib.get(), file.path, 0, &raw_face)) {
        err = what + freetype_error(e);
        return false;
    }
    std::unique_ptr<FT_FaceRec_, FaceDone> face(raw_face);
    // The design's cell is ascender to descender; that many pixels make the glyph height.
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
    font.height = file.height;
    for (int ch = 0; ch < 256; ch++) {
        std::array<u8, 16>& glyph = font.glyphs[size_t(ch)];
        glyph.fill(0);
        const FT_UInt index = FT_Get_Char_Index(face.get(), cp437_codepoint(u8(ch)));
        if (index == 0) {
            if (blank_glyph(u8(ch))) continue;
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
                if (src[x / 8] & (0x80 >> (x % 8))) glyph[size_t(line)] |= u8(0x80 >> dot);
            }
        }
    }
    return true;
}

}  // namespace

const char* font_path(int height) {
    const FontFile* f = font_file(height);
    return f ? f->path : nullptr;
}

const char* font_package(int height) {
    const FontFile* f = font_file(height);
    return f ? f->package : nullptr;
}

const Font* pc_font(int height, std::string& err) {
    static std::mutex lock;
    static std::unique_ptr<Font> fonts[3];
    const FontFile* file = font_file(height);
    if (!file) {
        err = "no PC font of glyph height " + std::to_string(height) + " (8, 14 or 16)";
        return nullptr;
    }
    std::lock_guard<std::mutex> hold(lock);
    std::unique_ptr<Font>& kept = fonts[file - FONT_FILES];
    if (!kept) {
        auto font = std::make_unique<Font>();
        if (!read_font(*file, *font, err)) return nullptr;
        kept = std::move(font);
    }
    return kept.get();
}

}  // namespace out
