#include "out/recording.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>

#include "out/look.h"
#include "out/outfile.h"

namespace out {

namespace {

// The card's blink counters, in its frames of 70 Hz: characters change phase every 16
// (about 229 ms), the cursor every 8.
constexpr std::uint64_t CARD_HZ = 70;
constexpr std::uint64_t CHAR_PHASE = 16, CURSOR_PHASE = 8;
// Browsers show a delay under 2/100 s as 1/10 s.
constexpr long MIN_DELAY_CS = 2;
constexpr long MAX_DELAY_CS = 65535;

// The most bytes a frame of n pixels can take: codes of at most 12 bits, a clear code every
// 4096, a length byte each 255, the image descriptor and the control extension.
std::uint64_t frame_bound(std::uint64_t n) {
    return (n + n / 4096 + 4) * 3 / 2 + n / 255 + 64;
}

// Palette indices by the top two bits of each of red, green and blue: the 16 colours'
// levels 00, 55, AA and FF differ there.
struct IndexOf {
    u8 of[64] = {};
    IndexOf() {
        for (int i = 0; i < 16; i++) {
            const u8* c = palette_rgb(i);
            of[(c[0] >> 6) * 16 + (c[1] >> 6) * 4 + (c[2] >> 6)] = u8(i);
        }
    }
};
const IndexOf INDEX_OF;

// The palette of cells with colours of their own: the 16 colours, the 6 x 6 x 6 cube of the
// xterm palette and its 24 greys; each colour, by the top 5 bits of red, green and blue, to
// its nearest entry.
struct Palette256 {
    u8 rgb[256][3];
    u8 of[32768];
    Palette256() {
        static const int LEVEL[6] = {0, 95, 135, 175, 215, 255};
        for (int i = 0; i < 16; i++) std::memcpy(rgb[i], palette_rgb(i), 3);
        for (int i = 0; i < 216; i++)
            for (int k = 0; k < 3; k++)
                rgb[16 + i][k] = u8(LEVEL[k == 0 ? i / 36 : k == 1 ? i / 6 % 6 : i % 6]);
        for (int i = 0; i < 24; i++)
            rgb[232 + i][0] = rgb[232 + i][1] = rgb[232 + i][2] = u8(8 + 10 * i);
        for (int key = 0; key < 32768; key++) {
            const int c[3] = {(key >> 10) << 3 | 4, ((key >> 5) & 31) << 3 | 4,
                              (key & 31) << 3 | 4};
            int best = 0;
            long best_d = -1;
            for (int i = 0; i < 256; i++) {
                long d = 0;
                for (int k = 0; k < 3; k++) d += long(c[k] - rgb[i][k]) * (c[k] - rgb[i][k]);
                if (best_d < 0 || d < best_d) best = i, best_d = d;
            }
            of[key] = u8(best);
        }
    }
};
const Palette256& palette_256() {
    static const Palette256 p;
    return p;
}

bool same_look(const Cells& a, const Cells& b) {
    return a.rows == b.rows && a.cols == b.cols && a.mono == b.mono &&
           a.glyph_height == b.glyph_height && a.cursor_visible == b.cursor_visible &&
           (!a.cursor_visible ||
            (a.cursor_row == b.cursor_row && a.cursor_col == b.cursor_col &&
             a.cursor_start == b.cursor_start && a.cursor_end == b.cursor_end)) &&
           a.bytes == b.bytes && a.colours == b.colours;
}

}  // namespace

// The output file and giflib's writer on it; bytes are counted, and a failed write is known.
struct Recording::Gif {
    GifFileType* file = nullptr;
    OutputFile out;
    ByteSink* sink = nullptr;  // the caller's output, in the place of out
    std::uint64_t bytes = 0;
    bool write_failed = false;

