#include "pc/host/snapshot.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "pc/bios/video.h"
#include "pc/host/picture.h"
#include "pc/host/sauce.h"
#include "pc/host/terminal.h"
#include "pc/memory.h"
#include "pc/settings.h"

namespace pc::host {

namespace {

struct Cells {
    int rows = 0, cols = 0;
    bool mono = false;
    std::vector<u8> bytes;
    u8 ch(int r, int c) const { return bytes[(size_t(r) * size_t(cols) + size_t(c)) * 2]; }
    u8 attr(int r, int c) const { return bytes[(size_t(r) * size_t(cols) + size_t(c)) * 2 + 1]; }
};

Cells grab() {
    bios::Screen s = bios::screen();
    Cells c;
    c.rows = s.rows;
    c.cols = s.cols;
    c.mono = s.mono;
    c.bytes.resize(size_t(s.rows) * size_t(s.cols) * 2);
    mem_read(s.seg, s.off, c.bytes.data(), u32(c.bytes.size()));
    return c;
}

std::string text(const Cells& s) {
    std::string out;
    for (int r = 0; r < s.rows; r++) {
        int end = s.cols;
        while (end > 0 && blank_glyph(s.ch(r, end - 1))) end--;
        for (int c = 0; c < end; c++) append_glyph(out, s.ch(r, c));
        out += '\n';
    }
    return out;
}

// A trailing cell that looks the same as the terminal's empty line after a reset.
bool invisible_tail(const Look& l, u8 ch) {
    return blank_glyph(ch) && l.bg == 0 && !l.underline;
}

std::string ansi(const Cells& s) {
    std::string out;
    for (int r = 0; r < s.rows; r++) {
        int end = s.cols;
        while (end > 0 && invisible_tail(attr_look(s.attr(r, end - 1), s.mono), s.ch(r, end - 1)))
            end--;
        bool known = false;
        Look cur;
        for (int c = 0; c < end; c++) {
            Look l = attr_look(s.attr(r, c), s.mono);
            if (!known || !(l == cur)) {
                append_sgr(out, l);
                cur = l;
                known = true;
            }
            append_glyph(out, s.ch(r, c));
        }
        out += "\x1b[0m\n";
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

// Each screen row is a block of a fixed height, and each run of one look in it a box of the
// row's full height, so that the backgrounds of the rows meet without a gap at any zoom. The
// line height is a little below the font's own ascent plus descent, so that box-drawing
// characters and blocks run on from row to row.
constexpr const char* HTML_HEAD =
    "<!DOCTYPE html>\n"
    "<html>\n<head>\n<meta charset=\"utf-8\">\n<title>Screen</title>\n<style>\n"
    "body { background: #202020; margin: 1em; }\n"
    ".screen { display: inline-block; background: #000000;\n"
    "  font-family: \"DejaVu Sans Mono\", \"Liberation Mono\", \"Courier New\", monospace;\n"
    "  font-size: 16px; line-height: 18px; font-kerning: none; font-variant-ligatures: none; }\n"
    ".screen div { height: 18px; white-space: pre; }\n"
    ".screen span { display: inline-block; height: 18px; vertical-align: top; }\n"
    ".underline { text-decoration: underline; }\n"
    ".blink { animation: blink 1s steps(1) infinite; }\n"
    "@keyframes blink { 50% { color: transparent; } }\n";

void html_span_open(std::string& out, const Look& l) {
    out += "<span class=\"f";
    out += std::to_string(l.fg);
    out += " b";
    out += std::to_string(l.bg);
    if (l.underline) out += " underline";
    if (l.blink) out += " blink";
    out += "\">";
}

std::string html(const Cells& s) {
    // The colour classes of the looks on the screen.
    bool fg_used[16] = {}, bg_used[16] = {};
    for (int r = 0; r < s.rows; r++)
        for (int c = 0; c < s.cols; c++) {
            Look l = attr_look(s.attr(r, c), s.mono);
            fg_used[l.fg & 15] = true;
            bg_used[l.bg & 15] = true;
        }
    std::string out = HTML_HEAD;
    for (int i = 0; i < 16; i++) {
        if (fg_used[i]) out += ".f" + std::to_string(i) + " { color: " + html_colour(i) + "; }\n";
        if (bg_used[i])
            out += ".b" + std::to_string(i) + " { background: " + html_colour(i) + "; }\n";
    }
    out += "</style>\n</head>\n<body>\n<div class=\"screen\">\n";
    for (int r = 0; r < s.rows; r++) {
        out += "<div>";
        int c = 0;
        while (c < s.cols) {
            Look l = attr_look(s.attr(r, c), s.mono);
            html_span_open(out, l);
            while (c < s.cols && attr_look(s.attr(r, c), s.mono) == l)
                html_escape_glyph(out, s.ch(r, c++));
            out += "</span>";
        }
        out += "</div>\n";
    }
    out += "</div>\n</body>\n</html>\n";
    return out;
}

}  // namespace

SnapshotFormat snapshot_format(const std::string& path) {
    size_t dot = path.rfind('.');
    size_t slash = path.rfind('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return SnapshotFormat::Unknown;
    std::string ext;
    for (char ch : path.substr(dot + 1)) ext += char(ch >= 'A' && ch <= 'Z' ? ch + 32 : ch);
    if (ext == "bin") return SnapshotFormat::Bin;
    if (ext == "txt") return SnapshotFormat::Txt;
    if (ext == "ans") return SnapshotFormat::Ans;
    if (ext == "html" || ext == "htm") return SnapshotFormat::Html;
    if (ext == "png") return SnapshotFormat::Png;
    return SnapshotFormat::Unknown;
}

std::string snapshot_bytes(SnapshotFormat format) {
    Cells s = grab();
    switch (format) {
        case SnapshotFormat::Bin:
            return std::string(s.bytes.begin(), s.bytes.end());
        case SnapshotFormat::Txt:
            return text(s);
        case SnapshotFormat::Ans:
            return ansi(s);
        case SnapshotFormat::Html:
            return html(s);
        case SnapshotFormat::Png:
        case SnapshotFormat::Unknown:
            break;
    }
    return {};
}

bool write_snapshot(const std::string& path, std::string* err) {
    SnapshotFormat f = snapshot_format(path);
    if (f == SnapshotFormat::Unknown) {
        if (err)
            *err = "snapshot " + path + ": unknown format (use .bin, .txt, .ans, .html or .png)";
        return false;
    }
    if (f == SnapshotFormat::Png) {
        Image image;
        std::string why;
        // The screen as the art left it when the input ends with a SAUCE record.
        const TextCells* at = screen_at_sauce();
        bool ok = render_cells(at ? *at : screen_cells(), picture_defaults(), image, why);
        if (!ok) why = path + ": " + why;
        ok = ok && write_png(path, image, why);
        if (!ok && err) *err = "snapshot " + why;
        return ok;
    }
    std::string bytes = snapshot_bytes(f);
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    bool ok = fd >= 0;
    size_t done = 0;
    while (ok && done < bytes.size()) {
        ssize_t w = ::write(fd, bytes.data() + done, bytes.size() - done);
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
    if (!ok && err) *err = "snapshot " + path + ": " + std::strerror(saved);
    return ok;
}

}  // namespace pc::host
