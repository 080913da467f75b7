// The DOS kernel of the virtual PC: the int 21h services the library uses.
//
// Each service is one function that returns what the caller reads at register level: the
// carry flag and AX (and BX, CX, DX where the service returns them). On failure (cf set) AX
// holds the DOS extended error code, which function 59h reports until the next failure.
// Names and buffers are host pointers: the caller's data segment is ordinary memory.
//
// Drives: A: is a floppy drive without a disk, C: the directory the program started in,
// Z: the host root. Names may use '\' or '/', may be relative (with ..) or absolute host
// paths, and are matched case-insensitively (an exact match wins). A name that leads above
// C:'s root reaches the host directory there; a current directory above it is Z:'s. Host
// names that do not fit 8.3 are found and opened under an alias such as LONGNA~1.TXT.
//
// Writes are buffered per open file and reach the host on close (of any duplicate), on a
// read or seek of the file, on 0Dh, on flush_all() and at the process end; a disk file's
// buffer takes only what the host has promised room for, and a write without such room goes
// straight to the host. What the host does not take stays held, and a write reports only
// what was taken. NUL, CON, AUX, PRN,
// COM1..COM4 and LPT1..LPT3 name devices in every folder, with any extension.
#pragma once
#include <string>

#include "pc/types.h"

namespace pc {
struct Regs;
}  // namespace pc

