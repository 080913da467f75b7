// The tree of folders and files that the drives C: and Z: are rooted in: the seam where the
// kernel's names meet the host. The kernel asks it for entries, listings and changes of the
// tree and never calls the host itself; the host installs its own at start-up, and tests
// can put a tree in memory behind it. Until one is installed, no entry exists.
//
// Paths are absolute host paths, separated by '/'. The contents of the files are opened
// through the host-file seam (pc/dos/hostfs.h) by the same paths; the hidden and system bits
// are kept there too. Errors are host errno values, which the kernel turns into DOS codes in
// its one table.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "pc/types.h"

namespace pc::dos {

// A local time, as a directory entry carries it.
struct Stamp {
    int year = 1980, month = 1, day = 1;  // month and day from 1
    int hour = 0, minute = 0, second = 0;
};

// What the kernel knows of an entry.
struct Entry {
    bool folder = false;
    bool writable = true;  // some write permission: without one the entry is read-only
    std::uint64_t size = 0;
    Stamp modified;                  // the last change of its contents, local time
    std::uint64_t dev = 0, ino = 0;  // which entry it is, whatever name reaches it
};

inline bool same_entry(const Entry& a, const Entry& b) {
    return a.dev == b.dev && a.ino == b.ino;
}

class Drive {
  public:
    // The entry a path names, through links (stat) or the link itself (lstat): 0 or the
    // errno.
    virtual int stat(const std::string& path, Entry& e) = 0;
    virtual int lstat(const std::string& path, Entry& e) = 0;
    // The names of a folder's entries, without "." and "..", in any order: 0 or the errno.
    virtual int list(const std::string& folder, std::vector<std::string>& names) = 0;
    // Changes of the tree: 0 or the errno.
    virtual int make_folder(const std::string& path) = 0;
    virtual int remove_folder(const std::string& path) = 0;  // an empty one
    virtual int remove(const std::string& path) = 0;         // a file
    virtual int rename(const std::string& from, const std::string& to) = 0;
    // The path with every link, "." and ".." resolved; empty when a part of it is missing.
    virtual std::string real_path(const std::string& path) = 0;
    // The folder the process works in: where a relative start folder is taken from.
    virtual std::string current_folder() = 0;

  protected:
    // Never destroyed through the seam: the host's own lives as long as the process.
    ~Drive() = default;
};
Drive& drive();
void set_drive(Drive* d);  // nullptr: none

}  // namespace pc::dos
