// The CON device. Output goes through the BIOS teletype on the vector, so that a hook a
// program put on int 10h sees it, onto the active page; tabs are expanded to the next
// multiple of eight columns, as DOS expands them for the console. Input is a line from the
// keyboard, edited and echoed as DOS reads CON, handed out in pieces when the caller asks
// for less.
#include "pc/dos/con.h"

#include <cstring>

#include "pc/bios.h"
#include "pc/cpu.h"
#include "pc/memory.h"

namespace pc::con {

namespace {

Terminal* g_terminal = nullptr;

void teletype(u8 ch, u8 page) {
    Regs r;
    r.ax = u16(0x0E00 | ch);
    r.bx = u16((page << 8) | 0x07);
    intr(0x10, r);
}

u32 g_written = 0;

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

void set_terminal(Terminal* terminal) {
    g_terminal = terminal;
}

bool attached(int hostfd) {
    return g_terminal && g_terminal->shows(hostfd);
}

void write(const u8* p, u16 n) {
    g_written += n;
    for (u16 i = 0; i < n; i++) {
        u8 page = rb(BDA_SEG, bios::bda::ACTIVE_PAGE) & 7;
        if (p[i] == '\t') {
            u8 col = u8(rw(BDA_SEG, u16(bios::bda::CURSOR_POS + 2 * page)));
            int spaces = 8 - col % 8;
            for (int k = 0; k < spaces; k++) teletype(' ', page);
        } else {
            teletype(p[i], page);
        }
    }
}

u32 written() {
    return g_written;
}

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
