// A run of seqrender: the inputs walked, each output named, and the files rendered N at a
// time, with a progress line on a terminal. The renderer is passed in, so that the run can be
// tried with one of a test's own.
#pragma once
#include <functional>
#include <string>

#include "out/sink.h"
#include "seqrender/cli.h"
#include "seqrender/render.h"

namespace sr {

using Renderer = std::function<RenderResult(const RenderJob&)>;

// Where a run's messages and its standard output go.
struct Console {
    int err_fd = 2;
    bool err_is_tty = false;               // the progress line is drawn (unless -q)
    int cols = 80;                         // the terminal's width
    out::ByteSink* stdout_sink = nullptr;  // what -o - writes, in the inputs' order
};

// Renders every input of args with renderer. The exit status: 0 when every file was
// rendered, 1 when some was not (each named on err_fd, "seqrender: NAME: reason").
int run(const Args& args, const Renderer& renderer, const Console& console);

// The progress line (without a line end), at most cols - 1 columns: "seqrender: 120/10000
// files, 540 a second, 0:18 left"; the speed and the time left once half a second passed.
std::string progress_line(std::size_t done, std::size_t total, double seconds, int cols);

// Makes the folder and the ones it is in, as mkdir -p does. False with the reason.
bool make_folders(const std::string& dir, std::string& err);

}  // namespace sr
