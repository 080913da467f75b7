#include "out/textform.h"

#include "out/cp437.h"
#include "out/look.h"

namespace out {

namespace {

// For each attribute, colour and monochrome: a blank glyph in it looks the same as no cell
// at all (black, not underlined).
struct Unseen {
    bool blank[2][256];
    Unseen() {
        for (int m = 0; m < 2; m++)
            for (int a = 0; a < 256; a++) {
                const Look l = attr_look(u8(a), m == 1);
                blank[m][a] = l.bg == 0 && !l.underline;
            }
    }
};

u8 ch(const Row& row, size_t c) {
    return row.cells[2 * c];
}

// How a cell shows: its attribute's look, and its own colours in the place of the look's
// palette colours when the row has them.
struct Shown {
    Look look;
    bool own = false;
    ColourPair pair;
    bool operator==(const Shown&) const = default;
};

Shown shown(const Row& row, size_t c) {
    Shown s;
    s.look = attr_look(row.cells[2 * c + 1], row.mono, row.ice);
    if (row.colours) {
        s.own = true;
        s.pair = row.colours[c];
    }
    return s;
}

// The cells of a row up to its last visible one, its own colours and iCE counted.
size_t row_end(const Row& row) {
    if (!row.colours && !row.ice) return visible_end(row.cells, row.cols, row.mono);
    size_t end = row.cols;
    while (end > 0 && blank_glyph(ch(row, end - 1))) {
        const Shown s = shown(row, end - 1);
        const bool black = s.own ? s.pair.bg == Rgb{} : s.look.bg == 0;
        if (!black || s.look.underline) break;
        end--;
    }
    return end;
}

// The glyphs without the trailing blanks, whatever their colours.
void text_line(std::string& out, const Row& row) {
    size_t end = row.cols;
    while (end > 0 && blank_glyph(ch(row, end - 1))) end--;
    for (size_t c = 0; c < end; c++) append_glyph(out, ch(row, c));
    out += '\n';
}

void append_number(std::string& out, int n) {
    out += std::to_string(n);
}

void append_rgb(std::string& out, const char* lead, const Rgb& c) {
    out += lead;
    append_number(out, c.r);
    out += ';';
    append_number(out, c.g);
    out += ';';
    append_number(out, c.b);
}

// The SGR that sets the look from scratch; a cell's own colours as 24-bit colours.
void append_shown_sgr(std::string& out, const Shown& s) {
    if (!s.own) {
        append_sgr(out, s.look);
        return;
    }
    append_rgb(out, "\x1b[0;38;2;", s.pair.fg);
    append_rgb(out, ";48;2;", s.pair.bg);
    if (s.look.underline) out += ";4";
    if (s.look.blink) out += ";5";
    out += 'm';
}

void ansi_line(std::string& out, const Row& row) {
    const size_t end = row_end(row);
    bool known = false;
    Shown cur;
    for (size_t c = 0; c < end; c++) {
        const Shown s = shown(row, c);
        if (!known || !(s == cur)) {
            append_shown_sgr(out, s);
            cur = s;
            known = true;
        }
        append_glyph(out, ch(row, c));
    }
    out += "\x1b[0m\n";
}

void html_escape_glyph(std::string& out, u8 ch) {
    switch (ch) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            append_glyph(out, ch);
            break;
    }
}

// A cell as the page draws it. A full block that does not blink is its background in the
// block's colour: a browser's block glyph can fall a fraction of a pixel short of the cell
// and leave thin seams between the cells of a bar.
Shown html_look(const Row& row, size_t c, u8& glyph) {
    Shown s = shown(row, c);
    glyph = ch(row, c);
    if (glyph == 0xDB && !s.look.blink) {
        s.look.bg = s.look.fg;
        s.pair.bg = s.pair.fg;
        glyph = ' ';
    }
    return s;
}

void append_hex(std::string& out, const Rgb& c) {
    static const char digits[] = "0123456789abcdef";
    out += '#';
    for (u8 v : {c.r, c.g, c.b}) {
        out += digits[v >> 4];
        out += digits[v & 15];
    }
}

void html_row(std::string& out, const Row& row, bool (&fg_used)[16], bool (&bg_used)[16]) {
    out += "<div>";
    size_t c = 0;
    u8 glyph;
    while (c < row.cols) {
        const Shown s = html_look(row, c, glyph);
        const Look& l = s.look;
        out += "<span";
        std::string classes;
        if (!s.own) {
            fg_used[l.fg & 15] = bg_used[l.bg & 15] = true;
            classes = "f" + std::to_string(ansi_of(l.fg)) + " b" + std::to_string(ansi_of(l.bg));
        }
        if (l.underline) classes += classes.empty() ? "underline" : " underline";
        if (l.blink) classes += classes.empty() ? "blink" : " blink";
        if (!classes.empty()) out += " class=\"" + classes + "\"";
        if (s.own) {
            // A cell's own colours, which no class of the palette names.
            out += " style=\"color: ";
            append_hex(out, s.pair.fg);
            out += "; background: ";
            append_hex(out, s.pair.bg);
            out += "\"";
        }
        out += ">";
        while (c < row.cols && html_look(row, c, glyph) == s) {
            html_escape_glyph(out, glyph);
            c++;
        }
        out += "</span>";
    }
    out += "</div>\n";
}

// Each row is a block of a fixed height, and each run of one look in it a box of the row's
// full height, so that the backgrounds of the rows meet without a gap at any zoom. The line
// height is a little below the font's own ascent plus descent, so that box-drawing
// characters and blocks run on from row to row.
void html_head(std::string& out, const HtmlPage& page) {
    const std::string block = std::string(".") + page.block;
    out +=
        "<!DOCTYPE html>\n"
        "<html>\n<head>\n<meta charset=\"utf-8\">\n<title>";
    out += page.title;
    out +=
        "</title>\n<style>\n"
        "body { background: #202020; margin: 1em; }\n";
    out += block + " { " + page.layout + "\n";
    out +=
        "  font-family: \"DejaVu Sans Mono\", \"Liberation Mono\", \"Courier New\", "
        "monospace;\n"
        "  font-size: 16px; line-height: 18px; font-kerning: none; font-variant-ligatures: "
        "none; }\n";
    out += block + " div { height: 18px; white-space: pre; }\n";
    out += block + " span { display: inline-block; height: 18px; vertical-align: top; }\n";
    out +=
        ".underline { text-decoration: underline; }\n"
        ".blink { animation: blink 1s steps(1) infinite; }\n"
        "@keyframes blink { 50% { color: transparent; } }\n";
    out += "</style>\n</head>\n<body>\n";
}

void colour_classes(std::string& out, const bool (&fg)[16], const bool (&bg)[16]) {
    for (int i = 0; i < 16; i++) {
        const std::string n = std::to_string(ansi_of(i));
        if (fg[i]) out += ".f" + n + " { color: " + palette_hex(i) + "; }\n";
        if (bg[i]) out += ".b" + n + " { background: " + palette_hex(i) + "; }\n";
    }
}

}  // namespace

