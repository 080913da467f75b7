// The host files behind the DOS kernel's handles: the seam where the kernel's file traffic
// meets the host. The host installs its own at start-up; until then nothing opens.
//
// Each open object knows its kind (regular file, directory, pipe or FIFO, terminal,
// character device, socket), and the host keeps the promises a DOS program relies on:
// - a read returns the full count unless the data has ended (a pipe or FIFO is read until
//   the count is reached or its writer has closed it; a terminal gives what was typed);
// - a pipe or FIFO is never opened as its own partner: its host side is opened on first use,
//   for the direction used, so opening one (a same-file probe, say) never blocks;
// - a stop (Ctrl-C, Ctrl-Break, SIGTERM, SIGHUP, SIGQUIT) ends a blocked read, write or open
//   within a fraction of a second; after a stop, a wait lasts at most a moment;
// - a write reports exactly what the host took, and why it took no more; a broken pipe is a
//   failed write.
// Errors are host errno values, which the kernel turns into DOS codes.
#pragma once
#include <cstdint>
#include <string>

#include "pc/types.h"

namespace pc::dos {

enum class Obj : u8 { Regular, Directory, Pipe, Terminal, CharDevice, Socket };

// One open host object.
struct HostFile {
    Obj kind = Obj::Regular;
    int fd = -1;            // the descriptor; for a pipe opened by name, its read side
    int wfd = -1;           // a pipe opened by name: its write side (both opened on first use)
    bool owned = false;     // closed by close() (not a descriptor the process was started with)
    bool waits = false;     // may block: waited for so that a stop can end it
    bool append = false;    // every write goes to the end (a descriptor opened so)
    bool reserved = false;  // room was promised: what is left past the end goes at the close
    std::string path;       // a pipe opened by name: where its sides are opened
    std::uint64_t dev = 0, ino = 0;
};

// One device and inode.
inline bool same_object(const HostFile& a, const HostFile& b) {
    return (a.dev != 0 || a.ino != 0) && a.dev == b.dev && a.ino == b.ino;
}

struct OpenHow {
    bool read = false, write = false;
    bool create = false, truncate = false, exclusive = false;
    u32 mode = 0666;  // permissions of a new file
};

struct HostIo {
    u32 done = 0;
    int err = 0;           // errno of what stopped the transfer early, 0 when it did not
    bool stopped = false;  // a stop ended a wait
};

class HostFs {
  public:
    // Opens a host object: 0 or the errno.
    virtual int open(HostFile& f, const std::string& path, const OpenHow& how) = 0;
    // A descriptor the process was started with (0, 1, 2): never closed by close(). False
    // when it is not open.
    virtual bool adopt(HostFile& f, int fd) = 0;
    // Reads up to n bytes: all n unless the data ended (done < n, err 0), a stop came or
    // the host failed.
    virtual HostIo read(HostFile& f, u8* p, u32 n) = 0;
    // Writes n bytes: all of them unless the host refused (err ENOSPC for a full disk, EPIPE
    // for a pipe without reader, ...) or a stop ended a wait.
    virtual HostIo write(HostFile& f, const u8* p, u32 n) = 0;
    // 0 or the errno.
    virtual int close(HostFile& f) = 0;
    // The new position (whence as for fseek), or -1 and errno.
    virtual std::int64_t seek(HostFile& f, std::int64_t offset, int whence) = 0;
    // Cuts a regular file at its position: 0 or the errno.
    virtual int truncate_here(HostFile& f) = 0;
    // Promises room on the disk for n bytes from the file's position on (where its next
    // write goes), so that writes within them cannot meet a full disk: 0, or the errno when
    // there is no such room (ENOSPC, EDQUOT) or the host cannot promise any (EOPNOTSUPP: a
    // file system without the means, a pipe, a device). What was promised and not written
    // is given back at the close.
    virtual int reserve(HostFile& f, u32 n) = 0;
    // The hidden and system bits a host file keeps beside it: 0 or the errno (ENOTSUP where
    // the file system keeps none; ENODATA for a file without them).
    virtual int set_dos_attr(const std::string& path, u8 bits) = 0;
    virtual int get_dos_attr(const std::string& path, u8& bits) = 0;

  protected:
    // Never destroyed through the seam: the host's own lives as long as the process.
    ~HostFs() = default;
};
HostFs& hostfs();
void set_hostfs(HostFs* fs);  // nullptr: none

}  // namespace pc::dos
