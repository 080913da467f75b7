#include "pc/host/transcript.h"

#include <errno.h>

#include <algorithm>
#include <cstdio>
#include <memory>

#include "pc/host/picture.h"
#include "pc/host/sauce.h"
#include "pc/host/textform.h"
#include "pc/memory.h"
#include "pc/settings.h"

namespace pc::host {

namespace {

// Rows are kept without their invisible tails: a blank row has no cells.
void trim(TranscriptPage& page) {
    while (!page.empty() && page.back().cells.empty()) page.pop_back();
}

TranscriptRow visible_row(const u8* cells, size_t cols, bool mono) {
    return {std::vector<u8>(cells, cells + 2 * visible_end(cells, cols, mono)), mono};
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

Transcript::Transcript(TranscriptFormat format, TranscriptLimits limits)
    : format_(format), limits_(limits) {}

void Transcript::row_left(const u8* cells, int cols, const bios::RowPlace& place) {
    // What the input's SAUCE part does to the screen is left out.
    if (sauce_reached()) return;
    if (!known_) {
        window_ = place;
        known_ = true;
    } else if (place.top != window_.top || place.bottom != window_.bottom) {
        // The scroll of an area inside the window: its rows stay on the screen.
        return;
    }
    if (page_.size() >= limits_.page_rows || kept_ >= limits_.rows || cols <= 0) {
        ++left_out_;
        return;
    }
    page_.push_back(visible_row(cells, size_t(cols), place.mono));
    ++kept_;
}

void Transcript::page_ended(const bios::RowPlace& place) {
    if (sauce_reached()) return;
    window_ = place;
    known_ = true;
    end_page();
}

void Transcript::end_page() {
    trim(page_);
    const size_t n = page_.size();
    if (!n) return;
    // A picture shows the last page only; room is kept for the last page in the others.
    if (format_ == TranscriptFormat::Png || done_.size() + 1 >= limits_.pages) {
        if (format_ != TranscriptFormat::Png) left_out_ += n;
        kept_ -= n;
        page_.clear();
        return;
    }
    done_.push_back(std::move(page_));
    page_.clear();
}

std::vector<TranscriptPage> Transcript::pages() const {
    std::vector<TranscriptPage> out = done_;
    TranscriptPage last = page_;
    // The window's rows of the screen the pictures end with.
    const TextCells screen = final_screen();
    int top = 0, bottom = screen.rows - 1;
    if (known_) {
        top = window_.top;
        bottom = std::min(window_.bottom, screen.rows - 1);
    }
    const size_t width = size_t(std::max(screen.cols, 0)) * 2;
    for (int r = top; r <= bottom && screen.cols > 0; r++)
        last.push_back(
            visible_row(&screen.bytes[size_t(r) * width], size_t(screen.cols), screen.mono));
    trim(last);
    if (!last.empty()) out.push_back(std::move(last));
    return out;
}

namespace {

// Each page is a block of its own, a gap of the page's background between them (and a new
// sheet when printed).
constexpr HtmlPage HTML_PAGE = {
    "Transcript", "page",
    "display: block; width: max-content; background: #000000; margin-bottom: 1em;\n"
    "  break-after: page;"};

// The picture of the last page: its rows in the screen's glyphs, each as wide as the
// screen (a row kept shorter is blank on black to the right), no cursor. A page taller than
// the largest picture loses the rows at its foot, counted in cut.
bool write_picture(const std::string& path, const std::vector<TranscriptPage>& pages, size_t& cut,
                   size_t& drawn, std::string& err) {
    // The glyphs and width of the screen the last page's rows were taken from.
    const TextCells s = final_screen();
    TextCells t;
    t.cols = std::max(s.cols, 1);
    t.mono = s.mono;
    t.glyph_height = s.glyph_height;
    PictureOptions o = picture_defaults();
    o.cursor = false;
    const TranscriptPage none;
    const TranscriptPage& page = pages.empty() ? none : pages.back();
    const long most = std::min<long>(MAX_PICTURE_HEIGHT / t.glyph_height,
                                     MAX_PICTURE_PIXELS / (long(t.cols) * o.dots * t.glyph_height));
    // An empty session is one blank row.
    t.rows = int(std::clamp<long>(long(page.size()), 1, most));
    drawn = size_t(t.rows);
    cut = page.size() > drawn ? page.size() - drawn : 0;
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
    Image image;
    std::string why;
    bool ok = render_cells(t, o, image, why);
    if (!ok) why = path + ": " + why;
    ok = ok && write_png(path, image, why);
    if (!ok) err = "transcript " + why;
    return ok;
}

std::unique_ptr<Transcript> g_recorder;
TranscriptLimits g_limits;

}  // namespace

std::string transcript_text(TranscriptFormat format, const std::vector<TranscriptPage>& pages) {
    // Each page a block of its rows as kept, without their invisible tails.
    std::vector<CellBlock> blocks(pages.size());
    for (size_t i = 0; i < pages.size(); i++)
        for (const TranscriptRow& row : pages[i])
            blocks[i].push_back({row.cells.data(), row.cells.size() / 2, row.mono});
    if (format == TranscriptFormat::Html) return html_form(HTML_PAGE, blocks);
    if (format == TranscriptFormat::Ans) return ans_form(blocks);
    return txt_form(blocks);
}

void transcript_install() {
    const std::string& path = settings().transcript;
    if (path.empty()) return;
    const TranscriptFormat f = transcript_format(path);
    if (f == TranscriptFormat::Unknown) return;  // the settings check refuses these
    g_recorder = std::make_unique<Transcript>(f, g_limits);
    bios::set_row_sink(g_recorder.get());
}

void transcript_finish() {
    if (!g_recorder) return;
    bios::set_row_sink(nullptr);
    const std::unique_ptr<Transcript> t = std::move(g_recorder);
    const std::string& path = settings().transcript;
    const TranscriptFormat f = transcript_format(path);
    std::string err;
    bool ok = true;
    size_t cut = 0, drawn = 0;
    if (f == TranscriptFormat::Png) {
        ok = write_picture(path, t->pages(), cut, drawn, err);
    } else {
        ok = write_form(path, transcript_text(f, t->pages()), err);
        if (!ok) err = "transcript " + err;
    }
    if (t->left_out()) {
        const TranscriptLimits& l = t->limits();
        std::fprintf(stderr,
                     "%s: transcript %s: %zu row%s left out; a transcript holds at most %zu "
                     "rows a page, %zu pages and %zu rows in all\n",
                     program_invocation_short_name, path.c_str(), t->left_out(),
                     t->left_out() == 1 ? "" : "s", l.page_rows, l.pages, l.rows);
    }
    if (cut)
        std::fprintf(stderr,
                     "%s: transcript %s: %zu row%s at the foot of the page left out; the "
                     "picture holds at most %zu rows of this screen\n",
                     program_invocation_short_name, path.c_str(), cut, cut == 1 ? "" : "s", drawn);
    if (!ok) std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, err.c_str());
    std::fflush(stderr);
}

Transcript* transcript_recorder() {
    return g_recorder.get();
}

void set_transcript_limits(const TranscriptLimits& limits) {
    g_limits = limits;
}

}  // namespace pc::host
