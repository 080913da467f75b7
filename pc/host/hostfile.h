// The host files behind the DOS kernel's handles: the host side of the seam in
// pc/dos/hostfs.h, over Linux descriptors. Pipes and FIFOs are waited for with poll in
// short slices, so that a stop ends a wait; SIGPIPE is ignored (see signals.h), so a pipe
// without reader is a failed write.
#pragma once
#include <sys/stat.h>
#include <sys/types.h>

#include "pc/dos/hostfs.h"

namespace pc::host {

// The seam's Linux side, which the launcher installs.
dos::HostFs& host_files();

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
    // Allocates length bytes from offset on without changing the size (a file system
    // without the means fails with EOPNOTSUPP).
    virtual int reserve(int fd, off_t offset, off_t length);
};
HostCalls& host_calls();
void set_host_calls(HostCalls* calls);  // nullptr: the real ones

// The DOS attribute bits are kept in the user.DOSATTRIB extended attribute, as a
// hexadecimal text such as 0x2.

// At start-up: descriptors 0 to 2 that are closed are opened on /dev/null, so that no file
// the program opens takes their numbers.
void guard_standard_descriptors();

}  // namespace pc::host
