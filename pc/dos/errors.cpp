// DOS errors: the host errno table, the last error for 59h, and device errors (int 24h).
#include <cerrno>

#include "pc/dos/internal.h"

namespace pc::dos {

namespace k {

namespace {

Err g_last = Err::None;
u8 g_fault_code = 0;

// Host errors as DOS reports them. Anything missing is a general failure.
struct ErrnoMap {
    int host;
    Err dos;
};
constexpr ErrnoMap ERRNO_TABLE[] = {
    {ENOENT, Err::FileNotFound},  {ENOTDIR, Err::PathNotFound}, {ENAMETOOLONG, Err::PathNotFound},
    {ELOOP, Err::PathNotFound},   {EMFILE, Err::TooManyFiles},  {ENFILE, Err::TooManyFiles},
    {EACCES, Err::AccessDenied},  {EPERM, Err::AccessDenied},   {EROFS, Err::AccessDenied},
    {EISDIR, Err::AccessDenied},  {EEXIST, Err::AccessDenied},  {ENOTEMPTY, Err::AccessDenied},
    {ETXTBSY, Err::AccessDenied}, {EBUSY, Err::AccessDenied},   {EINVAL, Err::AccessDenied},
    {EBADF, Err::BadHandle},      {ENOMEM, Err::NoMemory},      {EXDEV, Err::NotSameDevice},
    {ESPIPE, Err::SeekError},     {ENOSPC, Err::WriteFault},    {EDQUOT, Err::WriteFault},
    {EFBIG, Err::WriteFault},     {EPIPE, Err::WriteFault},     {ENXIO, Err::DriveNotReady},
    {ENODEV, Err::UnknownUnit},   {EIO, Err::GeneralFailure},
};

// What 59h adds to a code: class (BH), suggested action (BL), locus (CH).
struct ErrInfo {
    u8 cls, action, locus;
};
enum : u8 {
    C_RESOURCE = 1,
    C_AUTH = 3,
    C_HARDWARE = 5,
    C_APP = 7,
    C_NOT_FOUND = 8,
    C_FORMAT = 9,
    C_LOCKED = 10,
    C_MEDIA = 11,
    C_EXISTS = 12,
    C_UNKNOWN = 13,
};
enum : u8 { A_DELAY_RETRY = 2, A_REENTER = 3, A_ABORT = 4, A_ABORT_NOW = 5, A_USER = 7 };
enum : u8 { L_UNKNOWN = 1, L_BLOCK = 2, L_MEMORY = 5 };

ErrInfo info(Err e) {
    switch (e) {
        case Err::FileNotFound:
        case Err::PathNotFound:
        case Err::BadDrive:
        case Err::NoMoreFiles:
            return {C_NOT_FOUND, A_REENTER, L_BLOCK};
        case Err::TooManyFiles:
            return {C_RESOURCE, A_ABORT, L_UNKNOWN};
        case Err::AccessDenied:
        case Err::CurrentDir:
            return {C_AUTH, A_REENTER, L_BLOCK};
        case Err::McbDestroyed:
            return {C_APP, A_ABORT_NOW, L_MEMORY};
        case Err::NoMemory:
            return {C_RESOURCE, A_ABORT, L_MEMORY};
        case Err::BadBlock:
        case Err::BadEnvironment:
            return {C_APP, A_ABORT, L_MEMORY};
        case Err::BadFormat:
        case Err::BadData:
            return {C_FORMAT, A_ABORT, L_UNKNOWN};
        case Err::NotSameDevice:
            return {C_UNKNOWN, A_REENTER, L_BLOCK};
        case Err::WriteProtect:
        case Err::UnknownMedia:
        case Err::BadDiskChange:
            return {C_MEDIA, A_USER, L_BLOCK};
        case Err::SharingViolation:
        case Err::LockViolation:
            return {C_LOCKED, A_DELAY_RETRY, L_BLOCK};
        case Err::FileExists:
            return {C_EXISTS, A_REENTER, L_BLOCK};
        default:
            break;
    }
    u16 c = u16(e);
    if (c >= 20 && c <= 31) return {C_HARDWARE, A_USER, L_BLOCK};
    return {C_APP, A_ABORT, L_UNKNOWN};  // bad function, handle, access code, ...
}

}  // namespace

bool g_fault_pending = false;

Res fail(Err e) {
    g_last = e;
    return Res{true, u16(e)};
}

Err from_errno(int e) {
    for (const ErrnoMap& m : ERRNO_TABLE)
        if (m.host == e) return m.dos;
    return Err::GeneralFailure;
}

Err device_error(bool write, u8 drive, u8 code, bool device) {
    // As DOS does, the error is recorded before the handler runs, so that 59h tells the
    // handler what went wrong.
    Err e = Err(u16(Err::WriteProtect) + code);
    g_last = e;
    if (critical_error(write, drive, code, device) == CritAnswer::Retry) return Err::None;
    return e;
}

Err take_fault(bool write, u8 drive) {
    if (!g_fault_pending) return Err::None;
    g_fault_pending = false;
    return device_error(write, drive, g_fault_code);
}

void errors_reset() {
    g_last = Err::None;
    g_fault_pending = false;
    g_fault_code = 0;
}

}  // namespace k

void inject_device_error(u8 code) {
    k::g_fault_code = code > 15 ? 12 : code;  // 12: general failure
    k::g_fault_pending = true;
    g_lane = WriteLane{};  // the next write meets the error
}

Res ext_error() {
    Err e = k::g_last;
    Res r{false, u16(e)};
    if (e == Err::None) return r;
    k::ErrInfo i = k::info(e);
    r.bx = u16((i.cls << 8) | i.action);
    r.cx = u16(i.locus << 8);
    return r;
}

}  // namespace pc::dos
