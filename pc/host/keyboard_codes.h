// BIOS key codes (scan code high, character low) for what a terminal or a pipe sends.
// Pure functions; -1 means "no key".
#pragma once
#include "pc/types.h"

namespace pc::host {

// A byte from a pipe or a file: CR and LF are Enter, every other byte its own key.
int pipe_byte_key(u8 b);
// A byte from a terminal, not part of a sequence. erase is the terminal's erase character
// (Backspace): 7Fh or 08h.
int terminal_byte_key(u8 b, u8 erase);
// Alt with the key that sends b (the terminal sends ESC, b).
int alt_key(u8 b, u8 erase = 0x7F);
// F1..F12 with a terminal modifier parameter (1 none, then 1 + bits: 1 Shift, 2 Alt,
// 4 Ctrl, 8 Meta as Alt). Alt wins over Ctrl, Ctrl over Shift, as in the BIOS.
int function_key(int n, int mod);
// A CSI sequence: final byte, first parameter (-1 when absent), modifier, third parameter.
int csi_key(u8 final, int p0, int mod, int p2);
// An SS3 sequence (ESC O final), with a modifier.
int ss3_key(u8 final, int mod);
// The code page 437 character of a Unicode code point, or -1.
int unicode_to_cp437(u32 cp);

}  // namespace pc::host
