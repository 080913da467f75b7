// NUM: numbers to text and back, and the CRC steps. Carried by the seqfilter build only.
#pragma once
#include "pc/types.h"

extern char NUMBUF[36];

void INT2STR(i16 value, char* dest, u16 radix);
void LONG2STR(char* dest, i32 value, u16 radix);
struct FIELDRESULT {
    u16 count;
    char* start;
};
FIELDRESULT LONG2FIELD(char* field, i32 value, u16 radix);
void UINT2BASE(u16 value, u16 radix, u16 width, char* dest);
void UINT2DEC(u16 value, u16 width, char* dest);
void INT2DEC(i16 value, u16 width, char* dest);
u8 DIGIT2CHAR(u8 digit);
struct DIVMOD {
    u32 quotient;
    u16 remainder;
};
DIVMOD LONGDIVMOD(u32 value, u16 divisor);
u16 LONGDIV(u32 value, u16 divisor);
i16 STR2INT(const char* text);
i32 STR2LONG(const char* text);
u16 CRC16_UPDATE(u8 byte, u16 crc);
u32 CRC32_UPDATE(u8 byte, u32 crc);
