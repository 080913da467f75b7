#include "out/font.h"

namespace out {

namespace {

struct PcFont {
    const char* path;  // the file it was drawn from when the outputs were built
    const char* package;
    Font font;
};

// Made by out/fontgen from the Debian font packages (VGA 8x16, EGA 8x14, BIOS 8x8).
constexpr PcFont PC_FONTS[] = {
#include "pc_fonts.inc"
};

const PcFont* pc_font_of(int height) {
    for (const PcFont& f : PC_FONTS)
        if (f.font.height == height) return &f;
    return nullptr;
}

}  // namespace

const char* font_path(int height) {
    const PcFont* f = pc_font_of(height);
    return f ? f->path : nullptr;
}

const char* font_package(int height) {
    const PcFont* f = pc_font_of(height);
    return f ? f->package : nullptr;
}

const Font* pc_font(int height, std::string& err) {
    const PcFont* f = pc_font_of(height);
    if (!f) {
        err = "no PC font of glyph height " + std::to_string(height) + " (8, 14 or 16)";
        return nullptr;
    }
    return &f->font;
}

}  // namespace out
