#include "pc/host/snapshot.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "pc/bios/video.h"
#include "pc/host/terminal.h"
#include "pc/memory.h"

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

void html_span_open(std::string& out, const Look& l) {
    out += "<span style=\"color:";
    out += html_colour(l.fg);
    out += ";background:";
    out += html_colour(l.bg);
    if (l.underline) out += ";text-decoration:underline";
    out += '"';
    if (l.blink) out += " class=\"blink\"";
    out += '>';
}

std::string html(const Cells& s) {
    std::string out =
        "<!DOCTYPE html>\n"
        "<html>\n<head>\n<meta charset=\"utf-8\">\n<title>Screen</title>\n<style>\n"
        "body { background: #202020; margin: 1em; }\n"
        "pre { display: inline-block; margin: 0; padding: 0; background: #000000;\n"
        "      font-family: \"DejaVu Sans Mono\", \"Courier New\", monospace; line-height: 1.2; }\n"
        ".blink { animation: blink 1s steps(1) infinite; }\n"
        "@keyframes blink { 50% { color: transparent; } }\n"
        "</style>\n</head>\n<body>\n<pre>";
    for (int r = 0; r < s.rows; r++) {
        int c = 0;
        while (c < s.cols) {
            Look l = attr_look(s.attr(r, c), s.mono);
            html_span_open(out, l);
            while (c < s.cols && attr_look(s.attr(r, c), s.mono) == l)
                html_escape_glyph(out, s.ch(r, c++));
            out += "</span>";
        }
        out += '\n';
    }
    out += "</pre>\n</body>\n</html>\n";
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
        case SnapshotFormat::Unknown:
            break;
    }
    return {};
}

bool write_snapshot(const std::string& path, std::string* err) {
    SnapshotFormat f = snapshot_format(path);
    if (f == SnapshotFormat::Unknown) {
        if (err) *err = "snapshot " + path + ": unknown format (use .bin, .txt, .ans or .html)";
        return false;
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