size_t visible_end(const u8* cells, size_t cols, bool mono) {
    static const Unseen unseen;
    const bool* blank = unseen.blank[mono];
    size_t end = cols;
    while (end > 0 && blank_glyph(cells[2 * end - 2]) && blank[cells[2 * end - 1]]) end--;
    return end;
}

FormWriter::FormWriter(TextForm form, ByteSink& sink, const HtmlPage& page)
    : form_(form), sink_(sink), page_(page) {}

bool FormWriter::send() {
    if (ok_ && !buf_.empty()) ok_ = sink_.put(buf_);
    buf_.clear();
    return ok_;
}

bool FormWriter::begin(const Row* rows, size_t count) {
    if (form_ == TextForm::Html) {
        html_head(buf_, page_);
        if (rows) {
            // The rows are known now: their classes go in the head.
            bool fg[16] = {}, bg[16] = {};
            std::string scratch;
            for (size_t i = 0; i < count; i++) html_row(scratch, rows[i], fg, bg);
            const size_t end = buf_.rfind("</style>");
            std::string classes;
            colour_classes(classes, fg, bg);
            buf_.insert(end, classes);
            classes_written_ = true;
        }
    }
    return send();
}

bool FormWriter::block_begin() {
    if (form_ == TextForm::Html) {
        buf_ += "<div class=\"";
        buf_ += page_.block;
        buf_ += "\">\n";
    } else if (blocks_) {
        buf_ += '\f';
    }
    blocks_++;
    return send();
}

bool FormWriter::row(const Row& row) {
    switch (form_) {
        case TextForm::Txt:
            text_line(buf_, row);
            break;
        case TextForm::Ans:
            ansi_line(buf_, row);
            break;
        case TextForm::Html:
            html_row(buf_, row, fg_used_, bg_used_);
            break;
    }
    return send();
}

bool FormWriter::block_end() {
    if (form_ == TextForm::Html) buf_ += "</div>\n";
    return send();
}

bool FormWriter::end() {
    if (form_ == TextForm::Html) {
        // The colour classes of the looks drawn, known once every row is written; a style
        // element at the end of the body applies to the whole page all the same.
        if (!classes_written_) {
            buf_ += "<style>\n";
            colour_classes(buf_, fg_used_, bg_used_);
            buf_ += "</style>\n";
        }
        buf_ += "</body>\n</html>\n";
    }
    return send();
}

std::string form_extension(const std::string& path) {
    const size_t dot = path.rfind('.');
    const size_t slash = path.rfind('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    std::string ext;
    for (char ch : path.substr(dot + 1)) ext += char(ch >= 'A' && ch <= 'Z' ? ch + 32 : ch);
    return ext;
}

}  // namespace out
