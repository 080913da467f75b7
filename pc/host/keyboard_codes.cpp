/*
 * Maps single bytes and already split escape sequences to BIOS key codes through switches and
 * small scan code tables, keeping no state between calls. CSI and SS3 sequences first try the
 * finals they share, and only then the numbered, rxvt or keypad forms of their own. Keys reported
 * by character go through char_key, which lets Alt and then Ctrl pick their own mappings and sends
 * plain ASCII back through terminal_byte_key, so a key gets the same code whichever way it was
 * reported. Characters above 7Fh carry scan code 0.
 */
#include "pc/host/keyboard_codes.h"

#include "out/cp437.h"

namespace pc::host {

namespace {

// US layout: the scan code of the key that types a character.
constexpr u8 LETTER_SCAN[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};

// Both characters of a key give the same scan code, so Shift shows only in the low byte of the
// final code. 0 means that no key types the character, which alt_key relies on.
u8 char_scan(u8 c) {
    if (c >= 'a' && c <= 'z') return LETTER_SCAN[c - 'a'];
    if (c >= 'A' && c <= 'Z') return LETTER_SCAN[c - 'A'];
    if (c >= '1' && c <= '9') return u8(0x02 + (c - '1'));
    switch (c) {
        case ' ':
            return 0x39;
        case '0':
        case ')':
            return 0x0B;
        case '!':
            return 0x02;
        case '@':
            return 0x03;
        case '#':
            return 0x04;
        case '$':
            return 0x05;
        case '%':
            return 0x06;
        case '^':
            return 0x07;
        case '&':
            return 0x08;
        case '*':
            return 0x09;
        case '(':
            return 0x0A;
        case '-':
        case '_':
            return 0x0C;
        case '=':
        case '+':
            return 0x0D;
        case '[':
        case '{':
            return 0x1A;
        case ']':
        case '}':
            return 0x1B;
        case ';':
        case ':':
            return 0x27;
        case '\'':
        case '"':
            return 0x28;
        case '`':
        case '~':
            return 0x29;
        case '\\':
        case '|':
            return 0x2B;
        case ',':
        case '<':
            return 0x33;
        case '.':
        case '>':
            return 0x34;
        case '/':
        case '?':
            return 0x35;
        default:
            return 0;
    }
}

// Takes an int so that a code point above FFh is compared whole; cut to a byte first, it could
// pass for a letter.
bool is_letter(int c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

struct Mods {
    bool shift, alt, ctrl;
};

// An absent (-1), 0 or 1 parameter means no modifiers. For example 6 gives bits 5, Shift and Ctrl.
Mods mods_of(int mod) {
    int bits = mod > 1 ? mod - 1 : 0;
    // The mask 10 is 2 + 8, so either Alt or Meta sets alt.
    return Mods{(bits & 1) != 0, (bits & 10) != 0, (bits & 4) != 0};
}

// The cursor and editing keys: scan codes alone, with Ctrl, with Alt.
enum Nav { UP, DOWN, RIGHT, LEFT, HOME, END, PGUP, PGDN, INS, DEL, BEGIN };
// Rows are indexed by Nav and must stay in its order. A 0 in the Alt column means there is no Alt
// code.
constexpr u8 NAV_SCAN[11][3] = {
    {0x48, 0x8D, 0x98}, {0x50, 0x91, 0xA0}, {0x4D, 0x74, 0x9D}, {0x4B, 0x73, 0x9B},
    {0x47, 0x77, 0x97}, {0x4F, 0x75, 0x9F}, {0x49, 0x84, 0x99}, {0x51, 0x76, 0xA1},
    {0x52, 0x92, 0xA2}, {0x53, 0x93, 0xA3}, {0x4C, 0x8F, 0x00},
};

// Shift changes nothing here. Alt is tried before Ctrl, but BEGIN has no Alt code and falls
// through: mod 3 gives 4C00h, mod 7 (Alt and Ctrl) gives 8F00h. The character byte stays 0.
int nav_key(Nav n, int mod) {
    Mods m = mods_of(mod);
    u8 scan = NAV_SCAN[n][0];
    if (m.alt && NAV_SCAN[n][2])
        scan = NAV_SCAN[n][2];
    else if (m.ctrl)
        scan = NAV_SCAN[n][1];
    return scan << 8;
}

int ctrl_char_key(int c) {
    // Setting bit 20h folds the case, so 'c' and 'C' both give character 3 with scan code 2Eh:
    // 2E03h.
    if (is_letter(c)) return (char_scan(u8(c)) << 8) | ((c | 0x20) - 'a' + 1);
    switch (c) {
        case '@':
        case '2':
        case ' ':
            return 0x0300;
        case '^':
        case '6':
            return 0x071E;
        case '-':
        case '_':
            return 0x0C1F;
        case '[':
            return 0x1A1B;
        case ']':
            return 0x1B1D;
        case '\\':
            return 0x2B1C;
        case 13:
            return 0x1C0A;
        case 127:
        case 8:
            return 0x0E7F;
        case 9:
            return 0x9400;
        default:
            return -1;
    }
}

// A key reported by its character and modifiers (CSI u, CSI 27;m;c~).
int char_key(int cp, int mod) {
    Mods m = mods_of(mod);
    // A negative value is a parameter the sequence did not have.
    if (cp < 0) return -1;
    // alt_key takes a byte, so larger code points must not reach it. With Alt alone they go on to
    // the code page lookup below as if Alt were not held.
    if (m.alt && cp < 0x80) return alt_key(u8(cp));
    if (m.ctrl) return ctrl_char_key(cp);
    switch (cp) {
        case 13:
            return 0x1C0D;
        case 27:
            return 0x011B;
        case 9:
            return m.shift ? 0x0F00 : 0x0F09;
        case 127:
        case 8:
            return 0x0E08;
        default:
            break;
    }
    if (cp < 0x80) {
        // The report may name the unshifted letter and give Shift apart: 'a' with mod 2 becomes
        // 'A', 1E41h.
        if (m.shift && cp >= 'a' && cp <= 'z') cp -= 0x20;
        // 127 has already returned above, so the erase argument cannot match here.
        return terminal_byte_key(u8(cp), 0x7F);
    }
    return unicode_to_cp437(u32(cp));
}

}  // namespace

int terminal_byte_key(u8 b, u8 erase) {
    // Tested before the switch, because 08h and 7Fh each have another meaning there when they are
    // not the erase character.
    if (b == erase) return 0x0E08;
    switch (b) {
        case 0x0D:
            return 0x1C0D;
        case 0x0A:
            return 0x240A;  // Ctrl-J
        case 0x09:
            return 0x0F09;
        case 0x1B:
            return 0x011B;
        case 0x08:
            return 0x2308;  // Ctrl-H, when Backspace sends DEL
        case 0x7F:
            return 0x0E7F;  // Ctrl-Backspace, when Backspace sends ^H
        case 0x00:
            return 0x0300;
        case 0x1C:
            return 0x2B1C;
        case 0x1D:
            return 0x1B1D;
        case 0x1E:
            return 0x071E;
        case 0x1F:
            return 0x0C1F;
        default:
            break;
    }
    // 0 and 1Bh have returned above, so b is 1 to 1Ah and the index stays inside the table.
    // Ctrl-C, 03h, gives 2E03h.
    if (b <= 0x1A) return (LETTER_SCAN[b - 1] << 8) | b;
    if (b < 0x80) return (char_scan(b) << 8) | b;
    return b;
}

// LF is caught first, since terminal_byte_key would make it Ctrl-J. Each byte is mapped without
// its neighbours, so CR LF gives two Enter codes. With 08h as erase, 7Fh becomes 0E7Fh.
int pipe_byte_key(u8 b) {
    return b == 0x0A ? 0x1C0D : terminal_byte_key(b, 0x08);
}

int alt_key(u8 b, u8 erase) {
    if (is_letter(b)) return char_scan(b) << 8;
    // '1' gives 7800h and '9' gives 8000h; '0' follows them at 8100h in the switch.
    if (b >= '1' && b <= '9') return (0x78 + (b - '1')) << 8;
    // Must precede the control range below, where an erase character of 08h would be taken for the
    // letter H.
    if (b == erase) return 0x0E00;
    switch (b) {
        case '0':
            return 0x8100;
        case '-':
            return 0x8200;
        case '=':
            return 0x8300;
        case ' ':
            return 0x3920;
        case 0x0D:
            return 0x1C00;
        case 0x09:
            return 0xA500;
        default:
            break;
    }
    if (b >= 0x01 && b <= 0x1A) return LETTER_SCAN[b - 1] << 8;  // Ctrl-Alt-letter
    // Punctuation keeps its scan code with character 0, so ';' gives 2700h. Shifted digit signs
    // come here too: '!' gives 0200h, not the 7800h of '1'.
    if (b > 0x20 && b < 0x7F && char_scan(b)) return char_scan(b) << 8;
    return -1;
}

int function_key(int n, int mod) {
    if (n < 1 || n > 12) return -1;
    static constexpr u8 LOW[4] = {0x3B, 0x54, 0x5E, 0x68};   // F1: alone, Shift, Ctrl, Alt
    static constexpr u8 HIGH[4] = {0x85, 0x87, 0x89, 0x8B};  // F11
    Mods m = mods_of(mod);
    int g = m.alt ? 3 : m.ctrl ? 2 : m.shift ? 1 : 0;
    // F11 and F12 do not continue the run of F1 to F10, hence the second table. Ctrl-F5 is 5Eh +
    // 4, 6200h; Shift-F12 is 87h + 1, 8800h.
    return (n <= 10 ? LOW[g] + (n - 1) : HIGH[g] + (n - 11)) << 8;
}

// Finals that CSI and SS3 sequences share: the cursor keys, Home, End, the keypad's
// middle key and F1 to F4. -1 for any other final.
static int cursor_final_key(u8 final, int mod) {
    switch (final) {
        case 'A':
            return nav_key(UP, mod);
        case 'B':
            return nav_key(DOWN, mod);
        case 'C':
            return nav_key(RIGHT, mod);
        case 'D':
            return nav_key(LEFT, mod);
        case 'H':
            return nav_key(HOME, mod);
        case 'F':
            return nav_key(END, mod);
        case 'E':
            return nav_key(BEGIN, mod);
        case 'P':
        case 'Q':
        case 'R':
        case 'S':
            return function_key(final - 'P' + 1, mod);
        default:
            return -1;
    }
}

int csi_key(u8 final, int p0, int mod, int p2) {
    // The shared finals ignore p0; only the forms below read it.
    int k = cursor_final_key(final, mod);
    if (k >= 0) return k;
    switch (final) {
        case 'G':
            return nav_key(BEGIN, mod);
        case 'Z':
            return 0x0F00;  // Shift-Tab
        case 'u':
            return char_key(p0, mod);
        case '$':
            mod = 2;
            break;  // rxvt: Shift
        case '^':
            mod = 5;
            break;  // rxvt: Ctrl
        case '@':
            mod = 6;
            break;  // rxvt: Ctrl-Shift
        case '~':
            break;
        default:
            return -1;
    }
    // The rxvt finals have replaced mod by now, so 5 with '^' is Ctrl-PgUp, 8400h. The function
    // key numbers skip 16 and 22, which is why the offset grows from 10 to 12: 15 is F5, 17 is F6,
    // 23 is F11.
    switch (p0) {
        case 1:
        case 7:
            return nav_key(HOME, mod);
        case 2:
            return nav_key(INS, mod);
        case 3:
            return nav_key(DEL, mod);
        case 4:
        case 8:
            return nav_key(END, mod);
        case 5:
            return nav_key(PGUP, mod);
        case 6:
            return nav_key(PGDN, mod);
        case 11:
        case 12:
        case 13:
        case 14:
        case 15:
            return function_key(p0 - 10, mod);
        case 17:
        case 18:
        case 19:
        case 20:
        case 21:
            return function_key(p0 - 11, mod);
        case 23:
        case 24:
            return function_key(p0 - 12, mod);
        case 27:
            // Here p0 only marks the form and the character is the third parameter. 27;5;105 is
            // Ctrl-I, 1709h, which stays distinct from Tab. A missing third parameter gives -1.
            return char_key(p2, mod);  // modifyOtherKeys
        default:
            return -1;
    }
}

// The modifier counts only for the shared finals; the keypad codes below ignore it.
int ss3_key(u8 final, int mod) {
    int k = cursor_final_key(final, mod);
    if (k >= 0) return k;
    switch (final) {
        // The keypad in application mode.
        case 'M':
            return 0x1C0D;
        case 'j':
            return 0x372A;
        case 'k':
            return 0x4E2B;
        case 'm':
            return 0x4A2D;
        case 'n':
            return 0x532E;
        case 'o':
            return 0x352F;
        case 'X':
            return 0x0D3D;
        default:
            break;
    }
    if (final >= 'p' && final <= 'y') {
        static constexpr u8 DIGIT_SCAN[10] = {0x52, 0x4F, 0x50, 0x51, 0x4B,
                                              0x4C, 0x4D, 0x47, 0x48, 0x49};
        // 'p' to 'y' are the digits 0 to 9. 'w' gives 4737h: the scan code of Home, told apart by
        // the character '7'.
        return (DIGIT_SCAN[final - 'p'] << 8) | ('0' + (final - 'p'));
    }
    return -1;
}

int unicode_to_cp437(u32 cp) {
    if (cp < 0x80) return int(cp);
    // Searches the upper half for a matching code point, so U+00E9 returns 82h. The result is a
    // character alone, with no scan code.
    for (int ch = 0x80; ch < 0x100; ch++)
        if (out::cp437_codepoint(u8(ch)) == cp) return ch;
    return -1;
}

}  // namespace pc::host
