#include "pc/host/input.h"

#include <unistd.h>

#include <utility>
#include <vector>

#include "pc/dos/hostfs.h"
#include "pc/host/options.h"
#include "pc/host/pace.h"

namespace pc::host {

namespace {

// A regular file opened for reading before the input was found, and its record.
struct Candidate {
    std::uint64_t dev = 0, ino = 0;
    std::optional<out::SauceRecord> record;
};

struct State {
    bool found = false;  // the input is known: the first file read from
    std::uint64_t dev = 0, ino = 0;
    std::vector<Candidate> candidates;
    std::optional<out::SauceRecord> record;
    bool reached = false;
    bool reading_tail = false;  // our own read of a file's tail is not the program's
    int next_id = 0;
    std::vector<std::pair<int, std::function<void()>>> listeners;
};
State g;

// The record at the end of a regular file, read through the host-file seam; the file's
// position is put back.
std::optional<out::SauceRecord> read_sauce(const dos::HostFile& file) {
    dos::HostFs& fs = dos::hostfs();
    dos::HostFile f = file;  // the same descriptor
    const std::int64_t pos = fs.seek(f, 0, SEEK_CUR);
    const std::int64_t size = pos < 0 ? -1 : fs.seek(f, 0, SEEK_END);
    std::optional<out::SauceRecord> rec;
    if (size >= std::int64_t(out::SAUCE_RECORD_SIZE)) {
        const std::uint64_t usize = std::uint64_t(size);
        std::vector<u8> tail(usize < out::SAUCE_MAX_PART ? std::size_t(usize)
                                                         : out::SAUCE_MAX_PART);
        g.reading_tail = true;
        const bool got = fs.seek(f, size - std::int64_t(tail.size()), SEEK_SET) >= 0 &&
                         fs.read(f, tail.data(), u32(tail.size())).done == tail.size();
        g.reading_tail = false;
        // The file shrank or cannot be read: no record.
        if (got) rec = out::parse_sauce(tail, usize);
    }
    if (pos >= 0) fs.seek(f, pos, SEEK_SET);
    return rec;
}

class InputMarks : public dos::ReadMarks {
  public:
    void machine_started() override {
        g.found = false;
        g.dev = g.ino = 0;
        g.candidates.clear();
        g.record.reset();
        g.reached = false;
        input_pace().restart();
    }
    std::int64_t mark_of(const dos::HostFile& f) override {
        if (g.found)
            return g.record && f.dev == g.dev && f.ino == g.ino ? std::int64_t(g.record->start)
                                                                : -1;
        if (f.kind != dos::Obj::Regular) return -1;
        for (const Candidate& c : g.candidates)
            if (c.dev == f.dev && c.ino == f.ino)
                return c.record ? std::int64_t(c.record->start) : -1;
        Candidate c{f.dev, f.ino, read_sauce(f)};
        g.candidates.push_back(c);
        return c.record ? std::int64_t(c.record->start) : -1;
    }
    void reached() override {
        if (g.reached) return;
        g.reached = true;
        // A listener may add or drop listeners: each one registered now runs once.
        const auto listeners = g.listeners;
        for (const auto& l : listeners) l.second();
    }
    // The SAUCE part bounds the count; the line's pace (ULVERIN_BAUD) cuts it to what has
    // come.
    u16 may_take(u16 count) override { return input_pace().may_take(host_options().baud, count); }
};
InputMarks g_marks;

}  // namespace

void input_read(const dos::HostFile& f) {
    if (g.found || g.reading_tail) return;
    g.found = true;
    g.dev = f.dev;
    g.ino = f.ino;
    if (f.kind == dos::Obj::Regular)
        for (const Candidate& c : g.candidates)
            if (c.dev == f.dev && c.ino == f.ino) g.record = c.record;
    g.candidates.clear();
}

const std::optional<out::SauceRecord>& input_sauce() {
    return g.record;
}

bool sauce_reached() {
    return g.reached;
}

int on_sauce_reached(std::function<void()> f) {
    const int id = ++g.next_id;
    g.listeners.emplace_back(id, std::move(f));
    return id;
}

void drop_sauce_listener(int id) {
    std::erase_if(g.listeners, [id](const auto& l) { return l.first == id; });
}

out::PictureOptions picture_defaults() {
    const HostOptions& s = host_options();
    const std::optional<out::SauceRecord>& rec = g.record;
    out::PictureOptions o;
    o.ice = s.ice >= 0 ? s.ice == 1 : rec && rec->ice;
    o.dots = s.dots ? s.dots : rec && rec->dots ? rec->dots : 9;
    o.cursor = s.cursor;
    return o;
}

dos::ReadMarks& input_marks() {
    return g_marks;
}

}  // namespace pc::host
