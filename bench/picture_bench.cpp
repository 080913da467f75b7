// The .png snapshot of one screen: drawing 80x25 cells in the VGA font (9-dot cells,
// 720x400), and drawing them plus writing the PNG file with libpng (items are screens).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "out/picture.h"

namespace {

// A busy screen: every character, in changing colours, with box lines.
out::Cells busy_screen(int rows) {
    out::Cells t;
    t.rows = rows;
    t.cols = 80;
    t.glyph_height = out::glyph_height_for_rows(rows);
    t.bytes.resize(size_t(rows) * 80 * 2);
    for (size_t i = 0; i < size_t(rows) * 80; i++) {
        t.bytes[2 * i] = out::u8(i % 7 == 0 ? 0xC4 : i * 31);
        t.bytes[2 * i + 1] = out::u8(i / 13);
    }
    return t;
}

void BM_RenderScreen(benchmark::State& state) {
    const out::Cells t = busy_screen(int(state.range(0)));
    out::Image image;
    std::string err;
    for (auto _ : state) {
        if (!out::render_cells(t, out::PictureOptions{}, image, err)) {
            state.SkipWithError(err.c_str());
            break;
        }
        benchmark::DoNotOptimize(image.rgb.data());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RenderScreen)->Arg(25)->Arg(50);

void BM_RenderAndWritePng(benchmark::State& state) {
    const out::Cells t = busy_screen(int(state.range(0)));
    char path[] = "/tmp/picture_bench_XXXXXX.png";
    const int fd = mkstemps(path, 4);
    if (fd < 0) {
        state.SkipWithError("no temporary file");
        return;
    }
    close(fd);
    out::Image image;
    std::string err;
    for (auto _ : state) {
        if (!out::render_cells(t, out::PictureOptions{}, image, err) ||
            !out::write_png(path, image, err)) {
            state.SkipWithError(err.c_str());
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
    unlink(path);
}
BENCHMARK(BM_RenderAndWritePng)->Arg(25)->Arg(50)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