    static int put(GifFileType* f, const GifByteType* p, int n) {
        Gif* g = static_cast<Gif*>(f->UserData);
        if (g->write_failed || n < 0) return 0;
        ByteSink& to = g->sink ? *g->sink : static_cast<ByteSink&>(g->out);
        if (!to.put(reinterpret_cast<const char*>(p), size_t(n))) {
            g->write_failed = true;
            return 0;
        }
        g->bytes += std::uint64_t(n);
        return n;
    }
    // Why the last call failed; a failed write is the output file's to tell (at commit).
    std::string why() const {
        if (write_failed) return "";
        return std::string("could not write the GIF (") + GifErrorString(file->Error) + ")";
    }
};

Recording::Recording(std::string path, RecordLimits limits)
    : path_(std::move(path)), limits_(limits) {}

Recording::Recording(ByteSink& sink, RecordLimits limits) : sink_(&sink), limits_(limits) {}

Recording::~Recording() {
    if (gif_ && gif_->file) EGifCloseFile(gif_->file, nullptr);
}

void Recording::set_options(const PictureOptions& options) {
    options_ = options;
    have_options_ = true;
}

void Recording::fail(const std::string& why) {
    if (failed_) return;
    failed_ = true;
    if (!why.empty()) error_ = sink_ ? why : path_ + ": " + why;
}

long Recording::cs_at(std::uint64_t t) const {
    return t <= t0_ ? 0 : long((t - t0_ + 5000) / 10000);
}

bool Recording::open(std::uint64_t t) {
    t0_ = last_t_ = t;
    gif_ = std::make_unique<Gif>();
    gif_->sink = sink_;
    std::string err;
    if (!sink_ && !gif_->out.open(path_, err)) {
        failed_ = true;
        error_ = err;
        gif_.reset();
        return false;
    }
    return true;
}

bool Recording::begin(const Cells& cells) {
    std::string err;
    if (!render_cells(cells, options_, scratch_, err)) {
        fail(err);
        return false;
    }
    width_ = scratch_.width;
    height_ = scratch_.height;
    if (width_ > 65535 || height_ > 65535) {
        fail("a screen of " + std::to_string(width_) + " x " + std::to_string(height_) +
             " pixels is larger than a GIF can be");
        return false;
    }
    // No pixel is yet drawn: the first frame is the whole screen.
    canvas_.assign(size_t(width_) * size_t(height_), 0xFF);
    int e = 0;
    gif_->file = EGifOpen(gif_.get(), &Gif::put, &e);
    if (!gif_->file) {
        fail(std::string("could not write the GIF (") + GifErrorString(e) + ")");
        return false;
    }
    EGifSetGifVersion(gif_->file, true);
    GifColorType colours[256];
    const int count = own_colours_ ? 256 : 16;
    for (int i = 0; i < count; i++) {
        const u8* c = own_colours_ ? palette_256().rgb[i] : palette_rgb(i);
        colours[i] = {c[0], c[1], c[2]};
    }
    ColorMapObject* map = GifMakeMapObject(count, colours);
    bool ok = map && EGifPutScreenDesc(gif_->file, width_, height_, 8, 0, map) == GIF_OK;
    GifFreeMapObject(map);
    // Played over and over: the application extension of the browsers' loop count, 0 for
    // forever.
    static const GifByteType APP[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
    static const GifByteType LOOP[] = {1, 0, 0};
    ok = ok && EGifPutExtensionLeader(gif_->file, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
         EGifPutExtensionBlock(gif_->file, sizeof APP, APP) == GIF_OK &&
         EGifPutExtensionBlock(gif_->file, sizeof LOOP, LOOP) == GIF_OK &&
         EGifPutExtensionTrailer(gif_->file) == GIF_OK;
    if (!ok) fail(gif_->why());
    return ok;
}

namespace {

// The cells as the card shows them at that tick of its 70 Hz: in the hidden phase a blinking
// cell shows its background only, and the cursor is not drawn.
void apply_phases(Cells& shown, const PictureOptions& o, std::uint64_t tick) {
    if (o.ice) return;
    if ((tick / CHAR_PHASE) & 1) {
        for (size_t i = 0; i + 1 < shown.bytes.size(); i += 2) {
            const u8 a = shown.bytes[i + 1];
            if (!(a & 0x80)) continue;
            shown.bytes[i] = 0x20;
            // A monochrome underline is the foreground's too.
            if (shown.mono && (a & 0x77) == 0x01) shown.bytes[i + 1] = u8((a & 0x88) | 0x07);
        }
    }
    if (o.cursor && ((tick / CURSOR_PHASE) & 1)) shown.cursor_visible = false;
}

bool chars_blink(const Cells& c, const PictureOptions& o) {
    if (o.ice) return false;
    for (size_t i = 1; i < c.bytes.size(); i += 2)
        if (c.bytes[i] & 0x80) return true;
    return false;
}
bool cursor_blinks(const Cells& c, const PictureOptions& o) {
    return !o.ice && o.cursor && c.cursor_visible;
}
// The ticks between the phase changes of what blinks on the screen, or 0.
std::uint64_t phase_step(const Cells& c, const PictureOptions& o) {
    if (cursor_blinks(c, o)) return CURSOR_PHASE;
    return chars_blink(c, o) ? CHAR_PHASE : 0;
}

}  // namespace

void Recording::index_scratch(std::vector<u8>& index) {
    // A screen of another size than the first is drawn from the top left corner, cut to
    // the canvas or on black.
    index.assign(size_t(width_) * size_t(height_), 0);
    blit_scratch(index, 0, 0);
    dirty_top_ = 0;
    dirty_bottom_ = height_ - 1;
}

void Recording::blit_scratch(std::vector<u8>& index, int x0, int y0) {
    const int w = std::min(width_ - x0, scratch_.width),
              h = std::min(height_ - y0, scratch_.height);
    if (w <= 0 || h <= 0) return;
    const u8* near = own_colours_ ? palette_256().of : nullptr;
    for (int y = 0; y < h; y++) {
        const u8* p = &scratch_.rgb[size_t(y) * size_t(scratch_.width) * 3];
        u8* q = &index[size_t(y0 + y) * size_t(width_) + size_t(x0)];
        if (near)
            for (int x = 0; x < w; x++, p += 3)
                q[x] = near[(p[0] >> 3) << 10 | (p[1] >> 3) << 5 | p[2] >> 3];
        else
            for (int x = 0; x < w; x++, p += 3)
                q[x] = INDEX_OF.of[(p[0] >> 6) * 16 + (p[1] >> 6) * 4 + (p[2] >> 6)];
    }
    dirty_top_ = std::min(dirty_top_, y0);
    dirty_bottom_ = std::max(dirty_bottom_, y0 + h - 1);
}

void Recording::take(const Cells& cells, std::uint64_t t) {
    if (!gif_ || failed_ || full_ || finished_) return;
    Cells shown = cells;
    apply_phases(shown, options_, (t - t0_) * CARD_HZ / 1'000'000);
    if (pending_.set && same_look(shown, pending_.shown)) return;
    if (!gif_->file && !begin(shown)) return;
    const long cs = cs_at(t);
    if (!pending_.set) {
        // The first frame shows from the start.
        pending_.start_cs = 0;
    } else if (cs - pending_.start_cs >= MIN_DELAY_CS) {
        if (!emit(cs)) return;
        pending_.start_cs = cs;
    }
    // Else the frame was shown too short to be seen: it is merged into this one.
    if (!draw(shown)) return;
    pending_.set = true;
    pending_.shown = std::move(shown);
}

bool Recording::draw(const Cells& shown) {
    const Cells& was = pending_.shown;
    std::string err;
    if (!pending_.set || options_.cursor || shown.rows != was.rows || shown.cols != was.cols ||
        shown.mono != was.mono || shown.glyph_height != was.glyph_height ||
        shown.colours.size() != was.colours.size()) {
        if (!render_cells(shown, options_, scratch_, err)) {
            fail(err);
            return false;
        }
        index_scratch(pending_.index);
        return true;
    }
    // Only the cells that changed are drawn again: the rectangle that holds them.
    const bool own = !shown.colours.empty();
    const size_t cols = size_t(shown.cols);
    int top = shown.rows, bottom = -1, left = shown.cols, right = -1;
    for (int r = 0; r < shown.rows; r++) {
        const u8* a = shown.row(r);
        const u8* b = was.row(r);
        const ColourPair* ca = own ? &shown.colours[size_t(r) * cols] : nullptr;
        const ColourPair* cb = own ? &was.colours[size_t(r) * cols] : nullptr;
        auto same = [&](size_t c) {
            return a[2 * c] == b[2 * c] && a[2 * c + 1] == b[2 * c + 1] && (!own || ca[c] == cb[c]);
        };
        if (std::memcmp(a, b, cols * 2) == 0 && (!own || std::equal(ca, ca + cols, cb))) continue;
        top = std::min(top, r);
        bottom = r;
        size_t l = 0, e = cols - 1;
        while (same(l)) l++;
        while (same(e)) e--;
        left = std::min(left, int(l));
        right = std::max(right, int(e));
    }
    if (bottom < 0) return true;
    Cells part;
    part.rows = bottom - top + 1;
    part.cols = right - left + 1;
    part.mono = shown.mono;
    part.glyph_height = shown.glyph_height;
    for (int r = top; r <= bottom; r++) {
        const u8* p = shown.row(r) + 2 * left;
        part.bytes.insert(part.bytes.end(), p, p + 2 * part.cols);
        if (own) {
            const ColourPair* q = &shown.colours[size_t(r) * cols + size_t(left)];
            part.colours.insert(part.colours.end(), q, q + part.cols);
        }
    }
    if (!render_cells(part, options_, scratch_, err)) {
        fail(err);
        return false;
    }
    const int dots = options_.dots == 8 ? 8 : 9;
    blit_scratch(pending_.index, left * dots, top * shown.glyph_height);
    return true;
}

void Recording::fill_phases(std::uint64_t until) {
    if (!have_last_) return;
    const std::uint64_t step = phase_step(last_, options_);
    if (!step) return;
    std::uint64_t at = last_t_;
    while (!failed_ && !full_) {
        const std::uint64_t tick = (at - t0_) * CARD_HZ / 1'000'000 / step * step + step;
        const std::uint64_t next = t0_ + (tick * 1'000'000 + CARD_HZ - 1) / CARD_HZ;
        if (next >= until) break;
        take(last_, next);
        at = next;
    }
}

void Recording::screen(const Cells& cells, std::uint64_t t) {
    if (t < last_t_) t = last_t_;
    fill_phases(t);
    take(cells, t);
    last_ = cells;
    last_t_ = t;
    have_last_ = true;
}

bool Recording::emit(long end_cs) {
    const bool final = finished_;
    // The rectangle that differs from what the frames before show.
    // Only the rows drawn since the last frame can differ.
    int left = width_, right = -1, top = height_, bottom = -1;
    const int from = std::max(dirty_top_, 0), to = std::min(dirty_bottom_, height_ - 1);
    for (int y = from; y <= to; y++) {
        const u8* a = &pending_.index[size_t(y) * size_t(width_)];
        const u8* b = &canvas_[size_t(y) * size_t(width_)];
        if (std::memcmp(a, b, size_t(width_)) == 0) continue;
        if (top > y) top = y;
        bottom = y;
        int l = 0, r = width_ - 1;
        while (a[l] == b[l]) l++;
        while (a[r] == b[r]) r--;
        left = std::min(left, l);
        right = std::max(right, r);
    }
    // Nothing differs (a merged frame came back to the last one): one pixel stands for it,
    // so that its time is kept.
    if (bottom < 0) left = right = top = bottom = 0;
    const int w = right - left + 1, h = bottom - top + 1;
    if (!final) {
        // Room is kept for the final screen.
        const std::uint64_t need = frame_bound(std::uint64_t(w) * std::uint64_t(h)) +
                                   frame_bound(std::uint64_t(width_) * std::uint64_t(height_)) + 16;
        if (gif_->bytes + need > limits_.bytes) {
            full_ = true;
            full_at_ = std::uint64_t(pending_.start_cs) * 10000;
            return false;
        }
    }
    for (int y = top; y <= bottom; y++)
        std::memcpy(&canvas_[size_t(y) * size_t(width_) + size_t(left)],
                    &pending_.index[size_t(y) * size_t(width_) + size_t(left)], size_t(w));
    // The canvas shows the pending frame now: nothing is drawn since.
    dirty_top_ = height_;
    dirty_bottom_ = -1;
    long delay = end_cs - pending_.start_cs;
    if (delay < 0) delay = 0;
    if (!write_frame(left, top, w, h, &canvas_[size_t(top) * size_t(width_) + size_t(left)], width_,
                     std::min(delay, MAX_DELAY_CS)))
        return false;
    // A longer time than one delay holds: frames of one unchanged pixel carry the rest.
    for (delay -= MAX_DELAY_CS; delay > 0; delay -= MAX_DELAY_CS)
        if (!write_frame(0, 0, 1, 1, canvas_.data(), width_, std::min(delay, MAX_DELAY_CS)))
            return false;
    frames_++;
    return true;
}

bool Recording::write_frame(int left, int top, int width, int height, const u8* pixels, int stride,
                            long delay_cs) {
    GraphicsControlBlock gcb{};
    gcb.DisposalMode = DISPOSE_DO_NOT;
    gcb.UserInputFlag = false;
    gcb.DelayTime = int(delay_cs);
    gcb.TransparentColor = NO_TRANSPARENT_COLOR;
    GifByteType ext[4];
    const size_t n = EGifGCBToExtension(&gcb, ext);
    bool ok = EGifPutExtension(gif_->file, GRAPHICS_EXT_FUNC_CODE, int(n), ext) == GIF_OK &&
              EGifPutImageDesc(gif_->file, left, top, width, height, false, nullptr) == GIF_OK;
    std::vector<GifPixelType> line(static_cast<size_t>(width));
    for (int y = 0; ok && y < height; y++) {
        std::copy_n(pixels + size_t(y) * size_t(stride), size_t(width), line.begin());
        ok = EGifPutLine(gif_->file, line.data(), width) == GIF_OK;
    }
    if (!ok) fail(gif_->why());
    return ok;
}

bool Recording::finish(const Cells& last, std::uint64_t t) {
    if (finished_) return !failed_;
    if (t < last_t_) t = last_t_;
    if (gif_ && !failed_ && !full_) {
        fill_phases(t);
        take(last, t);
        last_ = last;
        last_t_ = t;
        have_last_ = true;
    }
    // The hold ends with a phase in which everything shows, so that the last frame is the
    // final screen as the snapshot draws it.
    std::uint64_t hold_end = t + RECORD_HOLD_US;
    if (const std::uint64_t step = phase_step(last, options_)) {
        const bool chars = chars_blink(last, options_), cursor = cursor_blinks(last, options_);
        std::uint64_t b = ((hold_end - t0_) * CARD_HZ + 999'999) / 1'000'000;
        b = (b + step - 1) / step * step;
        auto shows = [&](std::uint64_t tick) {
            return (!chars || !((tick / CHAR_PHASE) & 1)) &&
                   (!cursor || !((tick / CURSOR_PHASE) & 1));
        };
        while (!shows(b - 1)) b += step;
        hold_end = t0_ + (b * 1'000'000 + CARD_HZ - 1) / CARD_HZ;
    }
    if (gif_ && !failed_ && !full_) fill_phases(hold_end);
    finished_ = true;
    long end = cs_at(hold_end);
    if (gif_ && !failed_ && (full_ || !pending_.set)) {
        // The final screen in the place of the frame that did not fit, or as the only one.
        Cells shown = last;
        apply_phases(shown, options_, 0);
        if (gif_->file || begin(shown)) {
            std::string err;
            if (render_cells(shown, options_, scratch_, err)) {
                index_scratch(pending_.index);
                if (!pending_.set) pending_.start_cs = 0;
                pending_.set = true;
                if (full_) end = pending_.start_cs + long(RECORD_HOLD_US / 10000);
            } else {
                fail(err);
            }
        }
    }
    if (gif_ && !failed_ && pending_.set) emit(end);
    bool ok = !failed_;
    if (gif_ && gif_->file) {
        int e = 0;
        if (EGifCloseFile(gif_->file, &e) != GIF_OK && ok) {
            ok = false;
            gif_->file = nullptr;
            fail(gif_->write_failed
                     ? gif_->why()
                     : std::string("could not write the GIF (") + GifErrorString(e) + ")");
        }
        gif_->file = nullptr;
    }
    if (gif_ && sink_) {
        // The caller's output: its owner commits it, or tells why it failed.
        if (gif_->write_failed) {
            ok = false;
            if (error_.empty()) error_ = "the output did not take the animation";
        }
    } else if (gif_) {
        // A failed write is the output file's to tell; after a stop it keeps what was put.
        std::string err;
        if (!gif_->write_failed && !ok) {
            gif_->out.abandon();
        } else if (!gif_->out.commit(err)) {
            ok = false;
            error_ = err;
        } else if (gif_->out.cut_short()) {
            ok = true;
            error_.clear();
            cut_short_ = true;
        }
    }
    return ok;
}

}  // namespace out
