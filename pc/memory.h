// The 1 MiB real-mode address space of the virtual PC.
//
// Map: 0000:0000 interrupt vectors, 0040:0000 BIOS data area, 0060h..9FFFh conventional
// memory (the DOS arena), B000h monochrome and B800h colour text memory, F000h BIOS ROM.
// A linear address is segment * 16 + offset and wraps at 1 MiB.
#pragma once
#include <cstring>

#include "pc/types.h"

namespace pc {

constexpr u32 MEM_SIZE = 0x100000;
// RAM carries 64 KiB of slack past 1 MiB so that a block access starting just below the
// wrap can be served as one run; mem_read/mem_write fold that slack back.
extern u8 RAM[MEM_SIZE + 0x10000];

constexpr u16 BDA_SEG = 0x0040;
constexpr u16 DOS_FIRST_SEG = 0x0060;  // first paragraph of the DOS arena
constexpr u16 DOS_END_SEG = 0xA000;    // first paragraph past conventional memory
constexpr u16 MONO_SEG = 0xB000;
constexpr u16 COLOR_SEG = 0xB800;
constexpr u16 ROM_SEG = 0xF000;

inline u32 lin(u16 seg, u16 off) {
    return ((u32(seg) << 4) + off) & 0xFFFFFu;
}

inline u8 rb(u16 seg, u16 off) {
    return RAM[lin(seg, off)];
}
inline void wb(u16 seg, u16 off, u8 v) {
    RAM[lin(seg, off)] = v;
}
// Words are little-endian; the high byte lies at offset + 1 (wrapping within the segment).
inline u16 rw(u16 seg, u16 off) {
    return u16(rb(seg, off) | (rb(seg, u16(off + 1)) << 8));
}
inline void ww(u16 seg, u16 off, u16 v) {
    wb(seg, off, u8(v));
    wb(seg, u16(off + 1), u8(v >> 8));
}
inline u32 rd(u16 seg, u16 off) {
    return rw(seg, off) | (u32(rw(seg, u16(off + 2))) << 16);
}
inline void wd(u16 seg, u16 off, u32 v) {
    ww(seg, off, u16(v));
    ww(seg, u16(off + 2), u16(v >> 16));
}

// Block copies between host memory and the address space. The run follows linear
// addresses and wraps at 1 MiB.
void mem_read(u16 seg, u16 off, void* dst, u32 n);
void mem_write(u16 seg, u16 off, const void* src, u32 n);
void mem_fill(u16 seg, u16 off, u8 v, u32 n);
// Copy inside the address space; overlapping runs are handled like memmove.
void mem_move(u16 dseg, u16 doff, u16 sseg, u16 soff, u32 n);

// Host pointer to seg:off, valid for n bytes when the run does not wrap (n <= 64 KiB).
inline u8* mem_ptr(u16 seg, u16 off) {
    return &RAM[lin(seg, off)];
}

// Clears the whole address space.
void mem_clear();

}  // namespace pc
