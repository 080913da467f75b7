// The PSP and the environment a program starts with, in blocks of the DOS arena (or at
// fixed places below the arena's programs when it cannot give them).
#include "pc/dos/psp.h"

#include <cstring>

#include "pc/cpu.h"
#include "pc/dos.h"
#include "pc/dos/internal.h"
#include "pc/memory.h"

namespace pc::dos {

namespace {

constexpr u16 FIXED_ENV_SEG = 0x0100;
constexpr u16 FIXED_PSP_SEG = 0x0900;

// C:\... below C:'s root, Z:\... elsewhere; upper case, backslashes.
std::string dos_path(const std::string& host) {
    std::string root = k::drive_root(k::DRIVE_C);
    std::string rest;
    std::string out;
    if (root != "/" && host.size() > root.size() && host.compare(0, root.size(), root) == 0 &&
        host[root.size()] == '/') {
        out = "C:\\";
        rest = host.substr(root.size() + 1);
    } else {
        out = "Z:\\";
        rest = host.empty() || host[0] != '/' ? host : host.substr(1);
    }
    for (char ch : rest) {
        if (ch == '/')
            ch = '\\';
        else if (ch >= 'a' && ch <= 'z')
            ch = char(ch - 0x20);
        out += ch;
    }
    return out;
}

u16 paragraphs(u32 bytes) {
    return u16((bytes + 15) / 16);
}

u16 take_block(u32 bytes, u16 fixed) {
    Res r = alloc(paragraphs(bytes));
    return r.cf || r.ax == 0 ? fixed : r.ax;
}

}  // namespace

u16 build_psp(const std::string& tail, const char* const* environment, const std::string& program) {
    // Environment: NAME=value strings, an empty one, the count 1, the program's path.
    std::string path = dos_path(program);
    std::string env;
    u32 room = ENV_MAX - u32(path.size()) - 4;
    for (const char* const* e = environment; e && *e; e++) {
        size_t n = std::strlen(*e);
        if (n == 0 || env.size() + n + 1 > room) continue;
        env.append(*e, n);
        env += '\0';
    }
    env += '\0';
    env += '\x01';
    env += '\0';
    env += path;
    env += '\0';

    u16 env_seg = take_block(u32(env.size()), FIXED_ENV_SEG);
    mem_write(env_seg, 0, env.data(), u32(env.size()));
    u16 seg = take_block(psp::SIZE, FIXED_PSP_SEG);
    mem_fill(seg, 0, 0, psp::SIZE);

    wb(seg, psp::INT20, 0xCD);
    wb(seg, psp::INT20 + 1, 0x20);
    ww(seg, psp::MEM_TOP, DOS_END_SEG);
    for (int i = 0; i < 3; i++) {  // the vectors 22h..24h in force at the start
        Far v = get_vector(u8(0x22 + i));
        ww(seg, u16(psp::VECTORS + 4 * i), v.off);
        ww(seg, u16(psp::VECTORS + 4 * i + 2), v.seg);
    }
    ww(seg, psp::PARENT, seg);  // parent: none, itself
    static constexpr u8 HANDLES[5] = {1, 1, 1, 0, 2};
    for (int i = 0; i < MAX_HANDLES; i++) wb(seg, u16(psp::HANDLES + i), i < 5 ? HANDLES[i] : 0xFF);
    ww(seg, psp::ENV_SEG, env_seg);
    ww(seg, psp::HANDLE_COUNT, MAX_HANDLES);
    ww(seg, psp::HANDLE_TABLE, psp::HANDLES);
    ww(seg, psp::HANDLE_TABLE + 2, seg);
    wd(seg, psp::PREVIOUS, 0xFFFFFFFFu);
    wb(seg, psp::DOS_CALL, 0xCD);  // int 21h, retf
    wb(seg, psp::DOS_CALL + 1, 0x21);
    wb(seg, psp::DOS_CALL + 2, 0xCB);
    mem_fill(seg, psp::FCB1 + 1, ' ', 11);  // two empty FCBs
    mem_fill(seg, psp::FCB2 + 1, ' ', 11);

    // Command tail: at most 127 characters. The CR that ends it fits in the PSP only up to
    // 126 characters; a tail of 127 fills the PSP to its end and has none.
    size_t len = tail.size() < psp::TAIL_MAX ? tail.size() : psp::TAIL_MAX;
    wb(seg, psp::TAIL_LEN, u8(len));
    mem_write(seg, psp::TAIL, tail.data(), u32(len));
    if (len < psp::TAIL_MAX) wb(seg, u16(psp::TAIL + len), 0x0D);

    set_dta(mem_ptr(seg, psp::TAIL_LEN));
    return seg;
}

}  // namespace pc::dos
