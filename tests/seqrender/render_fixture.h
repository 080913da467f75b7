// What the render tests share: grids made by hand, a GIF decoded from memory with giflib,
// and PNG bytes decoded through a file.
#pragma once
#include <gif_lib.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "out/cells.h"
#include "support/png_file.h"
#include "support/testutil.h"

namespace srtest {

using out::u8;

// A grid of the rows given (each padded with blanks to cols), in one attribute.
inline out::Cells grid(const std::vector<std::string>& rows, int cols, u8 attr = 0x07,
                       int glyph_height = 16) {
    out::Cells c;
    c.rows = int(rows.size());
    c.cols = cols;
    c.glyph_height = glyph_height;
    for (const std::string& r : rows)
        for (int i = 0; i < cols; i++) {
            c.bytes.push_back(i < int(r.size()) ? u8(r[size_t(i)]) : u8(' '));
            c.bytes.push_back(attr);
        }
    return c;
}

struct Gif {
    int width = 0, height = 0;
    std::vector<int> delays;         // per frame, in 1/100 s
    std::vector<std::uint8_t> last;  // the canvas after the last frame: palette indices
    std::vector<std::vector<std::uint8_t>> canvases;  // after each frame
    std::vector<std::uint32_t> palette;
    bool ok = false;
};

inline Gif decode_gif(const std::string& bytes) {
    struct Reader {
        const std::string* s;
        size_t at = 0;
        static int read(GifFileType* f, GifByteType* p, int n) {
            auto* r = static_cast<Reader*>(f->UserData);
            const size_t k = std::min(size_t(n), r->s->size() - r->at);
            std::memcpy(p, r->s->data() + r->at, k);
            r->at += k;
            return int(k);
        }
    } reader{&bytes};
    Gif g;
    int e = 0;
    GifFileType* f = DGifOpen(&reader, &Reader::read, &e);
    if (!f) return g;
    if (DGifSlurp(f) == GIF_OK) {
        g.ok = true;
        g.width = f->SWidth;
        g.height = f->SHeight;
        for (int i = 0; f->SColorMap && i < f->SColorMap->ColorCount; i++) {
            const GifColorType& c = f->SColorMap->Colors[i];
            g.palette.push_back(std::uint32_t(c.Red) << 16 | std::uint32_t(c.Green) << 8 | c.Blue);
        }
        g.last.assign(size_t(g.width) * size_t(g.height), 0);
        for (int i = 0; i < f->ImageCount; i++) {
            GraphicsControlBlock gcb{};
            DGifSavedExtensionToGCB(f, i, &gcb);
            g.delays.push_back(gcb.DelayTime);
            const SavedImage& im = f->SavedImages[i];
            const GifImageDesc& d = im.ImageDesc;
            for (int y = 0; y < d.Height; y++)
                for (int x = 0; x < d.Width; x++)
                    g.last[size_t(d.Top + y) * size_t(g.width) + size_t(d.Left + x)] =
                        im.RasterBits[size_t(y) * size_t(d.Width) + size_t(x)];
            g.canvases.push_back(g.last);
        }
    }
    DGifCloseFile(f, &e);
    return g;
}

inline long sum(const std::vector<int>& v) {
    long s = 0;
    for (int x : v) s += x;
    return s;
}

// PNG bytes decoded to RGB (through a file: the decoder reads files).
struct Png {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgb;
    int bit_depth = 0, colour_type = 0;  // from the header
};

inline Png decode_png(const std::string& bytes) {
    Png p;
    if (bytes.size() < 33) return p;
    p.bit_depth = u8(bytes[24]);
    p.colour_type = u8(bytes[25]);
    testutil::TempDir dir;
    const std::string path = dir.file("p.png");
    testutil::write_file(path, bytes);
    std::string err;
    EXPECT_TRUE(testutil::read_png(path, 3, p.width, p.height, p.rgb, err)) << err;
    return p;
}

}  // namespace srtest
