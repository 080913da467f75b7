// DOS: the error record and its texts, file, memory and console services, directories,
// drives and file search. Routines return 0 on failure and leave the reason in DOSERROR;
// nothing here prints or ends the program.
#pragma once
#include "pc/dos.h"
#include "pc/types.h"

// ---- error record and texts
struct DOSERROR_REC {
    u8 code;
    const char* text;
};
extern DOSERROR_REC DOSERROR;
extern u8 ERRORLEVEL;
extern const char* const DOSERR_TABLE[48];

inline void CLEARERRORLEVEL() {
    // The record as a whole, in one store where the machine has one that wide.
    __builtin_memset(&DOSERROR, 0, sizeof DOSERROR);
}
const char* DOSERR();
const char* SETERRORLEVEL();
void CLEARDOSERR();

// ---- file, memory and console services
extern u16 DEV_OUT;  // 1 at load
extern u16 DEV_IN;   // 0 at load

u16 FILEOPEN(const char* name, u16 mode);
u16 FILECREATE(const char* name, u16 attributes);
char* FILECREATETEMP(char* path, u16 attributes);
u16 FILECLOSE(u16 handle);
u16 FILEREAD(void* buffer, u16 count, u16 handle);
// Of the count bytes at buffer, which FILEREAD filled, how many the program may take now,
// from buffer on: count, or fewer when the machine wants to hear of a place among them.
// The program takes those, then asks again from where it stopped. Never 0 when count is
// not 0; it neither clears nor records DOSERROR.
u16 FILETAKE(const void* buffer, u16 count);
// Inline: a program writes its output through it a byte at a time.
inline u16 FILEWRITE(const void* buffer, u16 count, u16 handle) {
    CLEARERRORLEVEL();
    if (!buffer) return 0;  // not a write of 0 bytes: that would cut the file
    pc::dos::Res r = pc::dos::write(handle, buffer, count);
    if (r.cf) return SETERRORLEVEL(), 0;
    return r.ax;
}
u32 FILESEEK(u16 handle, u16 offset_lo, u16 offset_hi, u16 origin);
u32 DOSFILESEEK(u16 handle, u16 offset_hi, u16 offset_lo, u16 origin);
u16 FILEFLUSH(u16 handle);
const char* FILEDEL(const char* name);
u16 FILERENAME(const char* old_name, const char* new_name);
u8* FILEEXIST(const char* name);
u16 FALLOC(u16 bytes);
u16 RESIZE(u16 segment, u16 bytes);
u16 DEALLOC(u16 segment);
u16 DKBHIT();
void FASTCHAROUT(u16 character);

// ---- directories, drives and file search
extern char SCRATCH[72];
extern u8 DTA[43];  // DOS find layout: name at 30, size at 26, attribute at 21

char* GETCURDIR(char* buffer);
const char* CHANGEDIR(const char* path);
const char* VERIFYDIR(const char* path);
const char* CREATEDIR(const char* path);
u8* FILEFINDFIRST(const char* pattern);
u8* FILEFINDNEXT();
u16 GETLOGICALDRIVES();
u16 EXISTDRIVE(u16 drive);
u16 SETCURRENTDISK(u16 drive);
