// XMS and MEM: the XMS driver interface, and one extended memory block divided into
// sub-blocks, with copies between conventional memory and the block.
//
// The library's data segment is host memory, which the driver cannot address by
// segment:offset. So MEM fills its move structure in MEMREC and hands the driver a copy
// of it in the 16-byte intra-application communication area of the BIOS data area
// (0040:00F0), the scratch paragraph a program may use without allocating. XMS_MOVE
// itself takes the far address of a move structure anywhere in conventional memory.
#pragma once
#include "pc/types.h"

// ---- XMS driver interface
extern u8 XMSMAJOR;  // BCD; 0 while no driver is known
extern u8 XMSMINOR;
extern pc::Far XMSENTRY;

// The extended memory move structure, as the driver reads it.
#pragma pack(push, 1)
struct XMS_MOVEREC {
    u32 LENGTH;
    u16 SRCHANDLE;
    u32 SRCOFS;  // handle 0: offset in the low word, segment in the high word
    u16 DSTHANDLE;
    u32 DSTOFS;
};
#pragma pack(pop)
static_assert(sizeof(XMS_MOVEREC) == 16);

// Version word (major in the high byte), FFFFh when no driver answers.
u16 XMS_DRIVER();
// Handle of a new block of that many kilobytes, 0 on failure.
u16 XMS_ALLOC(u16 kilobytes);
// 1 when the block was freed, else 0.
u16 XMS_DEALLOC(u16 handle);
// Move by the structure at that address; 1 on success, else 0.
u16 XMS_MOVE(pc::Far structure);
// Largest free block (KB) in the low word, total free (KB) in the high word; 0 when refused.
u32 XMS_FREE();

// ---- memory blocks
constexpr int MEM_BLOCKS = 18;

struct MEM_ENTRY {
    u8 USED;
    u16 SIZE;  // bytes
};

struct MEM_REC {
    u16 HANDLE;  // 0: no block
    u16 KB;      // size of the block
    u8 MAJOR, MINOR;
    u16 LARGEST;  // at MEM_INIT time, in KB
    u16 TOTAL;
    XMS_MOVEREC MOVE;
    MEM_ENTRY TABLE[MEM_BLOCKS];
};
extern MEM_REC MEMREC;

// Where MEM hands the driver its move structure.
constexpr pc::Far MEM_MOVEAREA{0x0040, 0x00F0};

MEM_REC* MEM_INIT();
// Asks for that many kilobytes, halving while it fails and the request stays 64 or more.
MEM_REC* MEM_ALLOC_EMB(u16 kilobytes);
void MEM_DEALLOC_EMB();
// Offset of a new sub-block in the block; 0 on failure (also the first sub-block's offset).
u32 MEM_ALLOC(u16 bytes);
// Releases the sub-block that MEM_ALLOC(bytes) gave at that offset.
void MEM_DEALLOC(u16 bytes, u16 offset_lo, u16 offset_hi);
// Copies between conventional memory and the block; lengths must be even. 1 when copied.
u16 MEM_PUT(u16 length, u16 block_lo, u16 block_hi, u16 src_offset, u16 src_segment);
u16 MEM_GET(u16 length, u16 dst_offset, u16 dst_segment, u16 block_lo, u16 block_hi);
