// The filter's hot path: WRTSTR of a one-character text in a window, as seqfilter shows
// every byte, with the window scrolling as the text runs off its last row.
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

// Plain text: the cursor runs along the rows and the window scrolls every 80 characters.
void BM_WrtstrOneCharacter(benchmark::State& state) {
    setup_view_window();
    static char input[4096];
    for (size_t i = 0; i < sizeof input; ++i) input[i] = char('!' + i % 90);
    char text[2] = {0, 0};
    size_t i = 0;
    for (auto _ : state) {
        text[0] = input[i++ & (sizeof input - 1)];
        WRTSTR(text);
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations());
}
BENCHMARK(BM_WrtstrOneCharacter);

// Lines of 60 characters ended by CR LF, as a captured session has them.
void BM_WrtstrLines(benchmark::State& state) {
    setup_view_window();
    static char line[62];
    for (int i = 0; i < 60; ++i) line[i] = char('a' + i % 26);
    line[60] = '\r';
    line[61] = '\n';
    char text[2] = {0, 0};
    int i = 0;
    for (auto _ : state) {
        text[0] = line[i];
        if (++i == 62) i = 0;
        WRTSTR(text);
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations());
}
BENCHMARK(BM_WrtstrLines);

// The cursor placed before each character, as the ANSI stage does on cursor commands.
void BM_GotoxyAndWrtstr(benchmark::State& state) {
    setup_view_window();
    char text[2] = {'x', 0};
    u16 n = 0;
    for (auto _ : state) {
        WINGOTOXY(u16(n % 80), u16((n / 80) % 24));
        WRTSTR(text);
        ++n;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GotoxyAndWrtstr);

}  // namespace

BENCHMARK_MAIN();
