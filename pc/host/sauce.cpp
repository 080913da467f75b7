#include "pc/host/sauce.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

#include "pc/host/pace.h"
#include "pc/settings.h"

namespace pc::host {

namespace {

// Offsets in the 128-byte record.
constexpr std::size_t ID = 0;  // "SAUCE" and the version "00"
constexpr std::size_t TITLE = 7, TITLE_LEN = 35;
constexpr std::size_t AUTHOR = 42, AUTHOR_LEN = 20;
constexpr std::size_t GROUP = 62, GROUP_LEN = 20;
constexpr std::size_t DATA_TYPE = 94, FILE_TYPE = 95;
constexpr std::size_t COMMENTS = 104, TFLAGS = 105;
constexpr std::size_t COMMENT_LINE = 64;
constexpr u8 END_OF_FILE = 0x1A;

// Data types and the character file types whose flags byte holds iCE colours and letter
// spacing.
constexpr u8 CHARACTER = 1, BINARY_TEXT = 5;
constexpr u8 ASCII = 0, ANSIMATION = 2;

std::string field(const u8* p, std::size_t n) {
    while (n > 0 && (p[n - 1] == ' ' || p[n - 1] == 0)) n--;
    return std::string(reinterpret_cast<const char*>(p), n);
}

bool flags_apply(u8 data_type, u8 file_type) {
    return (data_type == CHARACTER && file_type >= ASCII && file_type <= ANSIMATION) ||
           data_type == BINARY_TEXT;
}

struct State {
    bool input_seen = false;  // the first regular file opened for reading is the input
    std::uint64_t dev = 0, ino = 0;
    std::optional<SauceRecord> record;
    bool reached = false;
    TextCells screen;
    int next_id = 0;
    std::vector<std::pair<int, std::function<void()>>> listeners;
};
State g;

// The record at the end of a regular file, read without moving the file's position.
std::optional<SauceRecord> read_sauce(const dos::HostFile& f) {
    struct stat st {};
    if (f.fd < 0 || fstat(f.fd, &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    // The descriptor must be the file the kernel opened (a test's own file system has
    // descriptors of its own).
    if (std::uint64_t(st.st_dev) != f.dev || std::uint64_t(st.st_ino) != f.ino) return std::nullopt;
    const std::uint64_t size = std::uint64_t(st.st_size);
    if (size < SAUCE_RECORD_SIZE) return std::nullopt;
    std::vector<u8> tail(size < SAUCE_MAX_PART ? std::size_t(size) : SAUCE_MAX_PART);
    std::size_t got = 0;
    while (got < tail.size()) {
        const ssize_t n =
            pread(f.fd, tail.data() + got, tail.size() - got, off_t(size - tail.size() + got));
        if (n > 0)
            got += std::size_t(n);
        else if (!(n < 0 && errno == EINTR))
            return std::nullopt;  // the file shrank or cannot be read: no record
    }
    return parse_sauce(tail, size);
}

class SauceMarks : public dos::ReadMarks {
  public:
    void machine_started() override {
        g.input_seen = false;
        g.dev = g.ino = 0;
        g.record.reset();
        g.reached = false;
        g.screen = TextCells{};
        input_pace().restart();
    }
    std::int64_t mark_of(const dos::HostFile& f) override {
        if (g.input_seen)
            return g.record && f.dev == g.dev && f.ino == g.ino ? std::int64_t(g.record->start)
                                                                : -1;
        if (f.kind != dos::Obj::Regular) return -1;
        g.input_seen = true;
        g.dev = f.dev;
        g.ino = f.ino;
        g.record = read_sauce(f);
        return g.record ? std::int64_t(g.record->start) : -1;
    }
    void reached() override {
        if (g.reached) return;
        g.screen = screen_cells();
        g.reached = true;
        // A listener may add or drop listeners: each one registered now runs once.
        const auto listeners = g.listeners;
        for (const auto& l : listeners) l.second();
    }
    // The SAUCE part bounds the count; the line's pace (ULVERIN_BAUD) cuts it to what has
    // come.
    u16 may_take(u16 count) override { return input_pace().may_take(settings().baud, count); }
};
SauceMarks g_marks;

}  // namespace

std::optional<SauceRecord> parse_sauce(std::span<const u8> tail, std::uint64_t file_size) {
    if (tail.size() < SAUCE_RECORD_SIZE || tail.size() > file_size) return std::nullopt;
    const u8* rec = tail.data() + tail.size() - SAUCE_RECORD_SIZE;
    if (std::memcmp(rec + ID, "SAUCE00", 7) != 0) return std::nullopt;
    SauceRecord r;
    r.title = field(rec + TITLE, TITLE_LEN);
    r.author = field(rec + AUTHOR, AUTHOR_LEN);
    r.group = field(rec + GROUP, GROUP_LEN);
    r.data_type = rec[DATA_TYPE];
    r.file_type = rec[FILE_TYPE];
    r.comments = rec[COMMENTS];
    r.tflags = rec[TFLAGS];
    r.start = file_size - SAUCE_RECORD_SIZE;
    std::size_t before = tail.size() - SAUCE_RECORD_SIZE;  // bytes of the tail before it
    if (r.comments) {
        const std::size_t block = 5 + std::size_t(r.comments) * COMMENT_LINE;
        if (block <= before && std::memcmp(rec - block, "COMNT", 5) == 0) {
            r.comment_block = true;
            r.start -= block;
            before -= block;
        }
    }
    if (before > 0 && tail[before - 1] == END_OF_FILE) r.start--;
    if (flags_apply(r.data_type, r.file_type)) {
        r.ice = r.tflags & 1;
        const u8 spacing = (r.tflags >> 1) & 3;
        r.dots = spacing == 1 ? 8 : spacing == 2 ? 9 : 0;
    }
    return r;
}

const std::optional<SauceRecord>& input_sauce() {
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

const TextCells* screen_at_sauce() {
    return g.reached ? &g.screen : nullptr;
}

TextCells final_screen() {
    return g.reached ? g.screen : screen_cells();
}

PictureOptions picture_defaults() {
    const Settings& s = settings();
    const std::optional<SauceRecord>& rec = g.record;
    PictureOptions o;
    o.ice = s.ice >= 0 ? s.ice == 1 : rec && rec->ice;
    o.dots = s.dots ? s.dots : rec && rec->dots ? rec->dots : 9;
    o.cursor = s.cursor;
    return o;
}

dos::ReadMarks& sauce_marks() {
    return g_marks;
}

}  // namespace pc::host
