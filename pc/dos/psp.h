// The program segment prefix: its layout, and the PSP and environment a program starts with.
#pragma once
#include <string>

#include "pc/types.h"

namespace pc::dos {

// Offsets in the PSP (256 bytes at the program's segment).
namespace psp {
constexpr u16 INT20 = 0x00;         // CD 20: int 20h
constexpr u16 MEM_TOP = 0x02;       // word: first paragraph past the program's memory
constexpr u16 VECTORS = 0x0A;       // dwords: the vectors 22h, 23h and 24h at the start
constexpr u16 PARENT = 0x16;        // word: the parent's PSP
constexpr u16 HANDLES = 0x18;       // 20 bytes: the handle table
constexpr u16 ENV_SEG = 0x2C;       // word: the environment's segment
constexpr u16 HANDLE_COUNT = 0x32;  // word
constexpr u16 HANDLE_TABLE = 0x34;  // dword: where the handle table lies
constexpr u16 PREVIOUS = 0x38;      // dword: the previous PSP
constexpr u16 DOS_CALL = 0x50;      // CD 21 CB: int 21h, retf
constexpr u16 FCB1 = 0x5C;          // two unopened FCBs: drive byte, then 11 name bytes
constexpr u16 FCB2 = 0x6C;
constexpr u16 TAIL_LEN = 0x80;  // byte: the command tail's length
constexpr u16 TAIL = 0x81;      // the tail, then CR when there is room for it
constexpr u16 SIZE = 0x100;
constexpr u16 TAIL_MAX = 127;
}  // namespace psp

// The environment (NAME=value strings, an empty one, then a word 1 and the program's path)
// stays below 32 KiB.
constexpr u16 ENV_MAX = 0x8000;

// A program's start: the environment from the NAME=value strings of `environment` (a null-
// terminated array; strings that do not fit are left out) and the program's host path (as
// a DOS path: C:\... below C:'s root, Z:\... elsewhere), the PSP with the command tail (at
// most 127 characters) and the handles, both in blocks of the arena. The DTA is set to the
// tail. Returns the PSP segment.
u16 build_psp(const std::string& tail, const char* const* environment, const std::string& program);

}  // namespace pc::dos
