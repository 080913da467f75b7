// One file rendered: read once; the formats of the final grid written from it; the formats
// that follow the drawing (the animation, a screen's transcript) written together from one
// replay of the bytes in memory; the json line last, with the sizes of the others.
#include "seqrender/render.h"

#include <atomic>
#include <memory>

#include "out/outfile.h"
#include "seqrender/reader.h"
#include "seqrender/write.h"

namespace sr {

const char* format_name(Format f) {
    switch (f) {
        case Format::Png:
            return "png";
        case Format::Html:
            return "html";
        case Format::Txt:
            return "txt";
        case Format::Ans:
            return "ans";
        case Format::Gif:
            return "gif";
        case Format::Json:
            return "json";
    }
    return "";
}

namespace {

// A page's title: the file's own name, without the folders or the pack it came from, so that
// a file gives the same page wherever it was found.
std::string page_title(const std::string& name) {
    const size_t cut = name.find_last_of("/:");
    return cut == std::string::npos ? name : name.substr(cut + 1);
}

std::atomic<ArtReader> reader{&read_art};

// Whether the format follows the drawing for art read in that layout: the animation, and a
// screen's transcript.
bool follows_drawing(Format format, Layout layout) {
    if (format == Format::Gif) return true;
    return layout == Layout::Screen &&
           (format == Format::Txt || format == Format::Ans || format == Format::Html);
}

out::TextForm text_form(Format f) {
    if (f == Format::Html) return out::TextForm::Html;
    if (f == Format::Ans) return out::TextForm::Ans;
    return out::TextForm::Txt;
}

out::TranscriptFormat transcript_format(Format f) {
    if (f == Format::Html) return out::TranscriptFormat::Html;
    if (f == Format::Ans) return out::TranscriptFormat::Ans;
    return out::TranscriptFormat::Txt;
}

// Counts the bytes on their way to the output.
class CountingSink final : public out::ByteSink {
  public:
    using ByteSink::put;
    bool put(const char* p, size_t n) override {
        count += n;
        if (to->put(p, n)) return true;
        refused = true;
        return false;
    }
    out::ByteSink* to = nullptr;
    std::uint64_t count = 0;
    bool refused = false;  // the output failed (or a stop came)
};

// One output on its way: its file (or the job's sink), the bytes counted.
struct Target {
    const Output* output = nullptr;
    out::OutputFile file;
    CountingSink sink;
    bool failed = false;
    bool done = false;

    bool open(std::string& err) {
        if (output->sink) {
            sink.to = output->sink;
            return true;
        }
        sink.to = &file;
        return file.open(output->path, err);
    }
    // The output complete: the file takes its name. With ok false (or a failed commit) the
    // file is dropped and the old one stays.
    bool close(bool ok, std::string& err) {
        if (output->sink) {
            done = ok;
            return ok;
        }
        if (out::stop_requested()) {
            // A stop drops the output whole: nothing is left half-written.
            file.abandon();
            err = "stopped";
            return false;
        }
        if (!ok) {
            // A file that failed tells why as it is dropped ("NAME: No space left on
            // device"); one whose writer failed is dropped with the writer's reason.
            if (!sink.refused || file.commit(err)) file.abandon();
            return false;
        }
        done = file.commit(err);
        return done;
    }
    // "NAME: reason" for the messages.
    std::string named(const std::string& why) const {
        const std::string name = output->sink ? "-" : output->path;
        return why.rfind(name + ": ", 0) == 0 ? why : name + ": " + why;
    }
};

// The drawing told to every output that follows it.
class FanOut final : public DrawListener {
  public:
    void progress(std::uint64_t consumed, const out::Cells& cells) override {
        for (DrawnOutput* o : to) o->progress(consumed, cells);
    }
    void row_left(const out::u8* cells, int cols) override {
        for (DrawnOutput* o : to) o->row_left(cells, cols);
    }
    void page_ended() override {
        for (DrawnOutput* o : to) o->page_ended();
    }
    std::vector<DrawnOutput*> to;
};

}  // namespace

void set_art_reader(ArtReader r) {
    reader.store(r ? r : &read_art);
}

RenderResult render(const RenderJob& job) {
    const ArtReader read = reader.load();
    ArtInfo info;
    out::Cells cells;
    std::string err;
    if (!read(job.bytes, job.name, job.read, info, cells, nullptr, 0, err))
        return {false, err.empty() ? "could not be read as art" : err};
    cells.glyph_height = info.font_height;

    std::vector<std::unique_ptr<Target>> targets;
    std::string first_error;
    auto failed = [&](Target& t, const std::string& why) {
        t.failed = true;
        if (first_error.empty()) first_error = t.named(why);
    };
    for (const Output& o : job.outputs) {
        targets.push_back(std::make_unique<Target>());
        targets.back()->output = &o;
    }

    // The formats of the final grid, one after another.
    for (auto& tp : targets) {
        Target& t = *tp;
        const Format f = t.output->format;
        if (f == Format::Json || follows_drawing(f, info.layout)) continue;
        std::string why;
        if (!t.open(why)) {
            failed(t, why);
            continue;
        }
        bool ok = f == Format::Png ? write_png_form(t.sink, info, cells, why)
                                   : write_text_form(t.sink, text_form(f), info, cells,
                                                     page_title(job.name), why);
        if (!t.close(ok, why)) failed(t, why);
    }

    // The formats that follow the drawing, from one replay.
    std::vector<std::pair<Target*, std::unique_ptr<DrawnOutput>>> drawn;
    bool animated = false;
    for (auto& tp : targets) {
        Target& t = *tp;
        const Format f = t.output->format;
        if (f == Format::Json || !follows_drawing(f, info.layout)) continue;
        std::string why;
        if (!t.open(why)) {
            failed(t, why);
            continue;
        }
        animated = animated || f == Format::Gif;
        drawn.emplace_back(&t, f == Format::Gif
                                   ? gif_output(t.sink, info, cells, job.baud)
                                   : transcript_output(t.sink, transcript_format(f), info));
    }
    if (!drawn.empty()) {
        FanOut fan;
        for (auto& d : drawn) fan.to.push_back(d.second.get());
        ArtInfo again;
        out::Cells replayed;
        std::string why;
        const std::uint64_t every = animated ? frame_bytes(job.baud) : info.content + 1;
        const bool read_again =
            read(job.bytes, job.name, job.read, again, replayed, &fan, every, why);
        for (auto& d : drawn) {
            Target& t = *d.first;
            std::string e = why;
            bool ok = read_again && d.second->finish(cells, e);
            d.second.reset();
            if (!t.close(ok, e)) failed(t, e.empty() ? "could not be drawn again" : e);
        }
    }

    // The json line, with the outputs written.
    std::vector<Written> written;
    for (auto& tp : targets)
        if (tp->done)
            written.push_back({format_name(tp->output->format),
                               tp->output->sink ? "-" : tp->output->path, tp->sink.count});
    const std::string line = json_line(job.name, info, written);
    for (auto& tp : targets) {
        Target& t = *tp;
        if (t.output->format != Format::Json) continue;
        std::string why;
        if (!t.open(why)) {
            failed(t, why);
            continue;
        }
        const bool ok = t.sink.put(line);
        if (!ok) why = "the output did not take the line";
        if (!t.close(ok, why)) failed(t, why);
    }
    if (!first_error.empty()) return {false, first_error};
    return {true, {}};
}

}  // namespace sr
