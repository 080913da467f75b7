// S0, S01, PSP: start-up and shutdown, the interrupt handlers and their flags, the
// command-line record.
#pragma once
#include "pc/types.h"

// ---- start-up and shutdown
extern u16 PSP;
extern u8 OSMAJOR, OSMINOR;
extern u16 ALOCSTRAT;
extern u8 ALOCSTART_FLAG;
extern char STARTDIR[70];
extern u8 GETCURDIR_FLAG;
extern u8 EXITLEVEL;

u16 __STARTUP();
[[noreturn]] void __EXIT__();
void DOSVERSION();

// ---- command-line record
struct CMDLINE_REC {
    i16 PARAMC;
    char PARAMS[128];
    char* PARAMP[32];
    u8 PSPDATA[256];
    char PROCESS[84];  // directory (70 bytes) then file name (14 bytes)
};
extern CMDLINE_REC CMDLINE;
extern i16& PARAMC;
extern char (&PARAMS)[128];
extern char* (&PARAMP)[32];
extern u8 (&PSPDATA)[256];
extern char (&PROCESS)[84];

void _MAKEPSP(u16 psp);

// ---- interrupt handlers and flags (set from interrupt context, never cleared here)
struct S01FLAGS_REC {
    volatile u8 INT2F_FLAG;
    volatile u8 CLOCKTICKFLG;
    volatile u16 ERROR_ALERT_TIMER;
    volatile u16 INT1CCOUNTER;
    volatile u8 INT9FLAG;
    volatile u8 CRTERFLG;
    volatile u8 CTRLBRKFLG;
    volatile u8 CTRL_C_FLG;
};
extern S01FLAGS_REC S01FLAGS;
extern volatile u8& INT2F_FLAG;
extern volatile u8& CLOCKTICKFLG;
extern volatile u16& ERROR_ALERT_TIMER;
extern volatile u16& INT1CCOUNTER;
extern volatile u8& INT9FLAG;
extern volatile u8& CRTERFLG;
extern volatile u8& CTRLBRKFLG;
extern volatile u8& CTRL_C_FLG;

extern u8 ISRFLAG;
extern u8 PICMASK, PICFLAG, PICSWAP;

void NEWISRS();
void OLDISRS();
void SAVEPIC();
void RESTOREPIC();
void SWAPPIC();
void INSTALL_INT8();
void UNINSTALL_INT8();
u16 GETNEWINT8TICCOUNT();
