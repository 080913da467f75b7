// The row sink: rows of the window as they leave the screen, for whoever keeps a record of
// the whole session (the host's transcript).
//
// The screen writers hand over each row that scrolls off the top of the window, and every
// row of the window when the whole window is cleared, followed by the end of a page. While
// nothing listens a hand-over costs one test of a pointer; the host installs its recorder
// at start-up when a setting asks for one.
#pragma once
#include "pc/types.h"

namespace pc::bios {

// Where a row left from: the window's rows on the screen, and whether the screen shows
// monochrome attributes (mode 7).
struct RowPlace {
    int top = 0, bottom = 0;
    bool mono = false;
};

class RowSink {
  public:
    // A row leaves the screen: cols cells, character then attribute.
    virtual void row_left(const u8* cells, int cols, const RowPlace& place) = 0;
    // The whole window was cleared, after its rows were handed over.
    virtual void page_ended(const RowPlace& place) = 0;

  protected:
    // Never destroyed through the seam: the host's own lives as long as the process.
    ~RowSink() = default;
};

extern RowSink* g_row_sink;
void set_row_sink(RowSink* sink);  // nullptr: none

// True while someone takes the rows: the writers then hand each one over.
inline bool rows_listened() {
    return g_row_sink != nullptr;
}

}  // namespace pc::bios
