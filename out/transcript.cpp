#include "out/transcript.h"

#include <algorithm>

namespace out {

namespace {

// Rows are kept without their invisible tails: a blank row has no cells.
void trim(TranscriptPage& page) {
    while (!page.empty() && page.back().cells.empty()) page.pop_back();
}

TranscriptRow visible_row(const u8* cells, size_t cols, bool mono) {
    return {std::vector<u8>(cells, cells + 2 * visible_end(cells, cols, mono)), mono};
}

// Each page is a block of its own, a gap of the page's background between them (and a new
// sheet when printed).
constexpr HtmlPage HTML_PAGE = {
    "Transcript", "page",
    "display: block; width: max-content; background: #000000; margin-bottom: 1em;\n"
    "  break-after: page;"};

TextForm text_form(TranscriptFormat f) {
    if (f == TranscriptFormat::Html) return TextForm::Html;
    if (f == TranscriptFormat::Ans) return TextForm::Ans;
    return TextForm::Txt;
}

}  // namespace

TranscriptFormat transcript_format(const std::string& path) {
    const std::string ext = form_extension(path);
    if (ext == "txt") return TranscriptFormat::Txt;
    if (ext == "ans") return TranscriptFormat::Ans;
    if (ext == "html" || ext == "htm") return TranscriptFormat::Html;
    if (ext == "png") return TranscriptFormat::Png;
    return TranscriptFormat::Unknown;
}

Transcript::Transcript(TranscriptFormat format, ByteSink& sink, TranscriptLimits limits)
    : format_(format), sink_(sink), limits_(limits) {
    if (format_ != TranscriptFormat::Png) {
        writer_ = std::make_unique<FormWriter>(text_form(format_), sink_, HTML_PAGE);
        writer_->begin();
    }
    hold_ = writer_ && pages_ + 1 >= limits_.pages;
}

void Transcript::row_left(const u8* cells, int cols, const RowPlace& place) {
    if (!known_) {
        window_ = place;
        known_ = true;
    } else if (place.top != window_.top || place.bottom != window_.bottom) {
        // The scroll of an area inside the window: its rows stay on the screen.
        return;
    }
    if (page_rows_ >= limits_.page_rows || kept_ >= limits_.rows || cols <= 0) {
        ++left_out_;
        return;
    }
    ++page_rows_;
    ++kept_;
    take_row(visible_row(cells, size_t(cols), place.mono));
}

void Transcript::page_ended(const RowPlace& place) {
    window_ = place;
    known_ = true;
    end_page();
}

void Transcript::open_block() {
    if (open_) return;
    writer_->block_begin();
    open_ = true;
}

void Transcript::write_row(const TranscriptRow& row) {
    writer_->row({row.cells.data(), row.cells.size() / 2, row.mono});
}

void Transcript::take_row(TranscriptRow row) {
    if (!writer_ || hold_) {
        held_.push_back(std::move(row));
        return;
    }
    if (row.cells.empty()) {
        ++blanks_;
        return;
    }
    open_block();
    const TranscriptRow blank;
    for (; blanks_; --blanks_) write_row(blank);
    write_row(row);
}

void Transcript::end_page() {
    page_rows_ = 0;
    if (!writer_) {
        // A picture shows the last page that has rows.
        trim(held_);
        if (!held_.empty()) {
            kept_ -= held_.size();
            shown_ = std::move(held_);
        }
        held_.clear();
        return;
    }
    if (hold_) {
        // One page too many: room is kept for the last page.
        trim(held_);
        left_out_ += held_.size();
        kept_ -= held_.size();
        held_.clear();
        return;
    }
    blanks_ = 0;
    if (open_) {
        writer_->block_end();
        open_ = false;
        ++pages_;
    }
    hold_ = pages_ + 1 >= limits_.pages;
}

bool Transcript::finish(const Cells& screen, const PictureOptions& options, std::string& err) {
    // The window's rows of the screen the session ends with.
    TranscriptPage last;
    int top = 0, bottom = screen.rows - 1;
    if (known_) {
        top = window_.top;
        bottom = std::min(window_.bottom, screen.rows - 1);
    }
    for (int r = top; r <= bottom && screen.cols > 0; r++)
        last.push_back(visible_row(screen.row(r), size_t(screen.cols), screen.mono));
    if (!writer_) {
        held_.insert(held_.end(), std::make_move_iterator(last.begin()),
                     std::make_move_iterator(last.end()));
        trim(held_);
        if (!held_.empty()) shown_ = std::move(held_);
        held_.clear();
        return write_picture(screen, options, err);
    }
    // The last page: what was held of it, then the screen's rows.
    const bool held = hold_;
    hold_ = false;
    if (held) {
        TranscriptPage rows = std::move(held_);
        held_.clear();
        for (TranscriptRow& r : rows) take_row(std::move(r));
    }
    for (TranscriptRow& r : last) take_row(std::move(r));
    if (open_) writer_->block_end();
    open_ = false;
    writer_->end();
    return writer_->ok();
}

bool Transcript::write_picture(const Cells& screen, const PictureOptions& options,
                               std::string& err) {
    // The glyphs and width of the screen the page's rows were taken from; each row as wide
    // as the screen (a row kept shorter is blank on black to the right).
    Cells t;
    t.cols = std::max(screen.cols, 1);
    t.mono = screen.mono;
    t.glyph_height = screen.glyph_height;
    PictureOptions o = options;
    o.cursor = false;
    const TranscriptPage& page = shown_;
    const int dots = o.dots == 8 ? 8 : 9;
    const long most = std::min<long>(MAX_PICTURE_HEIGHT / t.glyph_height,
                                     MAX_PICTURE_PIXELS / (long(t.cols) * dots * t.glyph_height));
    // An empty session is one blank row.
    t.rows = int(std::clamp<long>(long(page.size()), 1, std::max<long>(most, 1)));
    drawn_ = size_t(t.rows);
    cut_ = page.size() > drawn_ ? page.size() - drawn_ : 0;
    t.bytes.resize(size_t(t.rows) * size_t(t.cols) * 2);
    for (size_t i = 0; i < t.bytes.size(); i += 2) {
        t.bytes[i] = 0x20;
        t.bytes[i + 1] = 0x07;
    }
    for (size_t r = 0; r < size_t(t.rows) && r < page.size(); r++) {
        const std::vector<u8>& cells = page[r].cells;
        std::copy_n(cells.begin(), std::min(cells.size(), size_t(t.cols) * 2),
                    t.bytes.begin() + long(r * size_t(t.cols) * 2));
    }
    return write_cells_png(sink_, t, o, err);
}

}  // namespace out
