// The json line of a file. Every string is written in ASCII: what is not is a \u escape,
// so that the line is the same bytes whatever the reader's locale.
#include <algorithm>
#include <cstdio>

#include "out/cp437.h"
#include "seqrender/write.h"

namespace sr {

namespace {

void append_u(std::string& out, unsigned u) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "\\u%04x", u & 0xFFFF);
    out += buf;
}

void append_code_point(std::string& out, char32_t c) {
    if (c == '"') {
        out += "\\\"";
    } else if (c == '\\') {
        out += "\\\\";
    } else if (c >= 0x20 && c < 0x7F) {
        out += char(c);
    } else if (c < 0x10000) {
        append_u(out, unsigned(c));
    } else {
        const unsigned v = unsigned(c) - 0x10000;
        append_u(out, 0xD800 + (v >> 10));
        append_u(out, 0xDC00 + (v & 0x3FF));
    }
}

// A byte of CP437 text: printable ASCII as itself, 80h-FFh as the character it shows,
// a control byte as its own code.
char32_t cp437_text(std::uint8_t b) {
    return b < 0x20 || b == 0x7F ? char32_t(b) : out::cp437_codepoint(b);
}

// The length of the UTF-8 sequence at p (at most n bytes) and its code point; 0 when the
// bytes there are not one (a stray, overlong or surrogate form, or cut short).
size_t utf8_at(const unsigned char* p, size_t n, char32_t& c) {
    const unsigned char b = p[0];
    size_t len;
    char32_t min;
    if (b < 0x80) {
        c = b;
        return 1;
    } else if ((b & 0xE0) == 0xC0) {
        len = 2, c = b & 0x1F, min = 0x80;
    } else if ((b & 0xF0) == 0xE0) {
        len = 3, c = b & 0x0F, min = 0x800;
    } else if ((b & 0xF8) == 0xF0) {
        len = 4, c = b & 0x07, min = 0x10000;
    } else {
        return 0;
    }
    if (len > n) return 0;
    for (size_t i = 1; i < len; i++) {
        if ((p[i] & 0xC0) != 0x80) return 0;
        c = c << 6 | (p[i] & 0x3F);
    }
    if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
    return len;
}

void name_string(std::string& out, const std::string& s) {
    out += '"';
    const std::string u = utf8_name(s);
    const auto* p = reinterpret_cast<const unsigned char*>(u.data());
    for (size_t i = 0; i < u.size();) {
        char32_t c;
        i += utf8_at(p + i, u.size() - i, c);
        append_code_point(out, c);
    }
    out += '"';
}

void cp437_string(std::string& out, const std::string& s) {
    out += '"';
    for (char ch : s) append_code_point(out, cp437_text(std::uint8_t(ch)));
    out += '"';
}

// The members of one object, each after a comma but the first.
class Object {
  public:
    explicit Object(std::string& out) : out_(out) { out_ += '{'; }
    std::string& key(const char* k) {
        if (n_++) out_ += ',';
        out_ += '"';
        out_ += k;
        out_ += "\":";
        return out_;
    }
    void number(const char* k, std::uint64_t v) { key(k) += std::to_string(v); }
    void boolean(const char* k, bool v) { key(k) += v ? "true" : "false"; }
    void name(const char* k, const std::string& v) { name_string(key(k), v); }
    void text(const char* k, const std::string& v) { cp437_string(key(k), v); }
    void end() { out_ += '}'; }

  private:
    std::string& out_;
    int n_ = 0;
};

const char* kind_name(Kind k) {
    switch (k) {
        case Kind::Ansi:
            return "ansi";
        case Kind::Avatar:
            return "avatar";
        case Kind::Pcboard:
            return "pcboard";
        case Kind::Bin:
            return "bin";
    }
    return "";
}

// The record's fields as the file holds them; a field the record gains is a line here.
void sauce_object(std::string& out, const out::SauceRecord& s) {
    Object o(out);
    o.text("title", s.title);
    o.text("author", s.author);
    o.text("group", s.group);
    o.number("data_type", s.data_type);
    o.number("file_type", s.file_type);
    o.number("tflags", s.tflags);
    o.boolean("ice", s.ice);
    o.number("dots", std::uint64_t(s.dots));
    o.number("comments", s.comments);
    o.end();
}

}  // namespace

std::string utf8_name(const std::string& s) {
    std::string u;
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    for (size_t i = 0; i < s.size();) {
        char32_t c;
        const size_t len = utf8_at(p + i, s.size() - i, c);
        if (len == 0) {
            out::append_glyph(u, p[i]);
            i++;
        } else {
            u.append(s, i, len);
            i += len;
        }
    }
    return u;
}

std::string json_line(const std::string& name, const ArtInfo& info,
                      const std::vector<Written>& outputs) {
    std::string out;
    Object o(out);
    o.name("path", name);
    o.name("kind", kind_name(info.kind));
    o.name("layout", info.layout == Layout::Screen ? "screen" : "canvas");
    o.number("width", std::uint64_t(std::max(info.width, 0)));
    o.number("height", std::uint64_t(std::max(info.height, 0)));
    o.boolean("ice", info.ice);
    o.number("dots", std::uint64_t(std::max(info.dots, 0)));
    o.name("font", info.font);
    o.number("font_height", std::uint64_t(std::max(info.font_height, 0)));
    o.boolean("lf_is_crlf", info.lf_is_crlf);
    o.boolean("truecolour", info.truecolour);
    o.number("content_bytes", info.content);
    if (info.sauce)
        sauce_object(o.key("sauce"), *info.sauce);
    else
        o.key("sauce") += "null";
    std::string& list = o.key("outputs");
    list += '[';
    for (size_t i = 0; i < outputs.size(); i++) {
        if (i) list += ',';
        Object w(list);
        w.name("format", outputs[i].format);
        w.name("path", outputs[i].path);
        w.number("bytes", outputs[i].bytes);
        w.end();
    }
    list += ']';
    o.end();
    out += '\n';
    return out;
}

}  // namespace sr
