#include "pc/host/hostfile.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "pc/events.h"
#include "pc/host/signals.h"

namespace pc::host {

using dos::HostFile;
using dos::HostIo;
using dos::Obj;
using dos::OpenHow;

namespace {

HostCalls g_real;
HostCalls* g_calls = &g_real;

constexpr int SLICE_MS = 50;                        // a wait looks for a stop this often
constexpr std::uint64_t AFTER_STOP_US = 250000;     // how long a wait lasts once a stop came
constexpr u32 PIPE_ATOM = 4096;                     // a pipe that polls writable takes this much
constexpr char DOS_ATTR_NAME[] = "user.DOSATTRIB";  // the DOS attribute bits, as 0x2

Obj kind_of(const struct stat& st, int fd) {
    if (S_ISREG(st.st_mode)) return Obj::Regular;
    if (S_ISDIR(st.st_mode)) return Obj::Directory;
    if (S_ISFIFO(st.st_mode)) return Obj::Pipe;
    if (S_ISSOCK(st.st_mode)) return Obj::Socket;
    if (fd >= 0 && isatty(fd)) return Obj::Terminal;
    return Obj::CharDevice;
}

// A wait that a stop can end. Once a stop has come, the waits that follow share one short
// moment (the process end may still write what it holds), so that it ends promptly.
unsigned g_grace_stops = 0;
std::uint64_t g_grace_end = 0;

class Wait {
  public:
    Wait() : stops_(stops_seen()) {
        // A fresh machine counts its stops from 0 again.
        if (stops_ < g_grace_stops) g_grace_stops = 0;
        if (stops_ != 0 && g_grace_stops != stops_) {
            g_grace_stops = stops_;
            g_grace_end = monotonic_us() + AFTER_STOP_US;
        }
    }
    // False when the wait is over: a stop came, or one had come and the moment has passed.
    bool go_on() const {
        if (stops_seen() != stops_) return false;
        return stops_ == 0 || monotonic_us() < g_grace_end;
    }

