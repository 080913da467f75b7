// A row sink that records what the screen writers hand over: "row text" for each row (its
// trailing blanks removed), "|" for each page end, and the place of the last.
#pragma once
#include <string>
#include <vector>

#include "pc/bios/rows.h"

namespace testutil {

struct RowRecorder : pc::bios::RowSink {
    std::vector<std::string> events;
    pc::bios::RowPlace last;
    void row_left(const u8* cells, int cols, const pc::bios::RowPlace& place) override {
        std::string s;
        for (int c = 0; c < cols; ++c) s += char(cells[2 * c]);
        s.erase(s.find_last_not_of(' ') + 1);
        events.push_back(s);
        last = place;
    }
    void page_ended(const pc::bios::RowPlace& place) override {
        events.push_back("|");
        last = place;
    }
};

}  // namespace testutil
