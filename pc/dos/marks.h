// Read marks: a place in a host file that the host wants to hear the program come to. The
// host names the place when the kernel opens a file for reading; a read of the file that
// covers it notes where in the program's buffer that byte landed, and the program's
// question of how much of its buffer it may take now (pc::dos::take) stops short of it,
// then, when asked from the mark itself, tells the host. The host has the last word on that
// question: it may hold the program to a pace (a line's rate). The host installs its own
// at start-up; until then no file has a mark and nothing is held back.
#pragma once
#include <cstdint>

#include "pc/dos/hostfs.h"

namespace pc::dos {

class ReadMarks {
  public:
    // A fresh machine (pc::init): nothing opened yet.
    virtual void machine_started() = 0;
    // A regular host file opened for reading: the file offset of its mark, or -1 for none.
    virtual std::int64_t mark_of(const HostFile& f) = 0;
    // The program comes to the mark: it takes the byte there next. Once per mark.
    virtual void reached() = 0;
    // Of the count bytes (1 or more) the program would take next, the mark allowing, how
    // many it may take now: from 1 to count. The host may wait here first.
    virtual u16 may_take(u16 count) { return count; }

  protected:
    // Never destroyed through the seam: the host's own lives as long as the process.
    ~ReadMarks() = default;
};
void set_read_marks(ReadMarks* marks);  // nullptr: none

}  // namespace pc::dos
