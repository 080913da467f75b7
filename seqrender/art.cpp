// Reading a file as art: its SAUCE part read and cut off, every choice made (by the options,
// then the record, then the name, then the content), and the content drawn by the
// interpreter on a canvas or a screen.
//
// Which layout, when nothing chose it: a screen for .cap and .log files and for a SAUCE
// ANSiMation; otherwise the art is drawn on a canvas that watches for an animation, and
// becomes a screen (drawn again from the start) at the first of:
// - a clear of the whole grid (ESC[2J, AVATAR ^L, PCBoard @CLS@) while art stands on its
//   third row or below: a clear before the art, or of its first two rows only (a board's
//   prompt, a telnet negotiation drawn as glyphs), is not one;
// - a character drawn a screen's height (25 rows, 50 for an 8-line font) or more above the
//   lowest row with art on it: a terminal would have scrolled that row away.
// Art that moves back within a screen draws the same on either, and stays a canvas.
#include "seqrender/art.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "seqrender/canvas.h"
#include "seqrender/interp.h"

namespace sr {

namespace {

// SAUCE data and file types.
constexpr std::uint8_t CHARACTER = 1, BINARY_TEXT = 5;
constexpr std::uint8_t ASCII = 0, ANSI = 1, ANSIMATION = 2, PCBOARD = 4, AVATAR = 5;
constexpr std::uint8_t TUNDRA = 8;
constexpr std::uint8_t END_OF_FILE = 0x1A;
constexpr int BIN_COLS = 160;

std::string lower_extension(const std::string& name) {
    const size_t slash = name.find_last_of('/');
    const size_t dot = name.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
    std::string e = name.substr(dot + 1);
    for (char& c : e) c = char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return e;
}

Kind kind_of(const std::optional<out::SauceRecord>& sauce, const std::string& ext) {
    if (sauce) {
        if (sauce->data_type == BINARY_TEXT) return Kind::Bin;
        if (sauce->data_type == CHARACTER && sauce->file_type == PCBOARD) return Kind::Pcboard;
        if (sauce->data_type == CHARACTER && sauce->file_type == AVATAR) return Kind::Avatar;
    }
    if (ext == "avt") return Kind::Avatar;
    if (ext == "pcb") return Kind::Pcboard;
    if (ext == "bin") return Kind::Bin;
    return Kind::Ansi;
}

// The width the record gives, 0 for none: TInfo1 of a character file, twice the file type
// of a BinaryText one.
int sauce_width(const out::SauceRecord& s) {
    if (s.data_type == BINARY_TEXT) return s.file_type * 2;
    if (s.data_type == CHARACTER &&
        (s.file_type == ASCII || s.file_type == ANSI || s.file_type == ANSIMATION ||
         s.file_type == PCBOARD || s.file_type == AVATAR || s.file_type == TUNDRA))
        return s.tinfo1;
    return 0;
}

// The glyph height a SAUCE font name chooses (the code-page forms too: "IBM VGA 437"),
// 0 for a font not known here.
int height_of_font(const std::string& font) {
    auto is = [&font](const char* name) {
        const size_t n = std::strlen(name);
        return font.compare(0, n, name) == 0 && (font.size() == n || font[n] == ' ');
    };
    if (is("IBM VGA50")) return 8;
    if (is("IBM VGA")) return 16;
    if (is("IBM EGA43")) return 8;
    if (is("IBM EGA")) return 14;
    return 0;
}

const char* font_name(int height) {
    return height == 8 ? "IBM VGA50" : height == 14 ? "IBM EGA" : "IBM VGA";
}

void draw_bin(std::span<const std::uint8_t> content, Grid& g, DrawListener* listener,
              std::uint64_t every) {
    const size_t cells = content.size() / 2;
    const int cols = g.cols();
    const size_t rows = (cells + size_t(cols) - 1) / size_t(cols);
    if (listener && every == 0) every = 1;
    std::uint64_t next = every;
    for (size_t r = 0; r < rows && !g.stopped(); r++) {
        const size_t first = r * size_t(cols);
        const size_t n = std::min(size_t(cols), cells - first);
        g.row = int(r);
        g.col = 0;
        for (size_t k = 0; k < n && !g.stopped(); k++) {
            g.attr = content[(first + k) * 2 + 1];
            g.put(content[(first + k) * 2]);
        }
        const std::uint64_t done = (first + n) * 2;
        if (listener && done >= next && r + 1 < rows) {
            listener->progress(done, g.cells());
            next = done + every;
        }
    }
    if (listener && !g.stopped()) listener->progress(content.size(), g.cells());
}

}  // namespace

bool read_art(std::span<const std::uint8_t> bytes, const std::string& name,
              const ReadOptions& options, ArtInfo& info, out::Cells& result, DrawListener* listener,
              std::uint64_t every, std::string& err) {
    info = ArtInfo{};
    const size_t tail = std::min(bytes.size(), out::SAUCE_MAX_PART);
    info.sauce = out::parse_sauce(bytes.subspan(bytes.size() - tail), bytes.size());
    const auto& sauce = info.sauce;
    if (!sauce && bytes.size() >= 7) {
        // A record cut short: its start within the file's last 127 bytes. Its fields are lost
        // and its bytes are not art.
        const size_t n = std::min(bytes.size(), out::SAUCE_RECORD_SIZE - 1);
        const std::uint8_t* end = bytes.data() + bytes.size();
        for (const std::uint8_t* p = end - n; p + 7 <= end; p++)
            if (std::memcmp(p, "SAUCE00", 7) == 0) {
                err = "a SAUCE record cut short: " + std::to_string(end - p) + " of its " +
                      std::to_string(out::SAUCE_RECORD_SIZE) + " bytes";
                return false;
            }
    }
    std::span<const std::uint8_t> content =
        bytes.first(sauce ? size_t(sauce->start) : bytes.size());
    const std::string ext = lower_extension(name);

    info.kind = options.kind ? *options.kind : kind_of(sauce, ext);
    const bool bin = info.kind == Kind::Bin;
    // Text art ends at the first end-of-file byte, as it did on DOS (AVATAR's at the first
    // that is not an operand: the interpreter stops there).
    if (!bin && info.kind != Kind::Avatar && !content.empty()) {
        const void* eof = std::memchr(content.data(), END_OF_FILE, content.size());
        if (eof)
            content = content.first(size_t(static_cast<const std::uint8_t*>(eof) - content.data()));
    }
    info.content = content.size();

    const int default_cols = bin ? BIN_COLS : 80;
    if (options.width) {
        if (*options.width < 1 || *options.width > MAX_COLS) {
            err = "a width of " + std::to_string(*options.width) + " columns: it must be 1 to " +
                  std::to_string(MAX_COLS);
            return false;
        }
        info.width = *options.width;
    } else {
        // A width of 0 is none; one past the limit is refused (--width chooses another).
        const int w = sauce ? sauce_width(*sauce) : 0;
        if (w > MAX_COLS) {
            err = "a SAUCE width of " + std::to_string(w) + " columns, past the limit of " +
                  std::to_string(MAX_COLS);
            return false;
        }
        info.width = w > 0 ? w : default_cols;
    }

    info.ice = options.ice ? *options.ice : sauce && sauce->ice;
    if (options.dots) {
        if (*options.dots != 8 && *options.dots != 9) {
            err = "letter spacing of " + std::to_string(*options.dots) + " dots: it must be 8 or 9";
            return false;
        }
        info.dots = *options.dots;
    } else {
        info.dots = sauce && sauce->dots == 9 ? 9 : 8;
    }
    const std::string sauce_font = sauce ? sauce->tinfos : "";
    if (options.font_height) {
        if (*options.font_height != 8 && *options.font_height != 14 && *options.font_height != 16) {
            err = "a font of " + std::to_string(*options.font_height) +
                  " scan lines: it must be 8, 14 or 16";
            return false;
        }
        info.font_height = *options.font_height;
        info.font = font_name(info.font_height);
    } else {
        const int h = height_of_font(sauce_font);
        info.font_height = h ? h : 16;
        info.font = h ? sauce_font : font_name(16);
    }
    info.lf_is_crlf =
        options.lf_is_crlf
            ? *options.lf_is_crlf
            : !bin && (content.empty() || !std::memchr(content.data(), '\r', content.size()));

    const int screen_rows = info.font_height == 8 ? 50 : 25;
    std::optional<Layout> layout = options.layout;
    if (bin) layout = Layout::Canvas;  // pairs of cells have no cursor to animate
    if (!layout && (ext == "cap" || ext == "log")) layout = Layout::Screen;
    if (!layout && sauce && sauce->data_type == CHARACTER && sauce->file_type == ANSIMATION)
        layout = Layout::Screen;

    const std::uint8_t first_attr = info.kind == Kind::Avatar ? 3 : 7;
    auto draw = [&](Layout l, bool watch, DrawListener* to) {
        auto g = std::make_unique<Grid>(info.width, l == Layout::Screen, screen_rows, info.ice, to);
        g->watch_for_screen(watch);
        g->attr = first_attr;
        if (bin) {
            draw_bin(content, *g, to, every);
        } else {
            Interp interp(*g, info.kind, info.lf_is_crlf, l == Layout::Screen);
            interp.run(content, to, every);
        }
        return g;
    };

    std::unique_ptr<Grid> grid;
    if (layout) {
        grid = draw(*layout, false, listener);
    } else {
        // A canvas watching for an animation; the listener hears the drawing that stands.
        grid = draw(Layout::Canvas, true, nullptr);
        if (grid->wants_screen()) {
            layout = Layout::Screen;
            grid = draw(Layout::Screen, false, listener);
        } else {
            layout = Layout::Canvas;
            if (listener && !grid->failed()) grid = draw(Layout::Canvas, false, listener);
        }
    }
    if (grid->failed()) {
        err = grid->error();
        return false;
    }
    grid->finish();
    info.layout = *layout;
    result = std::move(grid->cells());
    result.glyph_height = info.font_height;
    result.cursor_row = std::min(grid->row, result.rows - 1);
    result.cursor_col = grid->col;
    info.height = result.rows;
    info.cursor_row = grid->row;
    info.cursor_col = grid->col;
    info.truecolour = !result.colours.empty();
    return true;
}

}  // namespace sr