  private:
    unsigned stops_;
};

// Waits until fd is ready for events (or has hung up). False when a stop ended the wait.
bool ready(int fd, short events) {
    Wait w;
    for (;;) {
        pollfd p{fd, events, 0};
        int r = ::poll(&p, 1, SLICE_MS);
        if (r > 0 || (r < 0 && errno != EINTR)) return true;  // the call itself will tell
        if (!w.go_on()) return false;
    }
}

void pause_slice() {
    timespec ts{0, SLICE_MS * 1000000L / 2};
    nanosleep(&ts, nullptr);
}

int open_raw(const std::string& path, int flags, mode_t mode) {
    int fd;
    do fd = g_calls->open(path.c_str(), flags | O_CLOEXEC | O_NOCTTY, mode);
    while (fd < 0 && errno == EINTR);
    return fd;
}

// The side of a pipe opened by name that the transfer needs, opened now when it is not yet.
// Its read side never blocks to open; its write side waits for a reader.
int pipe_side(HostFile& f, bool write, bool& stopped) {
    int& fd = write ? f.wfd : f.fd;
    if (fd >= 0 || f.path.empty()) return fd;
    if (!write) {
        fd = open_raw(f.path, O_RDONLY | O_NONBLOCK, 0);
        return fd;
    }
    Wait w;
    for (;;) {
        fd = open_raw(f.path, O_WRONLY | O_NONBLOCK, 0);
        if (fd >= 0 || errno != ENXIO) return fd;  // ENXIO: no reader yet
        if (!w.go_on()) {
            stopped = true;
            errno = EINTR;
            return -1;
        }
        pause_slice();
    }
}

class LinuxFiles : public dos::HostFs {
  public:
    int open(HostFile& f, const std::string& path, const OpenHow& how) override;
    bool adopt(HostFile& f, int fd) override;
    HostIo read(HostFile& f, u8* p, u32 n) override;
    HostIo write(HostFile& f, const u8* p, u32 n) override;
    int close(HostFile& f) override;
    std::int64_t seek(HostFile& f, std::int64_t offset, int whence) override;
    int truncate_here(HostFile& f) override;
    int reserve(HostFile& f, u32 n) override;
    int set_dos_attr(const std::string& path, u8 bits) override;
    int get_dos_attr(const std::string& path, u8& bits) override;
};
LinuxFiles g_files;

}  // namespace

dos::HostFs& host_files() {
    return g_files;
}

int HostCalls::open(const char* path, int flags, mode_t mode) {
    return ::open(path, flags, mode);
}
ssize_t HostCalls::read(int fd, void* buf, size_t n) {
    return ::read(fd, buf, n);
}
ssize_t HostCalls::write(int fd, const void* buf, size_t n) {
    return ::write(fd, buf, n);
}
int HostCalls::close(int fd) {
    return ::close(fd);
}
off_t HostCalls::seek(int fd, off_t offset, int whence) {
    return ::lseek(fd, offset, whence);
}
int HostCalls::truncate(int fd, off_t length) {
    return ::ftruncate(fd, length);
}
int HostCalls::stat(int fd, struct stat* st) {
    return ::fstat(fd, st);
}
int HostCalls::reserve(int fd, off_t offset, off_t length) {
    return ::fallocate(fd, FALLOC_FL_KEEP_SIZE, offset, length);
}

HostCalls& host_calls() {
    return *g_calls;
}
void set_host_calls(HostCalls* calls) {
    g_calls = calls ? calls : &g_real;
}

int LinuxFiles::open(HostFile& f, const std::string& path, const OpenHow& how) {
    f = HostFile{};
    struct stat st;
    if (::stat(path.c_str(), &st) == 0 && S_ISFIFO(st.st_mode)) {
        // Opened on first use, for the direction used.
        f.kind = Obj::Pipe;
        f.owned = f.waits = true;
        f.path = path;
        f.dev = st.st_dev;
        f.ino = st.st_ino;
        return 0;
    }
    int flags = how.read && how.write ? O_RDWR : how.write ? O_WRONLY : O_RDONLY;
    if (how.create) flags |= O_CREAT;
    if (how.exclusive) flags |= O_EXCL;
    if (how.truncate) flags |= O_TRUNC;
    // A device may wait to open (a serial line for its carrier): never here.
    int fd = open_raw(path, flags | O_NONBLOCK, mode_t(how.mode));
    if (fd < 0) return errno;
    if (g_calls->stat(fd, &st) != 0) st = {};
    f.fd = f.wfd = fd;
    f.owned = true;
    f.kind = kind_of(st, fd);
    f.dev = st.st_dev;
    f.ino = st.st_ino;
    if (f.kind == Obj::Regular || f.kind == Obj::Directory) {
        int fl = fcntl(fd, F_GETFL);
        if (fl >= 0) fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
    } else {
        f.waits = true;  // our own description: it stays non-blocking
    }
    return 0;
}

bool LinuxFiles::adopt(HostFile& f, int fd) {
    f = HostFile{};
    struct stat st;
    if (fcntl(fd, F_GETFD) < 0 || g_calls->stat(fd, &st) != 0) return false;
    f.fd = f.wfd = fd;
    f.kind = kind_of(st, fd);
    f.waits = f.kind != Obj::Regular && f.kind != Obj::Directory;
    const int fl = fcntl(fd, F_GETFL);
    f.append = fl >= 0 && (fl & O_APPEND);
    f.dev = st.st_dev;
    f.ino = st.st_ino;
    return true;
}

HostIo LinuxFiles::read(HostFile& f, u8* p, u32 n) {
    HostIo io;
    int fd = f.kind == Obj::Pipe ? pipe_side(f, false, io.stopped) : f.fd;
    if (fd < 0) {
        io.err = errno;
        return io;
    }
    while (io.done < n) {
        if (f.waits && !ready(fd, POLLIN)) {
            io.stopped = true;
            break;
        }
        ssize_t got = g_calls->read(fd, p + io.done, n - io.done);
        if (got > 0) {
            io.done += u32(got);
            // A terminal gives a line at a time, as a DOS device does.
            if (f.kind == Obj::Terminal) break;
            continue;
        }
        if (got == 0) break;  // the end of the file, or the writer has closed the pipe
        if (errno == EINTR || errno == EAGAIN) continue;
        io.err = errno;
        break;
    }
    return io;
}

HostIo LinuxFiles::write(HostFile& f, const u8* p, u32 n) {
    HostIo io;
    int fd = f.kind == Obj::Pipe ? pipe_side(f, true, io.stopped) : f.wfd;
    if (fd < 0) {
        io.err = errno;
        return io;
    }
    while (io.done < n) {
        u32 want = n - io.done;
        // A descriptor we were given may block: a piece that fits once it polls writable.
        if (!f.owned && f.waits && want > PIPE_ATOM) want = PIPE_ATOM;
        if (f.waits && !f.owned && !ready(fd, POLLOUT)) {
            io.stopped = true;
            io.err = EINTR;
            break;
        }
        ssize_t w = g_calls->write(fd, p + io.done, want);
        if (w > 0) {
            io.done += u32(w);
            continue;
        }
        if (w == 0) {
            io.err = ENOSPC;
            break;
        }
        if (errno == EINTR) continue;
        if (errno == EAGAIN) {
            if (!ready(fd, POLLOUT)) {
                io.stopped = true;
                io.err = EINTR;
                break;
            }
            continue;
        }
        io.err = errno;
        break;
    }
    return io;
}

int LinuxFiles::close(HostFile& f) {
    int e = 0;
    if (f.reserved && !f.append) {
        // The room promised past the end goes back: a cut at the size frees it. Not on a
        // descriptor that appends, which others may be writing to as well: the cut could
        // take what they have just added.
        struct stat st;
        if (g_calls->stat(f.wfd, &st) == 0) (void)g_calls->truncate(f.wfd, st.st_size);
    }
    f.reserved = false;
    if (f.owned) {
        if (f.fd >= 0 && g_calls->close(f.fd) != 0 && errno != EINTR) e = errno;
        if (f.wfd >= 0 && f.wfd != f.fd && g_calls->close(f.wfd) != 0 && errno != EINTR && !e)
            e = errno;
    }
    f.fd = f.wfd = -1;
    return e;
}

std::int64_t LinuxFiles::seek(HostFile& f, std::int64_t offset, int whence) {
    return g_calls->seek(f.fd, off_t(offset), whence);
}

int LinuxFiles::truncate_here(HostFile& f) {
    off_t pos = g_calls->seek(f.fd, 0, SEEK_CUR);
    if (pos < 0 || g_calls->truncate(f.fd, pos) != 0) return errno;
    return 0;
}

int LinuxFiles::reserve(HostFile& f, u32 n) {
    if (f.kind != Obj::Regular || f.wfd < 0) return EOPNOTSUPP;
    off_t at;
    if (f.append) {
        struct stat st;
        at = g_calls->stat(f.wfd, &st) == 0 ? st.st_size : -1;
    } else {
        at = g_calls->seek(f.wfd, 0, SEEK_CUR);
    }
    if (at < 0) return errno;
    int r;
    do r = g_calls->reserve(f.wfd, at, off_t(n));
    while (r != 0 && errno == EINTR);
    if (r != 0) return errno == ENOSYS ? EOPNOTSUPP : errno;
    f.reserved = true;
    return 0;
}

int LinuxFiles::set_dos_attr(const std::string& path, u8 bits) {
    char text[8];
    int n = std::snprintf(text, sizeof text, "0x%x", unsigned(bits));
    return setxattr(path.c_str(), DOS_ATTR_NAME, text, size_t(n), 0) == 0 ? 0 : errno;
}

int LinuxFiles::get_dos_attr(const std::string& path, u8& bits) {
    char text[64];
    ssize_t n = getxattr(path.c_str(), DOS_ATTR_NAME, text, sizeof text - 1);
    if (n < 0) return errno;
    text[n] = 0;
    // Only the text form is read; a binary record counts as no bits.
    char* end = nullptr;
    unsigned long v =
        text[0] == '0' && (text[1] == 'x' || text[1] == 'X') ? std::strtoul(text + 2, &end, 16) : 0;
    bits = end && end != text + 2 ? u8(v) : 0;
    return 0;
}

void guard_standard_descriptors() {
    for (int fd = 0; fd < 3; fd++) {
        if (fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
        // The lowest free number is this one: the lower ones are open by now.
        int n = ::open("/dev/null", O_RDWR);
        if (n >= 0 && n != fd) {
            dup2(n, fd);
            ::close(n);
        }
    }
}

}  // namespace pc::host
