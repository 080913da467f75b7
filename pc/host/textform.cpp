#include "pc/host/textform.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstring>

#include "pc/host/terminal.h"

namespace pc::host {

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

u8 ch(const CellRow& row, size_t c) {
    return row.cells[2 * c];
}

Look look(const CellRow& row, size_t c) {
    return attr_look(row.cells[2 * c + 1], row.mono);
}

// The glyphs without the trailing blanks, whatever their colours.
void text_line(std::string& out, const CellRow& row) {
    size_t end = row.cols;
    while (end > 0 && blank_glyph(ch(row, end - 1))) end--;
    for (size_t c = 0; c < end; c++) append_glyph(out, ch(row, c));
    out += '\n';
}

void ansi_line(std::string& out, const CellRow& row) {
    const size_t end = visible_end(row.cells, row.cols, row.mono);
    bool known = false;
    Look cur;
    for (size_t c = 0; c < end; c++) {
        const Look l = look(row, c);
        if (!known || !(l == cur)) {
            append_sgr(out, l);
            cur = l;
            known = true;
        }
        append_glyph(out, ch(row, c));
    }
    out += "\x1b[0m\n";
}

std::string lines(const std::vector<CellBlock>& blocks,
                  void (*line)(std::string&, const CellRow&)) {
    std::string out;
    for (size_t i = 0; i < blocks.size(); i++) {
        if (i) out += '\f';
        for (const CellRow& row : blocks[i]) line(out, row);
    }
    return out;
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
Look html_look(const CellRow& row, size_t c, u8& glyph) {
    Look l = look(row, c);
    glyph = ch(row, c);
    if (glyph == 0xDB && !l.blink) {
        l.bg = l.fg;
        glyph = ' ';
    }
    return l;
}

void html_row(std::string& out, const CellRow& row) {
    out += "<div>";
    size_t c = 0;
    u8 glyph;
    while (c < row.cols) {
        const Look l = html_look(row, c, glyph);
        out += "<span class=\"f";
        out += std::to_string(l.fg);
        out += " b";
        out += std::to_string(l.bg);
        if (l.underline) out += " underline";
        if (l.blink) out += " blink";
        out += "\">";
        while (c < row.cols && html_look(row, c, glyph) == l) {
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
void html_head(std::string& out, const HtmlPage& page, const std::vector<CellBlock>& blocks) {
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
    // The colour classes of the looks drawn.
    bool fg_used[16] = {}, bg_used[16] = {};
    for (const CellBlock& b : blocks)
        for (const CellRow& row : b)
            for (size_t c = 0; c < row.cols; c++) {
                u8 glyph;
                const Look l = html_look(row, c, glyph);
                fg_used[l.fg & 15] = true;
                bg_used[l.bg & 15] = true;
            }
    for (int i = 0; i < 16; i++) {
        if (fg_used[i]) out += ".f" + std::to_string(i) + " { color: " + html_colour(i) + "; }\n";
        if (bg_used[i])
            out += ".b" + std::to_string(i) + " { background: " + html_colour(i) + "; }\n";
    }
    out += "</style>\n</head>\n<body>\n";
}

}  // namespace

size_t visible_end(const u8* cells, size_t cols, bool mono) {
    static const Unseen unseen;
    const bool* blank = unseen.blank[mono];
    size_t end = cols;
    while (end > 0 && blank_glyph(cells[2 * end - 2]) && blank[cells[2 * end - 1]]) end--;
    return end;
}

std::string txt_form(const std::vector<CellBlock>& blocks) {
    return lines(blocks, text_line);
}

std::string ans_form(const std::vector<CellBlock>& blocks) {
    return lines(blocks, ansi_line);
}

std::string html_form(const HtmlPage& page, const std::vector<CellBlock>& blocks) {
    std::string out;
    html_head(out, page, blocks);
    for (const CellBlock& b : blocks) {
        out += "<div class=\"";
        out += page.block;
        out += "\">\n";
        for (const CellRow& row : b) html_row(out, row);
        out += "</div>\n";
    }
    out += "</body>\n</html>\n";
    return out;
}

std::string form_extension(const std::string& path) {
    const size_t dot = path.rfind('.');
    const size_t slash = path.rfind('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    std::string ext;
    for (char ch : path.substr(dot + 1)) ext += char(ch >= 'A' && ch <= 'Z' ? ch + 32 : ch);
    return ext;
}

bool write_form(const std::string& path, const std::string& bytes, std::string& err) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    bool ok = fd >= 0;
    size_t done = 0;
    while (ok && done < bytes.size()) {
        const ssize_t w = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (w > 0)
            done += size_t(w);
        else if (!(w < 0 && errno == EINTR))
            ok = false;
    }
    int saved = errno;
    if (fd >= 0 && close(fd) != 0 && ok) {
        ok = false;
        saved = errno;
    }
    if (!ok) err = path + ": " + std::strerror(saved);
    return ok;
}

}  // namespace pc::host
