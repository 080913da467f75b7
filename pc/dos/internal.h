// Inside the DOS kernel: the typed service core shared by its parts.
//
// Each service is written as a function that returns a Result (a value or a DOS error);
// the public functions of pc/dos.h only turn that into registers through reply(), which is
// the one place that records the error that 59h reports.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "pc/dos.h"
#include "pc/dos/drive.h"
#include "pc/dos/hostfs.h"

namespace pc::dos::k {

// ---- outcomes

template <class T>
struct [[nodiscard]] Result {
    Err err = Err::None;
    T value{};
    constexpr Result(T v) : value(v) {}
    constexpr Result(Err e) : err(e) {}
    constexpr bool ok() const { return err == Err::None; }
};

// A failure's registers (cf, AX = code); records the code for 59h.
Res fail(Err e);
inline Res reply(Err e) {
    return e == Err::None ? Res{} : fail(e);
}
inline Res reply(const Result<u16>& r) {
    return r.ok() ? Res{false, r.value} : fail(r.err);
}

// The DOS code for a host errno (the kernel's one table).
Err from_errno(int e);

// Device errors go through int 24h. Returns None when the answer is Retry (the caller runs
// the operation again), else the extended error 19 + code.
// A device (a character device rather than a disk) is named as such to the handler.
Err device_error(bool write, u8 drive, u8 code, bool device = false);
// A device error injected for the next file operation: raised and consumed here. None when
// nothing was pending or the answer was Retry.
extern bool g_fault_pending;
Err take_fault(bool write, u8 drive);
void errors_reset();

// ---- drives and names

constexpr u8 DRIVE_A = 0;
constexpr u8 DRIVE_C = 2;
constexpr u8 DRIVE_Z = 25;
constexpr u8 DRIVE_LETTERS = 26;
constexpr u8 CRIT_NOT_READY = 2;
// Longest name a caller may pass (DOS keeps names in 128-byte buffers).
constexpr size_t MAX_NAME = 127;
// Longest component a host folder holds.
constexpr size_t MAX_COMPONENT = 255;

bool drive_exists(u8 drive);
u8 current_drive_number();
// The host directory a host drive is rooted at (empty for the others).
std::string drive_root(u8 drive);

// The devices DOS names in every folder, with any extension.
enum class Device : u8 {
    None,
    Nul,     // takes everything, gives nothing
    Con,     // the screen and the keyboard
    Absent,  // AUX, PRN, COM1..COM4, LPT1..LPT3: hardware that is not there
};
// The device a last name component stands for: its base name (before any dot), in any case.
Device device_named(std::string_view comp);

// A DOS name resolved on the host.
struct Resolved {
    Device device = Device::None;  // a device name: nothing else is filled in
    u8 drive = DRIVE_C;            // the drive the name was given on (or the current one)
    std::string dir;               // host directory holding the entry
    std::string name;              // host name of the entry: the one found, or the name as given
    std::string host;  // dir + "/" + name (dir itself when the name ends in a directory)
    bool exists = false;
    Entry st;  // valid when exists (links followed)
};

// Resolves all but the last component. `last` receives the last component as given (empty
// for a name ending in a separator or naming a root). Device errors of A: are raised here.
Result<Resolved> resolve_parent(const char* name, bool write, std::string& last);
// Resolves a whole name; wild cards are refused.
Result<Resolved> resolve(const char* name, bool write);

// The host entry of a DOS component in a host directory: the exact name, else a
// case-insensitive match (the smallest in byte order), else the long name whose 8.3 alias
// the component is. Empty when there is none.
std::string lookup(const std::string& dir, std::string_view comp);

// The 8.3 form of a host name (upper case NAME.EXT) when it fits, else empty.
std::string fit83(std::string_view host_name);
// The DOS name of an entry of a directory: its 8.3 form or its alias there.
std::string dos_name_in(const std::string& dir, const std::string& host_name);
// Every entry of a host directory with its DOS name, in byte order of the host names.
struct DirEntry {
    std::string host;
    std::string dos;
};
bool list_dir(const std::string& dir, std::vector<DirEntry>& out);

bool has_wild(std::string_view s);
void drives_reset();

// ---- files

// Hidden (02h) and system (04h): the attribute bits a host file keeps beside its mode.
constexpr u8 ATTR_EXTRA = 0x06;
void set_extra_attr(const std::string& host, u8 bits);
u8 extra_attr(const std::string& host, const Entry& st);
void attrib_reset();

void files_reset();     // closes what is open, predefines handles 0..4
void files_shutdown();  // flushes and closes every file

// ---- read marks (pc/dos/marks.h)

// The mark of a regular file just opened for reading (-1: none).
std::int64_t mark_of_opened(const HostFile& hf);
// A read of a marked file: done bytes at buf, from file offset pos.
void note_marked_read(const u8* buf, u32 done, std::int64_t pos, std::int64_t mark);
void marks_reset();

// ---- search, arena, console

void find_reset();
void arena_reset();
void console_reset();

}  // namespace pc::dos::k
