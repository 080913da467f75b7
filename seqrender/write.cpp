/*
 * Turns a read art into its output formats. The PNG and text forms go straight from the final grid
 * to the sink in one call. The animation and the transcript are listeners instead: they are built
 * first, take progress(), row_left() and page_ended() while the drawing is replayed, and are
 * completed by finish() with the final grid. Both keep references to the sink and the ArtInfo,
 * which must outlive them.
 */
#include "seqrender/write.h"

#include <algorithm>
#include <cstring>

#include "out/look.h"
#include "out/recording.h"

namespace sr {

out::PictureOptions picture_options(const ArtInfo& info) {
    out::PictureOptions o;
    // A value other than 9, an unset 0 included, is drawn as 8.
    o.dots = info.dots == 9 ? 9 : 8;
    o.ice = info.ice;
    o.cursor = false;
    return o;
}

std::uint64_t line_time_us(std::uint64_t bytes, std::uint32_t baud) {
    if (baud == 0) return 0;
    // Multiplied before dividing, so that little is lost to rounding: 2880 bytes at 28800 baud
    // give 28,800,000,000 / 28800 = 1,000,000 microseconds, one second.
    return bytes * 10'000'000 / baud;
}

std::uint64_t frame_bytes(std::uint32_t baud) {
    // No line speed: everything at once, the final grid alone.
    if (baud == 0) return UINT64_MAX;
    // 28800 baud gives 28800 / 10 / 60 = 48 bytes. At 300 baud the division gives 0, which the max
    // raises to 1 so that the replay still has a step.
    return std::max<std::uint64_t>(1, std::uint64_t(baud) / 10 / 60);
}

bool write_png_form(out::ByteSink& sink, const ArtInfo& info, const out::Cells& cells,
                    std::string& err) {
    return out::write_cells_png(sink, cells, picture_options(info), err);
}

namespace {

constexpr const char* ART_LAYOUT = "display: inline-block; background: #000000;";

// Escapes what matters in element text. Quotes are left as they are, so the result does not suit
// an attribute's value. Going byte by byte leaves UTF-8 whole, since its longer sequences hold no
// ASCII bytes.
std::string html_text(const std::string& s) {
    std::string o;
    for (char c : s) {
        if (c == '&')
            o += "&amp;";
        else if (c == '<')
            o += "&lt;";
        else if (c == '>')
            o += "&gt;";
        else
            o += c;
    }
    return o;
}

}  // namespace

bool write_text_form(out::ByteSink& sink, out::TextForm form, const ArtInfo& info,
                     const out::Cells& cells, const std::string& title, std::string& err) {
    std::vector<out::Row> rows;
    rows.reserve(size_t(std::max(cells.rows, 0)));
    for (int r = 0; r < cells.rows; r++) rows.push_back(out::row_of(cells, r, info.ice));
    // Kept in a named string because the writer is given only its c_str(); a temporary would be
    // gone before begin(). The name is made UTF-8 first, then escaped.
    const std::string page_title = html_text(utf8_name(title));
    out::FormWriter w(form, sink, {page_title.c_str(), "art", ART_LAYOUT});
    w.begin(rows.data(), rows.size());
    w.block_begin();
    for (const out::Row& row : rows) w.row(row);
    w.block_end();
    // The calls above are not checked one by one; a sink that refused bytes is reported here.
    if (!w.end()) {
        err = "the output did not take the text";
        return false;
    }
    return true;
}

namespace {

class GifOutput final : public DrawnOutput {
  public:
    // The size is fixed here from the final grid, since the frames that come later may be smaller.
    // The options and the choice of colours are set before open().
    GifOutput(out::ByteSink& sink, const ArtInfo& info, const out::Cells& final_cells,
              std::uint32_t baud)
        : rec_(sink), info_(info), baud_(baud) {
        frame_.rows = final_cells.rows;
        frame_.cols = final_cells.cols;
        frame_.mono = final_cells.mono;
        frame_.glyph_height = final_cells.glyph_height;
        rec_.set_options(picture_options(info));
        rec_.set_own_colours(info.truecolour || !final_cells.colours.empty());
        rec_.open(0);
    }

