/*
 * Walks a division's encoding field by field and adds up its length, without working out the
 * operand itself.
 */
#include "pc/host/divide.h"

namespace pc::host {

unsigned divide_length(const u8* p) {
    unsigned n = 0;
    for (;;) {
        u8 b = p[n];
        bool prefix = b == 0x66 || b == 0x67 || b == 0xF0 || b == 0xF2 || b == 0xF3 || b == 0x26 ||
                      b == 0x2E || b == 0x36 || b == 0x3E || b == 0x64 || b == 0x65;
        if (!prefix || n == 14) break;
        n++;
    }
    if ((p[n] & 0xF0) == 0x40) n++;  // REX
    if (p[n] != 0xF6 && p[n] != 0xF7) return 0;
    u8 modrm = p[n + 1];
    n += 2;
    u8 reg = (modrm >> 3) & 7, mod = modrm >> 6, rm = modrm & 7;
    if (reg != 6 && reg != 7) return 0;
    if (mod == 3) return n;
    // REX.B plays no part here: r12 as base still takes a SIB byte, and r13 with mod 0 still
    // encodes RIP-relative. Example: 48 F7 7C 24 08 counts REX 1, opcode and ModR/M 2, SIB 1,
    // disp8 1, so 5.
    if (rm == 4) {  // SIB; base 101 without displacement means disp32
        u8 sib = p[n++];
        if (mod == 0 && (sib & 7) == 5) n += 4;
    } else if (mod == 0 && rm == 5) {
        n += 4;  // RIP-relative disp32
    }
    if (mod == 1) n += 1;
    if (mod == 2) n += 4;
    return n;
}

}  // namespace pc::host
