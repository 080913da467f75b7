// Repeats, patterns and clears on the filter's view window: a repeat as one-character
// WRTSTRs against vid::draw_repeat, a pattern of five characters through vid::draw_text,
// and the clears of a row, of the rest of the window and of the whole window. Items are
// cells drawn.
#include <benchmark/benchmark.h>

#include "lib/video/video.h"
#include "pc/host/launcher.h"
#include "pc/machine.h"

namespace {

void setup_view_window() {
    pc::host::install();
    pc::init();
    WININIT();
    WINDOW_(1, 1, 0, u16(VIDEO.ROWS - 1), u16(VIDEO.COLS - 1));
    WINCLS();
}

// 255 copies of one character, as ^Y draws them; the window scrolls as they run on.
void BM_RepeatAsWrtstrs(benchmark::State& state) {
    setup_view_window();
    const char one[2] = {'#', 0};
    for (auto _ : state)
        for (int i = 0; i < 255; ++i) WRTSTR(one);
    state.SetItemsProcessed(state.iterations() * 255);
}
BENCHMARK(BM_RepeatAsWrtstrs);

void BM_RepeatDrawn(benchmark::State& state) {
    setup_view_window();
    for (auto _ : state)
        for (u16 n = 255; n;) n = u16(n - vid::draw_repeat('#', n));
    state.SetItemsProcessed(state.iterations() * 255);
}
BENCHMARK(BM_RepeatDrawn);

// A pattern of five characters drawn 255 times, as ^V^Y draws it.
void BM_PatternDrawn(benchmark::State& state) {
    setup_view_window();
    const u8 pattern[5] = {'-', '=', 0xC4, '=', '-'};
    for (auto _ : state)
        for (int k = 0; k < 255; ++k)
            for (u16 i = 0; i < 5;) i = u16(i + vid::draw_text(pattern + i, u16(5 - i)));
    state.SetItemsProcessed(state.iterations() * 255 * 5);
}
BENCHMARK(BM_PatternDrawn);

// ESC[K from column 0 of each row in turn.
void BM_ClearToEndOfLine(benchmark::State& state) {
    setup_view_window();
    u16 row = 0;
    for (auto _ : state) {
        VIDEO.XPOS = 0;
        VIDEO.YPOS = row;
        row = u16((row + 1) % 24);
        WINCLREOL();
    }
    state.SetItemsProcessed(state.iterations() * 80);
}
BENCHMARK(BM_ClearToEndOfLine);

// ESC[J from the window's top row: all of its 24 rows.
void BM_ClearToEndOfWindow(benchmark::State& state) {
    setup_view_window();
    for (auto _ : state) {
        VIDEO.XPOS = 0;
        VIDEO.YPOS = 0;
        WINCLRTOENDOFSCRN();
    }
    state.SetItemsProcessed(state.iterations() * 80 * 24);
}
BENCHMARK(BM_ClearToEndOfWindow);

// ESC[2J and ^L.
void BM_ClearWindow(benchmark::State& state) {
    setup_view_window();
    for (auto _ : state) WINCLS();
    state.SetItemsProcessed(state.iterations() * 80 * 24);
}
BENCHMARK(BM_ClearWindow);

}  // namespace

BENCHMARK_MAIN();
