// Read marks: where the host's mark landed in the program's buffer, and the program's
// question of how much of its buffer it may take now.
#include "pc/dos/marks.h"

#include <cstdint>

#include "pc/dos/internal.h"

namespace pc::dos {

namespace {

ReadMarks* g_marks = nullptr;

// The mark in the buffer of the read that covered it, until the program comes to it.
struct Pending {
    bool set = false;
    std::uintptr_t at = 0;  // the marked byte
};
Pending g_pending;
bool g_reached = false;  // a mark is reached once; reading it again does not repeat that

}  // namespace

void set_read_marks(ReadMarks* marks) {
    g_marks = marks;
}

namespace k {

std::int64_t mark_of_opened(const HostFile& hf) {
    return g_marks ? g_marks->mark_of(hf) : -1;
}

void note_marked_read(const u8* buf, u32 done, std::int64_t pos, std::int64_t mark) {
    if (g_reached) return;
    // A read that does not cover the mark moves the program on from the one that did.
    g_pending = Pending{};
    if (mark >= pos && mark - pos < std::int64_t(done))
        g_pending = Pending{true, std::uintptr_t(buf) + std::uintptr_t(mark - pos)};
}

void marks_reset() {
    g_pending = Pending{};
    g_reached = false;
    if (g_marks) g_marks->machine_started();
}

}  // namespace k

namespace {

// Of the count bytes at buf, those the program may take before the mark, or all of them.
u16 up_to_mark(const void* buf, u16 count) {
    if (!g_pending.set) return count;
    const std::uintptr_t p = std::uintptr_t(buf);
    if (g_pending.at < p || g_pending.at - p >= count) return count;
    if (g_pending.at > p) return u16(g_pending.at - p);
    g_pending = Pending{};
    g_reached = true;
    if (g_marks) g_marks->reached();
    return count;
}

}  // namespace

// The mark bounds the answer; the host's pace, when it keeps one, may cut it shorter.
u16 take(const void* buf, u16 count) {
    if (!count) return 0;
    const u16 n = up_to_mark(buf, count);
    return g_marks ? g_marks->may_take(n) : n;
}

}  // namespace pc::dos
