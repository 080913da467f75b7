/*
 * Reads a whole GIF through giflib and turns it into plain data that tests can compare. The file
 * is slurped first, then the screen size, global palette and loop flag are copied out. One RGB
 * canvas, black at the start, is shared by all frames: each paints its rectangle over what the
 * earlier ones left, and on_frame sees the result before the next frame is painted.
 */
#include "gif_reference.h"

#include <gif_lib.h>

#include <cstring>

namespace gifref {

bool read_gif(const std::string& path, Recording& rec, std::string& err,
              const std::function<void(size_t, const picref::Picture&)>& on_frame) {
    int e = 0;
    GifFileType* gif = DGifOpenFileName(path.c_str(), &e);
    if (!gif) {
        // With no handle to ask, the reason comes from e; once the file is open it comes from
        // gif->Error.
        err = path + ": " + GifErrorString(e);
        return false;
    }
    if (DGifSlurp(gif) != GIF_OK) {
        err = path + ": " + GifErrorString(gif->Error);
        DGifCloseFile(gif, &e);
        return false;
    }
    // Cleared only after decoding succeeded, so a failed call leaves the caller's recording as it
    // was.
    rec = Recording{};
    rec.width = gif->SWidth;
    rec.height = gif->SHeight;
    if (gif->SColorMap) {
        rec.palette_size = gif->SColorMap->ColorCount;
        for (int i = 0; i < gif->SColorMap->ColorCount; i++) {
            const GifColorType& c = gif->SColorMap->Colors[i];
            rec.palette.push_back(std::uint32_t(c.Red) << 16 | std::uint32_t(c.Green) << 8 |
                                  c.Blue);
        }
    }
    picref::Picture canvas;
    canvas.width = rec.width;
    canvas.height = rec.height;
    canvas.rgb.assign(size_t(rec.width) * size_t(rec.height) * 3, 0);
    for (int i = 0; i < gif->ImageCount; i++) {
        const SavedImage& im = gif->SavedImages[i];
        // The loop count sits in the block after the application name, so blocks are checked in
        // pairs and the last one has no partner. The count's low and high bytes must both be 0.
        for (int b = 0; b + 1 < im.ExtensionBlockCount; b++) {
            const ExtensionBlock& x = im.ExtensionBlocks[b];
            const ExtensionBlock& next = im.ExtensionBlocks[b + 1];
            if (x.Function == APPLICATION_EXT_FUNC_CODE && x.ByteCount == 11 &&
                std::memcmp(x.Bytes, "NETSCAPE2.0", 11) == 0 && next.ByteCount == 3 &&
                next.Bytes[0] == 1 && next.Bytes[1] == 0 && next.Bytes[2] == 0)
                rec.loops_forever = true;
        }
        Frame f;
        f.left = im.ImageDesc.Left;
        f.top = im.ImageDesc.Top;
        f.width = im.ImageDesc.Width;
        f.height = im.ImageDesc.Height;
        GraphicsControlBlock gcb{};
        if (DGifSavedExtensionToGCB(gif, i, &gcb) == GIF_OK) {
            f.delay_cs = gcb.DelayTime;
            f.disposal = gcb.DisposalMode;
        }
        // A frame's own colour map takes precedence over the global one.
        const ColorMapObject* map = im.ImageDesc.ColorMap ? im.ImageDesc.ColorMap : gif->SColorMap;
        for (int y = 0; y < f.height; y++)
            for (int x = 0; x < f.width; x++) {
                const int cx = f.left + x, cy = f.top + y;
                // Pixels beyond the right or bottom edge are dropped: with left 10, width 4 and a
                // canvas 12 wide, x = 2 and 3 are skipped.
                if (cx >= rec.width || cy >= rec.height || !map) continue;
                const int idx = im.RasterBits[size_t(y) * size_t(f.width) + size_t(x)];
                if (idx >= map->ColorCount) continue;
                std::uint8_t* p = &canvas.rgb[(size_t(cy) * size_t(rec.width) + size_t(cx)) * 3];
                p[0] = map->Colors[idx].Red;
                p[1] = map->Colors[idx].Green;
                p[2] = map->Colors[idx].Blue;
            }
        rec.frames.push_back(f);
        // A copy is needed because later frames go on painting the same canvas.
        if (i == 0) rec.first = canvas;
        if (on_frame) on_frame(size_t(i), canvas);
    }
    rec.last = canvas;
    DGifCloseFile(gif, &e);
    return true;
}

}  // namespace gifref
