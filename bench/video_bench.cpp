// The filter's hot path on its view window: WRTSTR of a one-character text, as seqfilter
// shows every byte, with the window scrolling as the text runs off its last row; repeats as
// one-character WRTSTRs against vid::draw_repeat, a pattern of five characters through
// vid::draw_text, and the clears of a row, of the rest of the window and of the whole
// window (items are cells drawn).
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
