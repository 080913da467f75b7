// STR: zero-terminated strings. A null pointer reads as the empty string everywhere.
// Letters are ASCII only; a space is 20h only. Nothing allocates; the caller owns buffers.
#pragma once
#include "pc/types.h"

u16 STR_LEN(const char* s);
void STR_CPY(char* dest, const char* src);
void STR_CAT(char* dest, const char* src);
void STRN_CAT(char* dest, const char* src, u16 size);
void STRN_CPY(char* dest, const char* src, u16 size);
void NULLSTR(void* buffer, u16 count);
char* STR_CHAR(const char* s, u16 c);
char* STR_POS(const char* s, const char* sub);
void STR_UPPER(char* s);
u8 TO_UPPER(u16 c);
u16 TO_LOWER(u16 c);
i16 STR_CMP(const char* a, const char* b);
u16 STRN_INS(char* dest, const char* ins, u16 pos, u16 max);
char* STRNPAD(char* s, u16 width, u16 pad);
void FILTERLEADINGSPACES(char* s);
char* FILTERTRAILINGSPACES(char* s);
char* STR_CPYTILCR(char* dest, const char* src, u16 max);
char* ADDTRAILINGSLASH(char* path);
char* REMOVETRAILINGSLASH(char* path);
char* GETFILENAMEPTRFROMPATH(const char* path);
char* STRIPFILEEXT(char* path);
