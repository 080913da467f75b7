// Helpers of the filter's tests: the view window on a fresh virtual PC, bytes through the
// filter, and the cells of the screen.
#pragma once
#include <string>
#include <string_view>

#include "lib/video/video.h"
#include "pc/machine.h"
#include "pc/memory.h"
#include "seqfilter/seqfilter.h"

namespace sftest {

// A fresh machine with the view window open, as the program sets it up.
inline void open_view() {
    pc::init();
    SEQFILTER_RESET();
    OPEN_VIEW_WINDOW();
}

// Every byte through the filter; returns what survives (what the output file receives).
inline std::string feed(std::string_view bytes) {
    std::string out;
    for (char c : bytes) {
        u8 r = FILTER_BYTE(u8(c));
        if (r) out.push_back(char(r));
    }
    return out;
}

inline u16 cell_offset(int row, int col) {
    return u16(VIDEO.PAGEOFS + (row * VIDEO.COLS + col) * 2);
}
inline char ch(int row, int col) {
    return char(pc::rb(VIDEO.VSEG, cell_offset(row, col)));
}
inline u8 attr(int row, int col) {
    return pc::rb(VIDEO.VSEG, u16(cell_offset(row, col) + 1));
}

// Characters of a screen row from a column on.
inline std::string text(int row, int col, int n) {
    std::string s;
    for (int i = 0; i < n; i++) s.push_back(ch(row, col + i));
    return s;
}

// The whole page as raw cells, the layout of a .bin snapshot.
inline std::string page() {
    std::string s(size_t(VIDEO.ROWS) * VIDEO.COLS * 2, '\0');
    pc::mem_read(VIDEO.VSEG, VIDEO.PAGEOFS, s.data(), u32(s.size()));
    return s;
}

// The screen that the program draws for an input.
inline std::string model_screen(std::string_view input) {
    open_view();
    feed(input);
    return page();
}

}  // namespace sftest
