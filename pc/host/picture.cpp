#include "pc/host/picture.h"

#include <errno.h>
#include <png.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>

#include "pc/bios/video.h"
#include "pc/host/font.h"
#include "pc/memory.h"

namespace pc::host {

namespace {

// The 16 colours of the VGA palette in text mode: the DAC's 6-bit levels 00h, 15h, 2Ah
// and 3Fh as 8-bit 00, 55, AA and FF; colour 6 is brown, its green at half.
constexpr u8 PALETTE[16][3] = {
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
};
// A monochrome screen's three levels, as palette entries.
constexpr int MONO_BLACK = 0, MONO_NORMAL = 7, MONO_INTENSE = 15;

struct CellLook {
    int fg = 7, bg = 0;
    bool underline = false;
};

CellLook cell_look(u8 attr, bool mono, bool ice) {
    CellLook l;
    if (!mono) {
        l.fg = attr & 15;
        l.bg = (attr >> 4) & (ice ? 15 : 7);
        return l;
    }
    // A monochrome adapter knows black on black, reverse (black on normal) and light on
    // black, normal or intense, underlined for foreground 1 on background 0.
    const int fg = attr & 7, bg = (attr >> 4) & 7;
    if (fg == 0 && bg == 0) {
        l.fg = l.bg = MONO_BLACK;
    } else if (fg == 0 && bg == 7) {
        l.fg = MONO_BLACK;
        l.bg = ice && (attr & 0x80) ? MONO_INTENSE : MONO_NORMAL;
    } else {
        l.fg = attr & 8 ? MONO_INTENSE : MONO_NORMAL;
        l.bg = MONO_BLACK;
        l.underline = fg == 1 && bg == 0;
    }
    return l;
}

void put(u8* p, int colour) {
    std::memcpy(p, PALETTE[colour], 3);
}

}  // namespace

const u8* vga_colour(int index) {
    return PALETTE[index & 15];
}

int glyph_height_for_rows(int rows) {
    if (rows == 28) return 14;
    if (rows == 43 || rows == 50) return 8;
    return 16;
}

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

bool render_cells(const TextCells& cells, const PictureOptions& options, Image& image,
                  std::string& err) {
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
    if (height > MAX_PICTURE_HEIGHT || width * height > MAX_PICTURE_PIXELS) {
        err = "picture of " + std::to_string(width) + " x " + std::to_string(height) +
              " pixels is over the limit of " + std::to_string(MAX_PICTURE_HEIGHT) +
              " pixels high and " + std::to_string(MAX_PICTURE_PIXELS) + " pixels";
        return false;
    }
    const Font* font = pc_font(h, err);
    if (!font) return false;

    int cur_first = 0, cur_last = -1;
    const bool cursor =
        options.cursor && cells.cursor_visible && cells.cursor_row >= 0 &&
        cells.cursor_row < cells.rows && cells.cursor_col >= 0 && cells.cursor_col < cells.cols &&
        cursor_lines(cells.cursor_start, cells.cursor_end, cells.mono, h, cur_first, cur_last);

    image.width = int(width);
    image.height = int(height);
    image.rgb.assign(size_t(width) * size_t(height) * 3, 0);
    const size_t stride = size_t(width) * 3;
    for (int r = 0; r < cells.rows; r++) {
        const u8* row = &cells.bytes[size_t(r) * size_t(cells.cols) * 2];
        for (int c = 0; c < cells.cols; c++) {
            const u8 ch = row[2 * c];
            const CellLook l = cell_look(row[2 * c + 1], cells.mono, options.ice);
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
                for (int x = 0; x < dots; x++, p += 3) put(p, bits & (0x100 >> x) ? l.fg : l.bg);
            }
        }
    }
    return true;
}

bool write_png(const std::string& path, const Image& image, std::string& err) {
    if (image.width <= 0 || image.height <= 0 ||
        image.rgb.size() != size_t(image.width) * size_t(image.height) * 3) {
        err = path + ": no picture to write";
        return false;
    }
    std::FILE* f = std::fopen(path.c_str(), "wbe");
    if (!f) {
        err = path + ": " + std::strerror(errno);
        return false;
    }
    // Only a file of our own making is removed after a failure, never a device or a FIFO.
    struct stat st;
    const bool regular = fstat(fileno(f), &st) == 0 && S_ISREG(st.st_mode);
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = png_uint_32(image.width);
    png.height = png_uint_32(image.height);
    png.format = PNG_FORMAT_RGB;
    // The fast settings: a text screen packs well either way, at a fraction of the time.
    png.flags = PNG_IMAGE_FLAG_FAST;
    bool ok = png_image_write_to_stdio(&png, f, 0, image.rgb.data(), 0, nullptr) != 0;
    std::string why = ok ? "" : png.message;
    int saved = !ok && std::ferror(f) ? errno : 0;
    if (ok && std::fflush(f) != 0) {
        ok = false;
        saved = errno;
    }
    if (std::fclose(f) != 0 && ok) {
        ok = false;
        saved = errno;
    }
    if (!ok) {
        if (saved) why = std::strerror(saved);
        if (why.empty()) why = "could not write the PNG";
        err = path + ": " + why;
        if (regular) std::remove(path.c_str());
    }
    png_image_free(&png);
    return ok;
}

TextCells screen_cells() {
    const bios::Screen s = bios::screen();
    TextCells t;
    t.rows = s.rows;
    t.cols = s.cols;
    t.mono = s.mono;
    t.glyph_height = glyph_height_for_rows(s.rows);
    t.bytes.resize(size_t(s.rows) * size_t(s.cols) * 2);
    mem_read(s.seg, s.off, t.bytes.data(), u32(t.bytes.size()));
    t.cursor_visible = s.cursor_on;
    t.cursor_row = s.cur_row;
    t.cursor_col = s.cur_col;
    const bios::Cursor c = bios::get_cursor(0);
    t.cursor_start = c.start;
    t.cursor_end = c.end;
    return t;
}

}  // namespace pc::host
