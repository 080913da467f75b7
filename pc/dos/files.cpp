// Handles and open files (3Ch, 3Dh, 3Eh, 3Fh, 40h, 42h, 45h, 5Ah, 0Dh), with write-behind.
//
// A process has 20 handles; each names an open file, which duplicates share (one position,
// one buffer). Writes to disk files and streams collect in the open file's buffer and reach
// the host when it fills, when any handle of the file is closed, before a read or seek of
// it, on 0Dh, on flush_all() and at the process end. A disk file's buffer takes only bytes
// the host has promised room for (reserved ahead of the file's position, a stretch at a
// time); where the host cannot promise (a full disk, a file system without the means), the
// write goes straight to the host, so that the count a write returns is what the disk has
// taken. What the host does not take stays held and is tried again; a write that finds no
// room reports what it could not hand over, and the file's close fails. Console handles (a terminal
// the display shows, CON) write through the BIOS at once; NUL and the predefined AUX and PRN are
// null devices, the other device names hardware that is never ready. The host side goes through
// pc/dos/hostfs.h.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "pc/dos/con.h"
#include "pc/dos/hostfs.h"
#include "pc/dos/internal.h"

namespace pc::dos {

WriteBuffer g_full_buffer{WriteBuffer::SIZE, WriteBuffer::SIZE, {}};
WriteLane g_lane;

namespace k {

namespace {

constexpr u32 BUF_SIZE = WriteBuffer::SIZE;
constexpr u32 STRAIGHT = WriteBuffer::STRAIGHT;
// Room asked of the host for a disk file's buffer: STRAIGHT at first, twice as much each
// time after, up to RESERVE_AHEAD (a small file is never given much more than it uses);
// where that much is not free, STRAIGHT.
constexpr u32 RESERVE_AHEAD = 8 * BUF_SIZE;
constexpr u8 FREE = 0xFF;  // a handle slot without a file
constexpr u8 CRIT_WRITE_FAULT = 10;
constexpr u8 CRIT_READ_FAULT = 11;

enum class Kind : u8 {
    Unprobed,  // a predefined handle: looked at on first use
    Disk,      // a regular file: seekable, a 0-byte write cuts it
    Stream,    // a pipe, FIFO, socket or character device
    Console,   // a terminal that the display shows, or the CON device
    Null,      // NUL, AUX, PRN (the predefined ones), a standard handle the host left closed
    Absent,    // a device name whose hardware is not there: never ready
};

struct OpenFile {
    u8 refs = 0;
    Kind kind = Kind::Null;
    bool can_read = false, can_write = false;
    bool predefined = false;  // handles 0..4 as the process started with them
    u8 drive = DRIVE_C;
    Err lost = Err::None;    // bytes handed over were not written: kept for the close
    u32 room = 0;            // a disk file: bytes from the host position the host has promised
    u32 asked = 0;           // the room asked for last, 0 for none since the position moved
    bool through = false;    // a disk file whose host cannot promise room: written straight
    std::int64_t mark = -1;  // file offset of the host's read mark, -1 for none
    HostFile hf;
    WriteBuffer wb;  // bytes waiting to be written at the host position, in order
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

Kind kind_of(const HostFile& hf) {
    switch (hf.kind) {
        case Obj::Regular:
            return Kind::Disk;
        case Obj::Terminal:
            return con::attached(hf.fd) ? Kind::Console : Kind::Stream;
        default:
            return Kind::Stream;
    }
}

// What the buffer may hold after the room promised changed: a disk file's no more than the
// room (and never less than it holds, so that a write that does not fit asks for room
// first), any other's all of it.
void fit_cap(OpenFile& f) {
    f.wb.cap = f.kind == Kind::Disk ? std::max(f.wb.len, std::min(BUF_SIZE, f.room)) : BUF_SIZE;
}

void probe(OpenFile& f, u16 h) {
    // A descriptor the host gave the process closed reads and writes nothing.
    f.kind = hostfs().adopt(f.hf, h) ? kind_of(f.hf) : Kind::Null;
    fit_cap(f);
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

bool disk_full(int e) {
    return e == ENOSPC || e == EDQUOT || e == EFBIG;
}

// The host position moved other than by a write: the room promised there is no use.
void forget_room(OpenFile& f) {
    f.room = 0;
    f.asked = 0;
    fit_cap(f);
}

// Asks the host for room for the buffer of a disk file at its position: the bytes promised,
// 0 when none are (the file is then written straight).
u32 promise(OpenFile& f) {
    if (f.through) return 0;
    const u32 ahead = f.asked ? std::min(2 * f.asked, RESERVE_AHEAD) : STRAIGHT;
    for (u32 want : {ahead, STRAIGHT}) {
        int e = hostfs().reserve(f.hf, want);
        if (e == 0) {
            f.asked = want;
            return want;
        }
        if (!disk_full(e)) {
            f.through = true;  // the host cannot promise at all: it is not asked again
            return 0;
        }
    }
    return 0;
}

// Writes to the host; a device error goes through int 24h and is tried again on Retry.
Io host_write(OpenFile& f, const u8* p, u32 n) {
    Io r;
    while (r.done < n) {
        HostIo io = hostfs().write(f.hf, p + r.done, n - r.done);
        r.done += io.done;
        f.room = f.room > io.done ? f.room - io.done : 0;
        if (io.err == 0) break;
        if (io.stopped) {
            r.err = Err::WriteFault;
        } else if (disk_full(io.err)) {
            r.full = true;
        } else if (io.err == EIO) {
            if (Err e = device_error(true, f.drive, CRIT_WRITE_FAULT); e != Err::None)
                r.err = e;
            else
                continue;
        } else {
            r.err = io.err == EPIPE ? Err::WriteFault : from_errno(io.err);
        }
        break;
    }
    return r;
}

// Sends the held bytes to the host. What the host does not take stays held, in order, for
// the next flush.
Io flush(OpenFile& f) {
    if (f.wb.len == 0) return {};
    Io io = host_write(f, f.wb.bytes, f.wb.len);
    u32 left = f.wb.len - io.done;
    if (left && io.done) std::memmove(f.wb.bytes, f.wb.bytes + io.done, left);
    f.wb.len = left;
    fit_cap(f);
    // Held bytes the host did not take: whatever it promised does not hold.
    if (left && f.kind == Kind::Disk) forget_room(f);
    return io;
}

// What a flush that left bytes held means to an operation other than a write.
Err held(const OpenFile& f, const Io& io) {
    if (f.wb.len == 0) return Err::None;
    return io.err != Err::None ? io.err : Err::WriteFault;
}

void flush_every_file() {
    for (OpenFile& f : g_files)
        if (f.refs && f.wb.len) (void)flush(f);
}

Result<u16> install(Kind kind, const HostFile& hf, bool can_read, bool can_write, u8 drive) {
    int h = free_handle();
    u8 slot = 0;
    while (g_files[slot].refs) slot++;  // there is always one when a handle is free
    OpenFile& f = g_files[slot];
    f.refs = 1;
    f.kind = kind;
    f.can_read = can_read;
    f.can_write = can_write;
    f.predefined = false;
    f.drive = drive;
    f.lost = Err::None;
    f.room = 0;
    f.asked = 0;
    f.through = false;
    f.mark = -1;
    f.hf = hf;
    f.wb.len = 0;
    fit_cap(f);
    g_handles[h] = slot;
    return u16(h);
}

Result<u16> open_device(Device d, bool can_read, bool can_write, u8 drive) {
    Kind k = d == Device::Nul ? Kind::Null : d == Device::Con ? Kind::Console : Kind::Absent;
    return install(k, HostFile{}, can_read, can_write, drive);
}

// Opens a host object that resolution found, the kernel's own checks passed.
Result<u16> open_host(const std::string& path, const OpenHow& how, u8 drive) {
    HostFile hf;
    if (int e = hostfs().open(hf, path, how); e != 0) return from_errno(e);
    if (hf.kind == Obj::Directory) {
        hostfs().close(hf);
        return Err::AccessDenied;
    }
    return install(kind_of(hf), hf, how.read, how.write, drive);
}

bool read_only(const Entry& st) {
    return !st.writable;
}

Result<u16> do_open(const char* path, u8 mode) {
    u8 access = mode & 7;
    if (access > 2) return Err::BadAccess;
    if (free_handle() < 0) return Err::TooManyFiles;
    Result<Resolved> r = resolve(path, access != 0);
    if (!r.ok()) return r.err;
    const Resolved& f = r.value;
    if (f.device != Device::None) return open_device(f.device, access != 1, access != 0, f.drive);
    if (!f.exists) return Err::FileNotFound;
    if (f.st.folder) return Err::AccessDenied;
    // Read-only is the kernel's own rule: root may not write such a file either.
    if (access != 0 && read_only(f.st)) return Err::AccessDenied;
    OpenHow how;
    how.read = access != 1;
    how.write = access != 0;
    Result<u16> h = open_host(f.host, how, f.drive);
    // The host may want to hear when the program comes to a place in a file it reads.
    if (h.ok() && how.read) {
        OpenFile& opened = *file_of(h.value);
        if (opened.kind == Kind::Disk) opened.mark = mark_of_opened(opened.hf);
    }
    return h;
}

Result<u16> do_create(const char* path, u16 attr) {
    if (attr & 0x18) return Err::AccessDenied;  // volume label, directory
    if (free_handle() < 0) return Err::TooManyFiles;
    Result<Resolved> r = resolve(path, true);
    if (!r.ok()) return r.err;
    const Resolved& f = r.value;
    if (f.device != Device::None) return open_device(f.device, true, true, f.drive);
    if (f.name.empty()) return Err::AccessDenied;
    OpenHow how;
    how.read = how.write = true;
    if (f.exists) {
        if (f.st.folder || read_only(f.st)) return Err::AccessDenied;
        how.truncate = true;
        Result<u16> h = open_host(f.host, how, f.drive);
        // The file takes the attributes it is created with.
        if (h.ok() && extra_attr(f.host, f.st) != (attr & ATTR_EXTRA))
            set_extra_attr(f.host, u8(attr));
        return h;
    }
    how.create = how.exclusive = true;
    how.mode = (attr & 1) ? 0444 : 0666;
    Result<u16> h = open_host(f.host, how, f.drive);
    if (h.ok() && (attr & ATTR_EXTRA)) set_extra_attr(f.host, u8(attr));
    return h;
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
    if (!r.value.exists || !r.value.st.folder) return Err::PathNotFound;
    static const char HEX[] = "0123456789ABCDEF";
    OpenHow how;
    how.read = how.write = how.create = how.exclusive = true;
    how.mode = (attr & 1) ? 0444 : 0666;
    // Names differ from process to process by the time and where the process's data lies.
    const std::uint64_t seed =
        std::uint64_t(std::chrono::system_clock::now().time_since_epoch().count()) ^
        std::uint64_t(reinterpret_cast<std::uintptr_t>(&g_temp_serial));
    for (int attempt = 0; attempt < 4096; attempt++) {
        u32 x = (g_temp_serial++ * 2654435761u) ^ u32(seed) ^ u32(seed >> 32);
        char name[9];
        for (int i = 0; i < 8; i++) name[i] = HEX[(x >> (28 - 4 * i)) & 15];
        name[8] = 0;
        std::string host = r.value.host + (r.value.host == "/" ? "" : "/") + name;
        HostFile hf;
        int e = hostfs().open(hf, host, how);
        if (e == EEXIST) continue;
        if (e != 0) return from_errno(e);
        char* out = path + len;
        if (add_sep) *out++ = '\\';
        std::memcpy(out, name, 9);
        if (attr & ATTR_EXTRA) set_extra_attr(host, u8(attr));
        return install(Kind::Disk, hf, true, true, r.value.drive);
    }
    return Err::AccessDenied;
}

Err do_close(u16 h) {
    OpenFile* f = file_of(h);
    if (!f) return Err::BadHandle;
    g_handles[h] = FREE;
    if (g_lane.handle == h) g_lane = WriteLane{};
    Io io = flush(*f);
    // Bytes written through this file and lost, now or earlier, fail its close.
    Err e = f->lost != Err::None ? f->lost : held(*f, io);
    if (--f->refs == 0) {
        u8 i = index_of(*f);
        if (g_last_stream == i) g_last_stream = FREE;
        f->wb.len = 0;  // what the host never took is gone with the file
        int ce = hostfs().close(f->hf);
        if (ce != 0 && e == Err::None) e = disk_full(ce) ? Err::WriteFault : from_errno(ce);
    }
    return e;
}

Result<u16> do_read(u16 h, u8* p, u16 n) {
    OpenFile* f = file_of(h);
    if (!f) return Err::BadHandle;
    if (f->kind == Kind::Unprobed) probe(*f, h);
    if (!f->can_read) return Err::AccessDenied;
    if (Err e = take_fault(false, f->drive); e != Err::None) return e;
    switch (f->kind) {
        case Kind::Null:
            return u16(0);
        case Kind::Absent:
            for (;;)
                if (Err e = device_error(false, f->drive, CRIT_NOT_READY, true); e != Err::None)
                    return e;
        case Kind::Console:
            flush_every_file();
            return con::read(p, n);
        case Kind::Stream:
            flush_every_file();  // a prompt shows before input waits
            break;
        default:
            if (Err e = held(*f, flush(*f)); e != Err::None) return e;
            forget_room(*f);
            break;
    }
    // A marked file: where this read starts, to place the mark in the buffer.
    const std::int64_t pos =
        f->mark >= 0 && f->kind == Kind::Disk ? hostfs().seek(f->hf, 0, SEEK_CUR) : -1;
    u32 done = 0;
    while (done < n) {
        HostIo io = hostfs().read(f->hf, p + done, n - done);
        done += io.done;
        if (io.err == 0 || io.stopped || done) break;
        if (io.err == EIO) {
            if (Err e = device_error(false, f->drive, CRIT_READ_FAULT); e != Err::None) return e;
            continue;
        }
        return from_errno(io.err);
    }
    if (pos >= 0 && done) note_marked_read(p, done, pos, f->mark);
    return u16(done);
}

// A write straight to the host: the count is what it took; what it did not take fails the
// file's close.
Result<u16> write_straight(OpenFile& f, const u8* p, u16 n) {
    Io io = host_write(f, p, n);
    fit_cap(f);  // the room it used up
    if (io.done < n) f.lost = io.err != Err::None ? io.err : Err::WriteFault;
    if (io.err != Err::None && io.done == 0) return io.err;
    return u16(io.done);
}

// A write to a disk file: into the buffer while the host has promised room for it, else
// straight to the host. The count returned is what the disk has taken or been promised.
Result<u16> write_disk(OpenFile& f, u16 h, const u8* p, u16 n) {
    if (n > STRAIGHT || n > f.wb.cap - f.wb.len) {
        Io io = flush(f);
        if (f.wb.len) {
            // The host broke its promise, or refuses the file: nothing more is taken.
            f.lost = io.err != Err::None ? io.err : Err::WriteFault;
            if (io.err != Err::None) return io.err;
            return u16(0);
        }
        if (n <= STRAIGHT && f.room < BUF_SIZE) f.room = std::max(f.room, promise(f));
        fit_cap(f);
    }
    // Too big to hold, or no room promised: the host tells what it takes.
    if (n > STRAIGHT || n > f.wb.cap - f.wb.len) return write_straight(f, p, n);
    std::memcpy(f.wb.bytes + f.wb.len, p, n);
    f.wb.len += n;
    g_lane = WriteLane{h, &f.wb};
    return n;
}

// Everything but a copy into the lane's buffer. A write that reaches here makes its handle
// the lane. It returns what was taken: held or written; fewer bytes than given when the
// disk is full, an error when the host refuses them otherwise.
Result<u16> write_slow(u16 h, const u8* p, u16 n) {
    OpenFile* f = file_of(h);
    if (!f) return Err::BadHandle;
    if (f->kind == Kind::Unprobed) probe(*f, h);
    if (!f->can_write) return Err::AccessDenied;
    if (Err e = take_fault(true, f->drive); e != Err::None) return e;
    switch (f->kind) {
        case Kind::Null:
            return n;
        case Kind::Absent:
            if (n == 0) return u16(0);
            for (;;)
                if (Err e = device_error(true, f->drive, CRIT_NOT_READY, true); e != Err::None)
                    return e;
        case Kind::Console:
            con::write(p, n);
            return n;
        default:
            break;
    }
    u8 i = index_of(*f);
    bool ordered = f->kind == Kind::Stream || f->predefined;
    if (ordered && g_last_stream != i) {
        if (g_last_stream != FREE) (void)flush(g_files[g_last_stream]);
        g_last_stream = i;
    }
    if (n == 0) {
        // A 0-byte write cuts a file at its position; devices ignore it.
        if (f->kind != Kind::Disk) return u16(0);
        if (Err e = held(*f, flush(*f)); e != Err::None) return e;
        forget_room(*f);
        if (int e = hostfs().truncate_here(f->hf); e != 0) return from_errno(e);
        return u16(0);
    }
    if (f->kind == Kind::Disk) return write_disk(*f, h, p, n);
    g_lane = WriteLane{h, &f->wb};
    Io io;
    if (n > STRAIGHT || n > BUF_SIZE - f->wb.len) {
        io = flush(*f);
        if (io.err != Err::None && f->wb.len) {
            // The host refuses the file (a broken pipe, a device error): nothing more goes.
            f->lost = io.err;
            return io.err;
        }
        // Too big to hold: straight to the host.
        if (f->wb.len == 0 && n > STRAIGHT) return write_straight(*f, p, n);
    }
    u32 take = std::min<u32>(n, BUF_SIZE - f->wb.len);
    std::memcpy(f->wb.bytes + f->wb.len, p, take);
    f->wb.len += take;
    // The held bytes could not all go to a full disk: this write is short.
    if (take < n) f->lost = Err::WriteFault;
    return u16(take);
}

Result<u32> do_seek(u16 h, u8 origin, u16 hi, u16 lo) {
    OpenFile* f = file_of(h);
    if (!f) return Err::BadHandle;
    if (f->kind == Kind::Unprobed) probe(*f, h);
    if (origin > 2) return Err::BadFunction;
    if (Err e = take_fault(false, f->drive); e != Err::None) return e;
    if (f->kind != Kind::Disk) return u32(0);  // devices stay at 0
    if (Err e = held(*f, flush(*f)); e != Err::None) return e;
    forget_room(*f);
    u32 raw = (u32(hi) << 16) | lo;
    long long target = origin == 0 ? (long long)raw : (long long)i32(raw);
    if (origin != 0) {
        std::int64_t base = hostfs().seek(f->hf, 0, origin == 1 ? SEEK_CUR : SEEK_END);
        if (base < 0) return from_errno(errno);
        target += base;
    }
    if (target < 0) return Err::SeekError;
    if (hostfs().seek(f->hf, target, SEEK_SET) < 0) return from_errno(errno);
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
        f.predefined = true;
        f.drive = DRIVE_C;
        f.lost = Err::None;
        f.room = 0;
        f.asked = 0;
        f.through = false;
        f.mark = -1;
        f.hf = HostFile{};
        f.wb.len = 0;
        fit_cap(f);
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
    return f ? f->hf.fd : -1;
}

bool same_file(u16 a, u16 b) {
    OpenFile *fa = file_of(a), *fb = file_of(b);
    if (!fa || !fb) return false;
    if (fa->kind == Kind::Unprobed) probe(*fa, a);
    if (fb->kind == Kind::Unprobed) probe(*fb, b);
    return same_object(fa->hf, fb->hf);
}

}  // namespace pc::dos
