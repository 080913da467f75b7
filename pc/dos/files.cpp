// Handles and open files (3Ch, 3Dh, 3Eh, 3Fh, 40h, 42h, 45h, 5Ah, 0Dh), with write-behind.
//
// A process has 20 handles; each names an open file, which duplicates share (one position,
// one buffer). Writes to disk files and streams collect in the open file's buffer and reach
// the host when it fills, when any handle of the file is closed, before a read or seek of
// it, on 0Dh, on flush_all() and at the process end. Console handles (a terminal the
// display shows) write through the BIOS at once; AUX and PRN are null devices.
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "pc/con.h"
#include "pc/dos/internal.h"

namespace pc::dos {

WriteBuffer g_full_buffer{WriteBuffer::SIZE, {}};
WriteLane g_lane;

namespace k {

namespace {

constexpr u32 BUF_SIZE = WriteBuffer::SIZE;
constexpr u8 FREE = 0xFF;  // a handle slot without a file
constexpr u8 CRIT_WRITE_FAULT = 10;
constexpr u8 CRIT_READ_FAULT = 11;

enum class Kind : u8 {
    Unprobed,  // a predefined handle: looked at on first use
    Disk,      // a regular file: seekable, a 0-byte write cuts it
    Stream,    // a pipe, socket or character device
    Console,   // a terminal that the display shows
    Null,      // AUX, PRN
};

struct OpenFile {
    u8 refs = 0;
    Kind kind = Kind::Null;
    bool can_read = false, can_write = false;
    bool own_fd = false;  // the host descriptor is closed with the last handle
    u8 drive = DRIVE_C;
    int fd = -1;
    WriteBuffer wb;  // bytes waiting to be written at the host position
};

OpenFile g_files[MAX_HANDLES];
u8 g_handles[MAX_HANDLES];
// The stream written last: another stream's write sends its bytes first, so that what
// goes to standard output and standard error keeps its order.
u8 g_last_stream = FREE;
u32 g_temp_serial = 0;

OpenFile* file_of(u16 h) {
    if (h >= MAX_HANDLES || g_handles[h] == FREE) return nullptr;
    return &g_files[g_handles[h]];
}

u8 index_of(const OpenFile& f) {
    return u8(&f - g_files);
}

void probe(OpenFile& f) {
    struct stat st;
    if (fstat(f.fd, &st) != 0)
        f.kind = Kind::Null;  // the host gave the process no such descriptor
    else if (S_ISREG(st.st_mode))
        f.kind = Kind::Disk;
    else
        f.kind = con::attached(f.fd) ? Kind::Console : Kind::Stream;
}

int free_handle() {
    for (int h = 0; h < MAX_HANDLES; h++)
        if (g_handles[h] == FREE) return h;
    return -1;
}

struct Io {
    u32 done = 0;
    Err err = Err::None;
    bool full = false;  // the host took less than it was given: the disk is full
};

// What a flush that lost bytes means to an operation other than a write.
Err lost(const Io& io) {
    return io.err != Err::None ? io.err : io.full ? Err::WriteFault : Err::None;
}

Io host_write(OpenFile& f, const u8* p, u32 n) {
    Io r;
    while (r.done < n) {
        ssize_t w = ::write(f.fd, p + r.done, n - r.done);
        if (w > 0) {
            r.done += u32(w);
            continue;
        }
        if (w < 0 && errno == EINTR) continue;
        if (w < 0 && errno == EAGAIN) {
            pollfd pfd{f.fd, POLLOUT, 0};
            ::poll(&pfd, 1, -1);
            continue;
        }
        if (w == 0 || errno == ENOSPC || errno == EDQUOT || errno == EFBIG) {
            r.full = true;
            break;
        }
        if (errno == EIO) {
            if (Err e = device_error(true, f.drive, CRIT_WRITE_FAULT); e != Err::None) {
                r.err = e;
                break;
            }
            continue;
        }
        r.err = from_errno(errno);
        break;
    }
    return r;
}

// Sends the buffered bytes to the host. What the host does not take is dropped.
Io flush(OpenFile& f) {
    if (f.wb.len == 0) return {};
    u32 n = f.wb.len;
    f.wb.len = 0;
    return host_write(f, f.wb.bytes, n);
}

void flush_every_file() {
    for (OpenFile& f : g_files)
        if (f.refs && f.wb.len) (void)flush(f);
}

Result<u16> install(int fd, Kind kind, bool can_read, bool can_write, u8 drive) {
    int h = free_handle();
    u8 slot = 0;
    while (g_files[slot].refs) slot++;  // there is always one when a handle is free
    OpenFile& f = g_files[slot];
    f.refs = 1;
    f.kind = kind;
    f.can_read = can_read;
    f.can_write = can_write;
    f.own_fd = true;
    f.drive = drive;
    f.fd = fd;
    f.wb.len = 0;
    g_handles[h] = slot;
    return u16(h);
}

Kind kind_of_new(int fd, const struct stat& st) {
    if (S_ISREG(st.st_mode)) return Kind::Disk;
    return con::attached(fd) ? Kind::Console : Kind::Stream;
}

int open_host(const std::string& path, int flags, mode_t mode = 0) {
    int fd;
    do fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NOCTTY, mode);
    while (fd < 0 && errno == EINTR);
    return fd;
}

// Opens a host file that resolution found, the kernel's own checks passed.
Result<u16> open_found(const Resolved& r, int flags, bool can_read, bool can_write) {
    int fd = open_host(r.host, flags);
    if (fd < 0) return from_errno(errno);
    struct stat st;
    if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        ::close(fd);
        return Err::AccessDenied;
    }
    return install(fd, kind_of_new(fd, st), can_read, can_write, r.drive);
}

bool read_only(const struct stat& st) {
    return (st.st_mode & 0222) == 0;
}

Result<u16> do_open(const char* path, u8 mode) {
    u8 access = mode & 7;
    if (access > 2) return Err::BadAccess;
    if (free_handle() < 0) return Err::TooManyFiles;
    Result<Resolved> r = resolve(path, access != 0);
    if (!r.ok()) return r.err;
    const Resolved& f = r.value;
    if (!f.exists) return Err::FileNotFound;
    if (S_ISDIR(f.st.st_mode)) return Err::AccessDenied;
    // Read-only is the kernel's own rule: root may not write such a file either.
    if (access != 0 && read_only(f.st)) return Err::AccessDenied;
    constexpr int FLAGS[] = {O_RDONLY, O_WRONLY, O_RDWR};
    return open_found(f, FLAGS[access], access != 1, access != 0);
}

Result<u16> do_create(const char* path, u16 attr) {
    if (attr & 0x18) return Err::AccessDenied;  // volume label, directory
    if (free_handle() < 0) return Err::TooManyFiles;
    Result<Resolved> r = resolve(path, true);
    if (!r.ok()) return r.err;
    const Resolved& f = r.value;
    if (f.name.empty()) return Err::AccessDenied;
    if (f.exists) {
        if (S_ISDIR(f.st.st_mode) || read_only(f.st)) return Err::AccessDenied;
        return open_found(f, O_RDWR | O_TRUNC, true, true);
    }
    int fd = open_host(f.host, O_RDWR | O_CREAT | O_EXCL, (attr & 1) ? 0444 : 0666);
    if (fd < 0) return from_errno(errno);
    struct stat st {};
    fstat(fd, &st);
    return install(fd, kind_of_new(fd, st), true, true, f.drive);
}

Result<u16> do_create_temp(char* path, u16 attr) {
    if (!path) return Err::PathNotFound;
    if (attr & 0x18) return Err::AccessDenied;
    size_t len = strnlen(path, MAX_NAME + 1);
    if (len + 9 > MAX_NAME) return Err::PathNotFound;  // the separator and 8 name bytes
    if (free_handle() < 0) return Err::TooManyFiles;
    std::string dir(path, len);
    bool add_sep =
        len > 0 && dir.back() != '\\' && dir.back() != '/' && !(len == 2 && dir[1] == ':');
    std::string where = dir.empty() ? "." : add_sep ? dir + "\\" : dir;
    Result<Resolved> r = resolve(where.c_str(), true);
    if (!r.ok()) return r.err;
    if (!r.value.exists || !S_ISDIR(r.value.st.st_mode)) return Err::PathNotFound;
    static const char HEX[] = "0123456789ABCDEF";
    for (int attempt = 0; attempt < 4096; attempt++) {
        u32 x = (g_temp_serial++ * 2654435761u) ^ u32(std::time(nullptr)) ^ (u32(getpid()) << 12);
        char name[9];
        for (int i = 0; i < 8; i++) name[i] = HEX[(x >> (28 - 4 * i)) & 15];
        name[8] = 0;
        std::string host = r.value.host + (r.value.host == "/" ? "" : "/") + name;
        int fd = open_host(host, O_RDWR | O_CREAT | O_EXCL, (attr & 1) ? 0444 : 0666);
        if (fd < 0 && errno == EEXIST) continue;
        if (fd < 0) return from_errno(errno);
        char* out = path + len;
        if (add_sep) *out++ = '\\';
        std::memcpy(out, name, 9);
        return install(fd, Kind::Disk, true, true, r.value.drive);
    }
    return Err::AccessDenied;
}

Err do_close(u16 h) {
    OpenFile* f = file_of(h);
    if (!f) return Err::BadHandle;
    g_handles[h] = FREE;
    if (g_lane.handle == h) g_lane = WriteLane{};
    Err e = lost(flush(*f));
    if (--f->refs == 0) {
        u8 i = index_of(*f);
        if (g_last_stream == i) g_last_stream = FREE;
        if (f->own_fd && ::close(f->fd) != 0 && e == Err::None && errno != EINTR)
            e = from_errno(errno);
        f->fd = -1;
    }
    return e;
}

Result<u16> do_read(u16 h, u8* p, u16 n) {
    OpenFile* f = file_of(h);
    if (!f) return Err::BadHandle;
    if (f->kind == Kind::Unprobed) probe(*f);
    if (!f->can_read) return Err::AccessDenied;
    if (Err e = take_fault(false, f->drive); e != Err::None) return e;
    switch (f->kind) {
        case Kind::Null:
            return u16(0);
        case Kind::Console:
            flush_every_file();
            return con::read(p, n);
        case Kind::Stream:
            flush_every_file();
            break;  // a prompt shows before input waits
        default:
            if (Err e = lost(flush(*f)); e != Err::None) return e;
            break;
    }
    u32 done = 0;
    while (done < n) {
        ssize_t got = ::read(f->fd, p + done, n - done);
        if (got > 0) {
            done += u32(got);
            if (f->kind == Kind::Stream) break;  // what the pipe holds now
            continue;
        }
        if (got == 0) break;
        if (errno == EINTR) continue;
        if (done) break;
        if (errno == EIO) {
            if (Err e = device_error(false, f->drive, CRIT_READ_FAULT); e != Err::None) return e;
            continue;
        }
        return from_errno(errno);
    }
    return u16(done);
}

// Everything but a copy into the lane's buffer. A write that reaches here makes its handle
// the lane.
Result<u16> write_slow(u16 h, const u8* p, u16 n) {
    OpenFile* f = file_of(h);
    if (!f) return Err::BadHandle;
    if (f->kind == Kind::Unprobed) probe(*f);
    if (!f->can_write) return Err::AccessDenied;
    if (Err e = take_fault(true, f->drive); e != Err::None) return e;
    switch (f->kind) {
        case Kind::Null:
            return n;
        case Kind::Console:
            con::write(p, n);
            return n;
        default:
            break;
    }
    u8 i = index_of(*f);
    bool ordered = f->kind == Kind::Stream || !f->own_fd;  // the predefined handles too
    if (ordered && g_last_stream != i) {
        if (g_last_stream != FREE) (void)flush(g_files[g_last_stream]);
        g_last_stream = i;
    }
    if (n == 0) {
        // A 0-byte write cuts a file at its position; devices ignore it.
        if (f->kind != Kind::Disk) return u16(0);
        if (Err e = lost(flush(*f)); e != Err::None) return e;
        off_t pos = lseek(f->fd, 0, SEEK_CUR);
        if (pos < 0 || ftruncate(f->fd, pos) != 0) return from_errno(errno);
        return u16(0);
    }
    g_lane = WriteLane{h, &f->wb};
    if (n > BUF_SIZE - f->wb.len) {
        Io io = flush(*f);
        if (io.err != Err::None) return io.err;
        if (io.full) return u16(0);  // nothing of this write fits on the disk
        if (n >= BUF_SIZE) {
            io = host_write(*f, p, n);
            if (io.err != Err::None && io.done == 0) return io.err;
            return u16(io.done);
        }
    }
    std::memcpy(f->wb.bytes + f->wb.len, p, n);
    f->wb.len += n;
    return n;
}

Result<u32> do_seek(u16 h, u8 origin, u16 hi, u16 lo) {
    OpenFile* f = file_of(h);
    if (!f) return Err::BadHandle;
    if (f->kind == Kind::Unprobed) probe(*f);
    if (origin > 2) return Err::BadFunction;
    if (Err e = take_fault(false, f->drive); e != Err::None) return e;
    if (f->kind != Kind::Disk) return u32(0);  // devices stay at 0
    if (Err e = lost(flush(*f)); e != Err::None) return e;
    u32 raw = (u32(hi) << 16) | lo;
    long long target = origin == 0 ? (long long)raw : (long long)i32(raw);
    if (origin != 0) {
        off_t base = lseek(f->fd, 0, origin == 1 ? SEEK_CUR : SEEK_END);
        if (base < 0) return from_errno(errno);
        target += base;
    }
    if (target < 0) return Err::SeekError;
    if (lseek(f->fd, off_t(target), SEEK_SET) < 0) return from_errno(errno);
    return u32(target);
}

}  // namespace

