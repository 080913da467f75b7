// Arbitrary bytes read as art. The first byte picks the choices (kind, layout, width, iCE,
// LF), the second whether a SAUCE record is made of the bytes after it (its fields fuzzed) or
// the input is read as it is. The grid must be whole (rows x cols cells, colours none or one
// a cell), what it is told must match it, and a failure must say why.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "out/sauce.h"
#include "seqrender/art.h"

namespace {

[[noreturn]] void fault(const char*) {
    std::abort();
}

void check(bool ok, const char* what) {
    if (!ok) fault(what);
}

void check_grid(const out::Cells& c) {
    check(c.rows >= 0 && c.cols > 0, "geometry");
    check(c.bytes.size() == size_t(c.rows) * size_t(c.cols) * 2, "cells");
    check(c.colours.empty() || c.colours.size() == size_t(c.rows) * size_t(c.cols), "colours");
}

struct Checker : sr::DrawListener {
    int cols = 0;
    std::uint64_t last = 0;
    void progress(std::uint64_t consumed, const out::Cells& cells) override {
        check(consumed >= last, "progress went back");
        last = consumed;
        check_grid(cells);
    }
    void row_left(const out::u8* cells, int n) override {
        check(cells != nullptr && n > 0 && (cols == 0 || n == cols), "row left");
    }
    void page_ended() override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const std::uint8_t pick = data[0], sauce = data[1];
    std::vector<std::uint8_t> bytes(data + 2, data + size);
    if (sauce & 1 && bytes.size() >= 8) {
        // The last bytes become a record: "SAUCE00" and the fuzzed fields.
        std::vector<std::uint8_t> rec(out::SAUCE_RECORD_SIZE, 0);
        const size_t n = std::min(bytes.size() / 2, size_t(121));
        std::copy(bytes.end() - long(n), bytes.end(), rec.begin() + 7);
        bytes.resize(bytes.size() - n);
        std::copy_n("SAUCE00", 7, rec.begin());
        bytes.insert(bytes.end(), rec.begin(), rec.begin() + long(sauce & 2 ? 128 : 7 + n));
    }
    // The parser alone, on every tail.
    for (size_t tail : {size_t(0), size_t(127), size_t(128), bytes.size()}) {
        if (tail > bytes.size()) continue;
        const auto r =
            out::parse_sauce(std::span(bytes.data() + bytes.size() - tail, tail), bytes.size());
        if (r) check(r->start <= bytes.size() - out::SAUCE_RECORD_SIZE, "sauce start");
    }

    sr::ReadOptions o;
    static const char* const names[] = {"a.ans", "a.avt", "a.pcb", "a.bin", "a.cap", "a"};
    const std::string name = names[pick % 6];
    if (pick & 0x08) o.layout = pick & 0x10 ? sr::Layout::Screen : sr::Layout::Canvas;
    if (pick & 0x20) o.width = (pick & 0x40) ? 1 : 160;
    if (pick & 0x80) o.ice = true;
    if (sauce & 4) o.lf_is_crlf = sauce & 8;
    if (sauce & 16) o.font_height = 8;

    sr::ArtInfo info;
    out::Cells cells;
    std::string err;
    Checker checker;
    const bool with_listener = sauce & 32;
    if (with_listener) checker.cols = o.width ? *o.width : 0;
    const bool ok = sr::read_art(bytes, name, o, info, cells, with_listener ? &checker : nullptr,
                                 1 + (sauce >> 6) * 50, err);
    if (!ok) {
        check(!err.empty(), "a failure without a reason");
        return 0;
    }
    check_grid(cells);
    check(cells.rows >= 1 && cells.rows == info.height, "height");
    check(cells.cols == info.width, "width");
    check(info.content <= bytes.size(), "content");
    check(info.truecolour == !cells.colours.empty(), "truecolour");
    if (info.layout == sr::Layout::Screen)
        check(cells.rows == (info.font_height == 8 ? 50 : 25), "screen rows");
    if (with_listener) check(checker.last == info.content, "progress at the end");
    return 0;
}