namespace pc::dos {

// DOS extended error codes.
enum class Err : u16 {
    None = 0,
    BadFunction = 1,
    FileNotFound = 2,
    PathNotFound = 3,
    TooManyFiles = 4,
    AccessDenied = 5,
    BadHandle = 6,
    McbDestroyed = 7,
    NoMemory = 8,
    BadBlock = 9,
    BadEnvironment = 10,
    BadFormat = 11,
    BadAccess = 12,
    BadData = 13,
    BadDrive = 15,
    CurrentDir = 16,
    NotSameDevice = 17,
    NoMoreFiles = 18,
    WriteProtect = 19,  // 19 + critical-error code 0..12
    UnknownUnit = 20,
    DriveNotReady = 21,
    UnknownCommand = 22,
    CrcError = 23,
    BadLength = 24,
    SeekError = 25,
    UnknownMedia = 26,
    SectorNotFound = 27,
    OutOfPaper = 28,
    WriteFault = 29,
    ReadFault = 30,
    GeneralFailure = 31,
    SharingViolation = 32,
    LockViolation = 33,
    BadDiskChange = 34,
    FileExists = 80,
};

struct Res {
    bool cf = false;
    u16 ax = 0, bx = 0, cx = 0, dx = 0;
};

// Number of handles in a process's table; 0..4 are predefined (stdin, stdout, stderr,
// aux, prn).
constexpr int MAX_HANDLES = 20;

struct ConIn {
    bool avail = false;  // ZF clear: a character was taken
    u8 ch = 0;
};
ConIn direct_console_input();                       // 06h, DL = FFh
Res flush_buffers();                                // 0Dh
Res select_drive(u8 drive);                         // 0Eh: AL = number of drive letters
Res current_drive();                                // 19h: AL = drive, 0 = A
void set_dta(u8* dta);                              // 1Ah
u8* get_dta();                                      // 2Fh
Res desq_presence(u16 cx, u16 dx);                  // 2B01h: AL = FFh when nothing answers
Res version();                                      // 30h: AL major, AH minor
Res mkdir(const char* path);                        // 39h
Res chdir(const char* path);                        // 3Bh
Res create(const char* path, u16 attr);             // 3Ch: AX handle
Res open(const char* path, u8 mode);                // 3Dh: AX handle
Res close(u16 handle);                              // 3Eh
Res read(u16 handle, void* buf, u16 count);         // 3Fh: AX bytes read
Res write(u16 handle, const void* buf, u16 count);  // 40h: AX bytes written
Res unlink(const char* path);                       // 41h
Res seek(u16 handle, u8 origin, u16 hi, u16 lo);    // 42h: DX:AX new position
Res ioctl_is_remote(u8 drive);                      // 4409h, BL = drive (0 default, 1 = A)
Res dup(u16 handle);                                // 45h: AX new handle
Res getcwd(u8 drive, char* buf);                    // 47h: DL drive (0 default), 64 bytes
Res alloc(u16 paras);                               // 48h: AX segment; BX largest on failure
Res free(u16 seg);                                  // 49h
Res resize(u16 seg, u16 paras);                     // 4Ah: BX largest on failure
Res find_first(const char* pattern, u16 attr);      // 4Eh: fills the DTA
Res find_next();                                    // 4Fh
Res rename(const char* from, const char* to);       // 56h
Res get_strategy();                                 // 5800h: AX strategy
Res set_strategy(u16 strategy);                     // 5801h: 0 first, 1 best, 2 last fit
Res ext_error();                                    // 59h: AX code, BH class, BL action, CH locus
Res create_temp(char* path, u16 attr);              // 5Ah: name written after path; AX handle
void set_vector(u8 n, Far addr);                    // 25h
Far get_vector(u8 n);                               // 35h
[[noreturn]] void terminate(u8 code);               // 4Ch: through pc::shutdown

// Critical errors. The kernel raises int 24h for device errors with the registers DOS
// passes (AH: bit 0 write, bits 1-2 area, bit 7 clear for a disk and set for a character
// device; AL drive; DI low byte the error code 0..15) and acts on the answer in AL: 0 ignore,
// 1 retry, 2 abort, 3 fail. The extended error 19 + code is recorded before the handler
// runs, so that 59h tells the handler; a failed call reports it.
enum class CritAnswer : u8 { Ignore = 0, Retry = 1, Abort = 2, Fail = 3 };
CritAnswer critical_error(bool write, u8 drive, u8 code, bool device = false);
// DOS's own handler on 24h: names the error on standard error and asks Abort, Retry,
// Ignore, Fail on the keyboard. Ctrl-C, Ctrl-Break and the end of input answer Fail (Abort
// when Fail is not offered).
void int24(Regs& r);
// For tests: the next file operation meets a device error with this critical code
// (raised by the kernel through critical_error).
void inject_device_error(u8 code);

// Kernel lifecycle (called by pc::init and pc::shutdown).
void dos_init();
void dos_shutdown();  // flushes and closes every open file

// Writes every buffered file to the host (before the program waits for input, say).
void flush_all();

// The write path of a program that writes a byte at a time. The handle written last (a
// disk file or a stream) is the lane: while its buffer has room, a write to it is a copy
// into the buffer, inline at the caller. Every other write takes write_any().
struct WriteBuffer {
    // A quarter of a megabyte: a long output reaches a disk file in few host writes, which
    // cost the host far more than the copies into the buffer.
    static constexpr u32 SIZE = 262144;
    // A write bigger than this goes to the host at once rather than into the buffer.
    static constexpr u32 STRAIGHT = 32768;
    u32 len = 0;  // bytes waiting in bytes[]
    // Bytes it may hold now, len or more: SIZE, or for a disk file no more than the host
    // has promised room for.
    u32 cap = SIZE;
    u8 bytes[SIZE];
};
// Stands for no lane: always full, so that any handle number falls through to write_any().
extern WriteBuffer g_full_buffer;
struct WriteLane {
    u16 handle = 0xFFFF;
    WriteBuffer* buf = &g_full_buffer;
};
// Dropped whenever a device error is made to wait for the next file operation.
extern WriteLane g_lane;
Res write_any(u16 handle, const void* buf, u16 count);

// A copy of count bytes, count at least 2: the short ones, the usual case, inline as two
// overlapping moves of the largest size that fits, without a call.
inline void copy_bytes(u8* to, const u8* from, u16 count) {
    const auto two = [&]<u32 W>() {
        u8 head[W], tail[W];
        __builtin_memcpy(head, from, W);
        __builtin_memcpy(tail, from + count - W, W);
        __builtin_memcpy(to, head, W);
        __builtin_memcpy(to + count - W, tail, W);
    };
    if (count > 32)
        __builtin_memcpy(to, from, count);
    else if (count >= 16)
        two.template operator()<16>();
    else if (count >= 8)
        two.template operator()<8>();
    else if (count >= 4)
        two.template operator()<4>();
    else
        two.template operator()<2>();
}

inline Res write(u16 handle, const void* buf, u16 count) {
    if (handle == g_lane.handle) {
        WriteBuffer& b = *g_lane.buf;
        // 1 to STRAIGHT bytes, in one comparison; a bigger write goes to the host.
        if (u32(count) - 1 < WriteBuffer::STRAIGHT && count <= b.cap - b.len) {
            if (count == 1)
                b.bytes[b.len] = *static_cast<const u8*>(buf);
            else
                copy_bytes(b.bytes + b.len, static_cast<const u8*>(buf), count);
            b.len += count;
            Res r;
            r.ax = count;
            return r;
        }
    }
    return write_any(handle, buf, count);
}

// How many of the count bytes at buf, which a read filled, the program may take now: all
// of them, or those before the byte a read mark (pc/dos/marks.h) put among them after buf,
// or fewer when the host holds the program to a line's pace (it may wait first). Asked
// from the marked byte itself, it tells the host that the program has come there. Never 0
// when count is not 0.
u16 take(const void* buf, u16 count);

// The host file descriptor behind a DOS handle, or -1.
int host_fd(u16 handle);

// True when two open handles stand for the same host file (one device and inode), whatever
// the names they were opened by.
bool same_file(u16 a, u16 b);

// The DOS short form of a host path (relative to C:'s current directory, or absolute): the
// shortest name the kernel resolves to the same entry, each component that does not fit 8.3
// given as its alias (NAME~N.EXT), the rest as on the host; relative to C: where that is
// shorter, else a host path from '/'. The last component of a path that does not exist is
// kept as given.
struct ShortForm {
    // None: the entry exists. FileNotFound: only the last component does not exist.
    // PathNotFound: a directory on the way does not exist (no name is given).
    Err err = Err::None;
    std::string name;  // empty when no name of at most 127 characters resolves to the entry
};
ShortForm short_form(const std::string& host_path);

}  // namespace pc::dos
