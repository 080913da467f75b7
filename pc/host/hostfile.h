// The host files behind the DOS kernel's handles: the one place the kernel's file traffic
// meets Linux.
//
// Each open object knows its kind (regular file, directory, pipe or FIFO, terminal,
// character device, socket) and keeps the promises a DOS program relies on:
// - a read returns the full count unless the data has ended (a pipe or FIFO is read until
//   the count is reached or its writer has closed it; a terminal gives what was typed);
// - a pipe or FIFO is never opened as its own partner: its host side is opened on first use,
//   for the direction used, so opening one (a same-file probe, say) never blocks;
// - a stop (Ctrl-C, Ctrl-Break, SIGTERM, SIGHUP, SIGQUIT) ends a blocked read, write or open
//   within a fraction of a second; after a stop, a wait lasts at most a moment;
// - a write reports exactly what the host took, and why it took no more; a broken pipe is a
//   failed write (SIGPIPE is ignored).
#pragma once
#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <string>

#include "pc/types.h"

namespace pc::host {

enum class Obj : u8 { Regular, Directory, Pipe, Terminal, CharDevice, Socket };

// The host's system calls as the seam makes them. Tests put a fake behind the seam (a full
// disk, a failing device) by deriving from this and installing it with set_host_calls().
class HostCalls {
  public:
    virtual ~HostCalls() = default;
    virtual int open(const char* path, int flags, mode_t mode);  // -1 and errno on failure
    virtual ssize_t read(int fd, void* buf, size_t n);
    virtual ssize_t write(int fd, const void* buf, size_t n);
    virtual int close(int fd);
    virtual off_t seek(int fd, off_t offset, int whence);
    virtual int truncate(int fd, off_t length);
    virtual int stat(int fd, struct stat* st);
};
HostCalls& host_calls();
void set_host_calls(HostCalls* calls);  // nullptr: the real ones

// One open host object.
struct HostFile {
    Obj kind = Obj::Regular;
    int fd = -1;         // the descriptor; for a pipe opened by name, its read side
    int wfd = -1;        // a pipe opened by name: its write side (both opened on first use)
    bool owned = false;  // closed by hf_close (not a descriptor the process was started with)
    bool waits = false;  // may block: waited for with poll so that a stop can end it
    std::string path;    // a pipe opened by name: where its sides are opened
    std::uint64_t dev = 0, ino = 0;
};

struct OpenHow {
    bool read = false, write = false;
    bool create = false, truncate = false, exclusive = false;
    mode_t mode = 0666;
};
// Opens a host object; 0 or the errno.
int hf_open(HostFile& f, const std::string& path, const OpenHow& how);
// A descriptor the process was started with (0, 1, 2): never closed here. False when it is
// not open.
bool hf_adopt(HostFile& f, int fd);

struct Io {
    u32 done = 0;
    int err = 0;           // errno of what stopped the transfer early, 0 when it did not
    bool stopped = false;  // a stop ended a wait
};
// Reads up to n bytes: all n unless the data ended (done < n, err 0), a stop came or the
// host failed.
Io hf_read(HostFile& f, u8* p, u32 n);
// Writes n bytes: all of them unless the host refused (err ENOSPC for a full disk, EPIPE for
// a pipe without reader, ...) or a stop ended a wait.
Io hf_write(HostFile& f, const u8* p, u32 n);
// 0 or the errno.
int hf_close(HostFile& f);
// The new position, or -1 and errno.
off_t hf_seek(HostFile& f, off_t offset, int whence);
// Cuts a regular file at its position: 0 or the errno.
int hf_truncate_here(HostFile& f);
// One device and inode.
bool hf_same(const HostFile& a, const HostFile& b);
// True for a terminal.
bool hf_is_terminal(const HostFile& f);

// The DOS attribute bits kept in the user.DOSATTRIB extended attribute (a hexadecimal text
// such as 0x2): 0 or the errno (ENOTSUP where the file system keeps none; ENODATA for a
// file without it).
int set_dos_attr(const std::string& path, u8 bits);
int get_dos_attr(const std::string& path, u8& bits);

// At start-up: descriptors 0 to 2 that are closed are opened on /dev/null, so that no file
// the program opens takes their numbers.
void guard_standard_descriptors();

}  // namespace pc::host