    void progress(std::uint64_t consumed, const out::Cells& cells) override {
        pad(cells);
        rec_.screen(frame_, line_time_us(consumed, baud_));
    }
    void row_left(const out::u8*, int) override {}
    void page_ended() override {}

    bool finish(const out::Cells& final_cells, std::string& err) override {
        // Ends at the line time of the whole content, on the same clock as the frames: 4800 bytes
        // at 28800 baud end at 1,666,666 microseconds.
        if (rec_.finish(final_cells, line_time_us(info_.content, baud_))) return true;
        err = rec_.error().empty() ? "the animation could not be written" : rec_.error();
        return false;
    }

  private:
    // The grid as drawn so far, on the final grid's size: the rows not yet drawn blank.
    void pad(const out::Cells& c) {
        // The whole frame is blanked on each call, so nothing of the frame before shows through. A
        // cell is two bytes, the character and then its attribute; 0x07 is light grey on black.
        const size_t cells = size_t(frame_.rows) * size_t(frame_.cols);
        frame_.bytes.resize(cells * 2);
        for (size_t i = 0; i < cells; i++) {
            frame_.bytes[2 * i] = ' ';
            frame_.bytes[2 * i + 1] = 0x07;
        }
        // The grid may gain colours of its own partway through the replay, so this is decided for
        // each frame. Cells not yet drawn get the same light grey as attribute 0x07.
        const bool own = !c.colours.empty();
        if (own)
            frame_.colours.assign(cells, out::ColourPair{{0xAA, 0xAA, 0xAA}, {}});
        else
            frame_.colours.clear();
        const int rows = std::min(c.rows, frame_.rows), cols = std::min(c.cols, frame_.cols);
        // A negative width would become a huge size_t in the memcpy below.
        if (cols <= 0) return;
        for (int r = 0; r < rows; r++) {
            // Copied row by row because the two grids may differ in width: with 80 columns in the
            // frame and 40 drawn, row 1 starts at byte 160 of the frame and only 80 bytes are
            // filled.
            std::memcpy(&frame_.bytes[size_t(r) * size_t(frame_.cols) * 2], c.row(r),
                        size_t(cols) * 2);
            if (own && c.colours.size() >= size_t(c.rows) * size_t(c.cols))
                std::copy_n(&c.colours[size_t(r) * size_t(c.cols)], cols,
                            &frame_.colours[size_t(r) * size_t(frame_.cols)]);
        }
    }

    out::Recording rec_;
    const ArtInfo& info_;
    std::uint32_t baud_;
    out::Cells frame_;
};

class TranscriptOutput final : public DrawnOutput {
  public:
    // place_ starts from the height found by the first reading, for rows that leave before any
    // progress() call; a height of 0 counts as 1, making the last row 0.
    TranscriptOutput(out::ByteSink& sink, out::TranscriptFormat format, const ArtInfo& info)
        : transcript_(format, sink), info_(info), place_{0, std::max(info.height, 1) - 1, false} {}

    void progress(std::uint64_t, const out::Cells& cells) override {
        place_ = {0, cells.rows - 1, cells.mono};
    }
    void row_left(const out::u8* cells, int cols) override {
        transcript_.row_left(cells, cols, place_);
    }
    void page_ended() override { transcript_.page_ended(place_); }

    bool finish(const out::Cells& final_cells, std::string& err) override {
        // The last screen may differ from the one last reported by progress(), so the place is
        // taken from it again before the transcript ends.
        place_ = {0, final_cells.rows - 1, final_cells.mono};
        if (transcript_.finish(final_cells, picture_options(info_), err)) return true;
        if (err.empty()) err = "the output did not take the text";
        return false;
    }

  private:
    out::Transcript transcript_;
    const ArtInfo& info_;
    out::RowPlace place_;
};

}  // namespace

std::unique_ptr<DrawnOutput> gif_output(out::ByteSink& sink, const ArtInfo& info,
                                        const out::Cells& final_cells, std::uint32_t baud) {
    return std::make_unique<GifOutput>(sink, info, final_cells, baud);
}

std::unique_ptr<DrawnOutput> transcript_output(out::ByteSink& sink, out::TranscriptFormat format,
                                               const ArtInfo& info) {
    return std::make_unique<TranscriptOutput>(sink, format, info);
}

}  // namespace sr
