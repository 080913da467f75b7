// Art read from bytes for the tests of the reader, and what they look at in the result.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "seqrender/art.h"
#include "support/sauce_record.h"

namespace readtest {

struct Read {
    bool ok = false;
    std::string err;
    sr::ArtInfo info;
    out::Cells cells;

    // The characters of a row, trailing blanks removed.
    std::string text(int row) const {
        std::string s;
        for (int c = 0; c < cells.cols; c++) s.push_back(char(cells.row(row)[c * 2]));
        while (!s.empty() && s.back() == ' ') s.pop_back();
        return s;
    }
    std::uint8_t ch(int row, int col) const { return cells.row(row)[col * 2]; }
    std::uint8_t attr(int row, int col) const { return cells.row(row)[col * 2 + 1]; }
};

inline Read read(const std::string& bytes, const std::string& name = "art.ans",
                 const sr::ReadOptions& options = {}, sr::DrawListener* listener = nullptr,
                 std::uint64_t every = 4096) {
    Read r;
    const std::vector<std::uint8_t> b(bytes.begin(), bytes.end());
    r.ok = sr::read_art(b, name, options, r.info, r.cells, listener, every, r.err);
    return r;
}

// A SAUCE record of a character file with TInfo1 (the width) and the font name set.
inline std::string sauce(std::uint8_t file_type, std::uint16_t width, std::uint8_t tflags = 0,
                         const char* font = nullptr, std::uint8_t data_type = 1) {
    testsauce::Fields f;
    f.data_type = data_type;
    f.file_type = file_type;
    f.tflags = tflags;
    f.fill = '\0';
    if (font) f.font = font;
    std::string r = testsauce::record(f);
    r[96] = char(width & 0xFF);
    r[97] = char(width >> 8);
    return r;
}

// A listener that keeps what it is told.
struct Recorder : sr::DrawListener {
    std::vector<std::uint64_t> consumed;
    std::vector<int> rows_seen;  // the grid's rows at each report
    std::vector<std::string> rows_left;
    int pages = 0;
    void progress(std::uint64_t n, const out::Cells& cells) override {
        consumed.push_back(n);
        rows_seen.push_back(cells.rows);
    }
    void row_left(const out::u8* cells, int cols) override {
        std::string s;
        for (int c = 0; c < cols; c++) s.push_back(char(cells[c * 2]));
        while (!s.empty() && s.back() == ' ') s.pop_back();
        rows_left.push_back(s);
    }
    void page_ended() override { pages++; }
};

}  // namespace readtest