void files_shutdown() {
    // Before the first reset the table is all zeros: only handles of open files count.
    for (int h = 0; h < MAX_HANDLES; h++)
        if (g_handles[h] != FREE && g_files[g_handles[h]].refs) (void)do_close(u16(h));
    for (OpenFile& f : g_files) f.refs = 0;
    g_lane = WriteLane{};
    g_last_stream = FREE;
}

void files_reset() {
    files_shutdown();
    std::memset(g_handles, FREE, sizeof g_handles);
    // 0, 1, 2: the host's standard input, output and error; 3, 4: AUX and PRN.
    for (u8 i = 0; i < 5; i++) {
        OpenFile& f = g_files[i];
        f.refs = 1;
        f.kind = i < 3 ? Kind::Unprobed : Kind::Null;
        f.can_read = f.can_write = true;
        f.own_fd = false;
        f.drive = DRIVE_C;
        f.fd = i < 3 ? i : -1;
        f.wb.len = 0;
        g_handles[i] = i;
    }
    g_temp_serial = 0;
}

}  // namespace k

using namespace k;

Res create(const char* path, u16 attr) {
    return reply(do_create(path, attr));
}
Res open(const char* path, u8 mode) {
    return reply(do_open(path, mode));
}
Res create_temp(char* path, u16 attr) {
    return reply(do_create_temp(path, attr));
}
Res close(u16 handle) {
    return reply(do_close(handle));
}

Res read(u16 handle, void* buf, u16 count) {
    return reply(do_read(handle, static_cast<u8*>(buf), count));
}

Res write_any(u16 handle, const void* buf, u16 count) {
    return reply(write_slow(handle, static_cast<const u8*>(buf), count));
}

Res seek(u16 handle, u8 origin, u16 hi, u16 lo) {
    Result<u32> r = do_seek(handle, origin, hi, lo);
    if (!r.ok()) return fail(r.err);
    Res out{false, u16(r.value)};
    out.dx = u16(r.value >> 16);
    return out;
}

Res dup(u16 handle) {
    OpenFile* f = file_of(handle);
    if (!f) return fail(Err::BadHandle);
    int h = free_handle();
    if (h < 0) return fail(Err::TooManyFiles);
    g_handles[h] = g_handles[handle];
    f->refs++;
    return Res{false, u16(h)};
}

Res flush_buffers() {
    flush_every_file();
    return Res{};
}

void flush_all() {
    flush_every_file();
}

int host_fd(u16 handle) {
    OpenFile* f = file_of(handle);
    return f ? f->fd : -1;
}

}  // namespace pc::dos
