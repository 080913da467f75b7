// DOS file and memory services. Each routine returns 0 when DOS refuses, with the reason
// in DOSERROR (see the table in dos.h for which ones clear the record first).
#include "lib/dos/dos.h"
#include "pc/dos.h"

u16 DEV_OUT = 1;
u16 DEV_IN = 0;

namespace {

inline const char* name_or_empty(const char* s) {
    return s ? s : "";
}

// Bytes to whole paragraphs, in 16 bits: 65521 and more wrap to 0.
inline u16 paragraphs(u16 bytes) {
    return u16(u16(bytes + 15) >> 4);
}

// The result of a move that DOS refused: no file position can have this value.
constexpr u32 SEEK_REFUSED = 0xFFFFFFFFu;

}  // namespace

u16 FILEOPEN(const char* name, u16 mode) {
    CLEARERRORLEVEL();
    pc::dos::Res r = pc::dos::open(name_or_empty(name), u8(mode));
    if (r.cf) {
        SETERRORLEVEL();
        return 0;
    }
    return r.ax;
}

u16 FILECREATE(const char* name, u16 attributes) {
    CLEARERRORLEVEL();
    pc::dos::Res r = pc::dos::create(name_or_empty(name), attributes);
    if (r.cf) {
        SETERRORLEVEL();
        return 0;
    }
    return r.ax;
}

char* FILECREATETEMP(char* path, u16 attributes) {
    // DOS writes the new file's name after the directory in path; the result is path,
    // naming the file exactly as created. The handle is closed: the caller has the name.
    CLEARERRORLEVEL();
    if (!path) return nullptr;
    pc::dos::Res r = pc::dos::create_temp(path, attributes);
    if (r.cf) {
        SETERRORLEVEL();
        return nullptr;
    }
    pc::dos::close(r.ax);
    return path;
}

u16 FILECLOSE(u16 handle) {
    CLEARERRORLEVEL();
    if (handle == 0) return 0;
    if (pc::dos::close(handle).cf) {
        SETERRORLEVEL();
        return 0;
    }
#if ULV_VRK
    pc::dos::flush_buffers();
#endif
    return 0;
}

u16 FILEREAD(void* buffer, u16 count, u16 handle) {
    CLEARERRORLEVEL();
    if (!buffer) return 0;
    pc::dos::Res r = pc::dos::read(handle, buffer, count);
    if (r.cf) {
        SETERRORLEVEL();
        return 0;
    }
    return r.ax;
}

u16 FILETAKE(const void* buffer, u16 count) {
    if (!buffer) return count;
    return pc::dos::take(buffer, count);
}

u32 DOSFILESEEK(u16 handle, u16 offset_hi, u16 offset_lo, u16 origin) {
    CLEARERRORLEVEL();
    pc::dos::Res r = pc::dos::seek(handle, u8(origin), offset_hi, offset_lo);
    if (r.cf) {
        SETERRORLEVEL();
        return SEEK_REFUSED;
    }
    return (u32(r.dx) << 16) | r.ax;
}

u32 FILESEEK(u16 handle, u16 offset_lo, u16 offset_hi, u16 origin) {
    return DOSFILESEEK(handle, offset_hi, offset_lo, origin);
}

u16 FILEFLUSH(u16 handle) {
    // Closing a duplicate writes the file's buffers; the handle itself stays open.
    pc::dos::Res r = pc::dos::dup(handle);
    if (r.cf) {
        SETERRORLEVEL();
        return 0;
    }
    return FILECLOSE(r.ax);
}

const char* FILEDEL(const char* name) {
    CLEARERRORLEVEL();
    if (pc::dos::unlink(name_or_empty(name)).cf) {
        SETERRORLEVEL();
        return nullptr;
    }
    return name;
}

u16 FILERENAME(const char* old_name, const char* new_name) {
    // 0 on success, else the DOS error code (never 0); DOSERROR is left alone.
    pc::dos::Res r = pc::dos::rename(name_or_empty(old_name), name_or_empty(new_name));
    if (!r.cf) return 0;
    return r.ax ? r.ax : u16(0xFFFF);
}

u8* FILEEXIST(const char* name) {
    return FILEFINDFIRST(name);
}

u16 FALLOC(u16 bytes) {
    pc::dos::Res r = pc::dos::alloc(paragraphs(bytes));
    if (r.cf) {
        SETERRORLEVEL();
        return 0;
    }
    return r.ax;
}

u16 RESIZE(u16 segment, u16 bytes) {
    if (pc::dos::resize(segment, paragraphs(bytes)).cf) {
        SETERRORLEVEL();
        return 0;
    }
    return segment;
}

u16 DEALLOC(u16 segment) {
    if (segment == 0) return 0;
    if (pc::dos::free(segment).cf) {
        SETERRORLEVEL();
        return 0;
    }
    return segment;
}
