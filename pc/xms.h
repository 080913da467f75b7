// The XMS driver of the virtual PC: version 2.00, over host memory.
//
// It is found as on a PC: int 2Fh AX=4300h answers AL=80h, AX=4310h returns the entry
// point in ES:BX, and a far call to the entry point with AH = function does the work.
// ULVERIN_XMS sets the extended memory in kilobytes; 0 installs no driver (4300h is then
// passed on and AL does not come back as 80h).
//
// Functions (AX = 1 on success, AX = 0 and BL = error code on failure):
//   00h  version: AX = 0200h, BX = driver revision, DX = 0 (no HMA)
//   08h  free memory: AX = largest free block, DX = total free, in KB (BL = A0h when none)
//   09h  allocate DX KB: DX = handle
//   0Ah  free the block of handle DX
//   0Bh  move: DS:SI points to the move structure in conventional memory
//        +0 length (32 bits, even), +4 source handle, +6 source offset (32 bits),
//        +10 destination handle, +12 destination offset (32 bits); handle 0 takes the
//        offset as segment:offset (offset in the low word) of conventional memory.
//        Overlapping runs are moved as memmove does.
// Every other function answers BL = 80h (not implemented).
#pragma once
#include "pc/types.h"

namespace pc {

// Installs the driver behind int 2Fh 4300h/4310h (none when the setting is 0), passing
// every other multiplex call on to the vector it found.
void xms_init();

}  // namespace pc

namespace pc::xms {

constexpr u16 VERSION = 0x0200;
constexpr u16 REVISION = 0x0100;
constexpr int MAX_HANDLES = 32;

// Error codes returned in BL.
enum Err : u8 {
    NOT_IMPLEMENTED = 0x80,
    OUT_OF_MEMORY = 0xA0,  // not enough free extended memory
    OUT_OF_HANDLES = 0xA1,
    BAD_HANDLE = 0xA2,
    BAD_SRC_HANDLE = 0xA3,
    BAD_SRC_OFFSET = 0xA4,
    BAD_DST_HANDLE = 0xA5,
    BAD_DST_OFFSET = 0xA6,
    BAD_LENGTH = 0xA7,
};

// The entry point, {0, 0} while no driver is installed.
Far entry();

}  // namespace pc::xms
