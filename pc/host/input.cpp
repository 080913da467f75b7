// The program's start on the host side: its PSP and environment in virtual memory, the
// keyboard attached; and the CON device's input.
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "pc/bios.h"
#include "pc/con.h"
#include "pc/dos.h"
#include "pc/hooks.h"
#include "pc/host/cmdline.h"
#include "pc/host/keyboard.h"
#include "pc/irq.h"
#include "pc/machine.h"
#include "pc/memory.h"
#include "pc/settings.h"

extern char** environ;

namespace pc::host {

namespace {

// Where the PSP and the environment go when the DOS arena cannot give them.
constexpr u16 FIXED_ENV_SEG = 0x0100;
constexpr u16 FIXED_PSP_SEG = 0x0900;
constexpr u32 ENV_MAX = 0x8000;  // DOS keeps an environment below 32 KiB

// The host path of the running program, resolved.
std::string program_path(const char* argv0) {
    char buf[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n > 0) return std::string(buf, size_t(n));
    if (argv0 && realpath(argv0, buf)) return buf;
    return argv0 ? argv0 : "";
}

std::string start_dir() {
    const std::string& c = settings().drive_c;
    if (!c.empty()) {
        char buf[PATH_MAX];
        if (realpath(c.c_str(), buf)) return buf;
        return c;
    }
    char buf[PATH_MAX];
    if (getcwd(buf, sizeof buf)) return buf;
    return "/";
}

// C:\... below the start directory, Z:\... elsewhere; upper case, backslashes.
std::string dos_path(const std::string& host) {
    std::string root = start_dir();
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
    dos::Res r = dos::alloc(paragraphs(bytes));
    return r.cf || r.ax == 0 ? fixed : r.ax;
}

}  // namespace

u16 build_psp(int argc, char** argv) {
    // Arguments the tail cannot carry stop the start here, before anything is created or
    // the terminal is touched.
    CommandLine cl = command_line(argc, argv);
    if (!cl.reason.empty()) {
        std::fputs(refusal(argc > 0 ? argv[0] : nullptr, cl).c_str(), stderr);
        pc::shutdown(2);
    }

    // Environment: NAME=value strings, an empty one, the count 1, the program's path.
    std::string path = dos_path(program_path(argc > 0 ? argv[0] : nullptr));
    std::string env;
    u32 room = ENV_MAX - u32(path.size()) - 4;
    for (char** e = environ; e && *e; e++) {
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
    u16 psp = take_block(256, FIXED_PSP_SEG);
    mem_fill(psp, 0, 0, 256);

    wb(psp, 0x00, 0xCD);  // int 20h
    wb(psp, 0x01, 0x20);
    ww(psp, 0x02, DOS_END_SEG);
    for (int i = 0; i < 3; i++) {  // the vectors 22h..24h in force at the start
        Far v = get_vector(u8(0x22 + i));
        ww(psp, u16(0x0A + 4 * i), v.off);
        ww(psp, u16(0x0C + 4 * i), v.seg);
    }
    ww(psp, 0x16, psp);  // parent: none, itself
    static constexpr u8 HANDLES[5] = {1, 1, 1, 0, 2};
    for (int i = 0; i < 20; i++) wb(psp, u16(0x18 + i), i < 5 ? HANDLES[i] : 0xFF);
    ww(psp, 0x2C, env_seg);
    ww(psp, 0x32, 20);
    ww(psp, 0x34, 0x18);
    ww(psp, 0x36, psp);
    wd(psp, 0x38, 0xFFFFFFFFu);
    wb(psp, 0x50, 0xCD);  // int 21h, retf
    wb(psp, 0x51, 0x21);
    wb(psp, 0x52, 0xCB);
    mem_fill(psp, 0x5D, ' ', 11);  // two empty FCBs
    mem_fill(psp, 0x6D, ' ', 11);

    // Command tail: at most 127 characters. The CR that ends it fits in the PSP only up to
    // 126 characters; a tail of 127 fills the PSP to its end and has none.
    const std::string& tail = cl.tail;
    wb(psp, 0x80, u8(tail.size()));
    mem_write(psp, 0x81, tail.data(), u32(tail.size()));
    if (tail.size() < 127) wb(psp, u16(0x81 + tail.size()), 0x0D);

    dos::set_dta(mem_ptr(psp, 0x80));
    return psp;
}

void input_attach() {
    keyboard_attach();
}

void input_detach() {
    events_stopping();
    keyboard_detach();
}

}  // namespace pc::host

namespace pc::con {

namespace {
// The line DOS reads from CON: handed out in pieces when the caller asks for less.
char g_line[130];
u16 g_have = 0, g_given = 0;

void echo(const char* s, u16 n) {
    write(reinterpret_cast<const u8*>(s), n);
}

void read_line() {
    g_have = g_given = 0;
    for (;;) {
        int key = bios::read_key_or_end();
        u8 ch = u8(key);
        if (key <= 0) {  // Ctrl-Break, or input ended: what was typed is dropped
            g_have = 0;
            return;
        }
        if (ch == 0x0D) {
            g_line[g_have++] = '\r';
            g_line[g_have++] = '\n';
            echo("\r\n", 2);
            return;
        }
        if (ch == 0x03) {  // Ctrl-C: the line is dropped
            echo("^C\r\n", 4);
            g_have = 0;
            continue;
        }
        if (ch == 0x08) {
            if (g_have) {
                g_have--;
                echo("\b \b", 3);
            }
            continue;
        }
        if (ch == 0 || ch == 0xE0) continue;  // keys without a character
        if (g_have < 127) {
            g_line[g_have++] = char(ch);
            echo(reinterpret_cast<const char*>(&ch), 1);
        }
    }
}
}  // namespace

u16 read(u8* p, u16 n) {
    if (n == 0) return 0;
    if (g_given == g_have) read_line();
    u16 take = u16(g_have - g_given);
    if (take > n) take = n;
    std::memcpy(p, g_line + g_given, take);
    g_given = u16(g_given + take);
    return take;
}

}  // namespace pc::con
