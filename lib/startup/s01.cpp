// S01: the interrupt handlers and their flags, the interrupt-controller mask, and the
// 200 Hz system timer.
//
// The flag handlers run in interrupt context (on this machine: from a host signal): each
// only stores or counts its own flag and never clears one.
#include "lib/dos/dos.h"
#include "lib/startup/startup.h"
#include "lib/str/str.h"
#include "lib/video/video.h"
#include "pc/cpu.h"
#include "pc/devices.h"
#include "pc/dos.h"

S01FLAGS_REC S01FLAGS;
volatile u8& INT2F_FLAG = S01FLAGS.INT2F_FLAG;
volatile u8& CLOCKTICKFLG = S01FLAGS.CLOCKTICKFLG;
volatile u16& ERROR_ALERT_TIMER = S01FLAGS.ERROR_ALERT_TIMER;
volatile u16& INT1CCOUNTER = S01FLAGS.INT1CCOUNTER;
volatile u8& INT9FLAG = S01FLAGS.INT9FLAG;
volatile u8& CRTERFLG = S01FLAGS.CRTERFLG;
volatile u8& CTRLBRKFLG = S01FLAGS.CTRLBRKFLG;
volatile u8& CTRL_C_FLG = S01FLAGS.CTRL_C_FLG;

u8 ISRFLAG;
u8 PICMASK, PICFLAG, PICSWAP;

namespace {

// Saved vectors of 00h, 1Bh, 23h and 24h.
pc::Far OLDINT00, OLDINT1B, OLDINT23, OLDINT24;
// Saved vectors of 09h and 1Ch, kept beside their handlers, which chain to them.
pc::Far OLDINT09, OLDINT1C;

// ---- divide error (00h)

// On an 8086 the return address would already lie past the division. This processor
// reports the divide instruction itself, prefixes included, with its length: step over
// all of it, so that the division has no effect and no register changes.
void INT00HANDLER(pc::Regs& r) {
    if (!r.ip) return;
    r.ip += r.ip_len;
}

// ---- flag handlers

void INT09HANDLER(pc::Regs& r) {
    INT9FLAG = 1;
    pc::call_far(OLDINT09, r);
}

void INT1CHANDLER(pc::Regs& r) {
    CLOCKTICKFLG = u8(CLOCKTICKFLG + 1);
    INT1CCOUNTER = u16(INT1CCOUNTER + 1);
    ERROR_ALERT_TIMER = u16(ERROR_ALERT_TIMER - 1);
    pc::call_far(OLDINT1C, r);
}

void INT1BHANDLER(pc::Regs&) {
    CTRLBRKFLG = 1;
}

// Returning clears carry: DOS carries on with the interrupted function.
void INT23HANDLER(pc::Regs&) {
    CTRL_C_FLG = 1;
}

// ---- critical error (24h)

char CRITBANNER[90];

void BUILDBANNER(const pc::Regs& r) {
    // Two lines: what failed where, and what the answers do.
    static const char LINE2[] = "Retry tries again, any other answer cancels it.\r\n";
    const char* what = r.ah() & 0x01 ? "Error writing " : "Error reading ";
    NULLSTR(CRITBANNER, sizeof CRITBANNER);
    STRN_CAT(CRITBANNER, what, sizeof CRITBANNER);
    if (r.ah() & 0x80) {
        STRN_CAT(CRITBANNER, "a device", sizeof CRITBANNER);
    } else {
        char drive[] = "drive A:";
        drive[6] = char('A' + (r.al() & 0x1F));
        STRN_CAT(CRITBANNER, drive, sizeof CRITBANNER);
    }
    STRN_CAT(CRITBANNER, "\r\n", sizeof CRITBANNER);
    STRN_CAT(CRITBANNER, LINE2, sizeof CRITBANNER);
}

void INT24HANDLER(pc::Regs& r) {
    if (ISRFLAG == 1) {
        BUILDBANNER(r);
        WRTSTRXY(CRITBANNER, 0, 0);
    }
    pc::call_far(OLDINT24, r);
    u8 answer = r.al();
    CRTERFLG = 1;
    DOSERR();
    r.set_al(answer == 1 ? 1 : 3);  // retry, or fail; never abort
}

// ---- 200 Hz timer

pc::Far OLDINT8;
volatile u16 INT8BUSY;  // FFFFh armed and idle, 0 busy or not installed
volatile u8 INT8PHASE;
volatile u16 INT8TICKS;

void INT8HANDLER(pc::Regs& r) {
    if (INT8BUSY != 0xFFFF) {
        pc::call_far(OLDINT8, r);
        return;
    }
    INT8BUSY = 0;
    pc::sti();
    INT8TICKS = u16(INT8TICKS + 1);
    INT8PHASE = u8(INT8PHASE + 1);
    if (INT8PHASE >= 11) {
        // One tick in 11 goes on to the BIOS clock, about 18.18 a second.
        INT8PHASE = u8(INT8PHASE - 11);
        INT8BUSY = 0xFFFF;
        pc::call_far(OLDINT8, r);
    } else {
        pc::outb(0x20, 0x20);
        INT8BUSY = 0xFFFF;
    }
}

void SETPIT(u8 low, u8 high) {
    pc::outb(0x43, 0x36);  // channel 0, low then high byte, square wave
    pc::outb(0x40, low);
    pc::outb(0x40, high);
}

void HOOK(u8 n, pc::Far& saved, pc::Handler h) {
    saved = pc::dos::get_vector(n);
    pc::dos::set_vector(n, pc::cpu_register(h));
}

}  // namespace

void NEWISRS() {
    pc::cli();
    INT2F_FLAG = 1;
    if (pc::dos::get_vector(0x2F).off == 0) INT2F_FLAG = 0;
    HOOK(0x00, OLDINT00, INT00HANDLER);
    HOOK(0x09, OLDINT09, INT09HANDLER);
    HOOK(0x1C, OLDINT1C, INT1CHANDLER);
    HOOK(0x1B, OLDINT1B, INT1BHANDLER);
    HOOK(0x23, OLDINT23, INT23HANDLER);
    HOOK(0x24, OLDINT24, INT24HANDLER);
    ISRFLAG = 1;
    pc::sti();
}

void OLDISRS() {
    if (ISRFLAG != 1) return;
    pc::cli();
    pc::dos::set_vector(0x00, OLDINT00);
    pc::dos::set_vector(0x09, OLDINT09);
    pc::dos::set_vector(0x1C, OLDINT1C);
    pc::dos::set_vector(0x1B, OLDINT1B);
    pc::dos::set_vector(0x23, OLDINT23);
    pc::dos::set_vector(0x24, OLDINT24);
    pc::sti();
}

void SAVEPIC() {
    pc::cli();
    PICMASK = pc::inb(0x21);
    PICFLAG = 1;
    pc::sti();
}

void RESTOREPIC() {
    if (PICFLAG != 1) return;
    pc::cli();
    pc::outb(0x21, PICMASK);
    pc::sti();
}

void SWAPPIC() {
    pc::cli();
    if (PICSWAP != 0) {
        pc::outb(0x21, PICSWAP);
        PICSWAP = 0;
    } else {
        PICSWAP = pc::inb(0x21);
        pc::outb(0x21, PICMASK);
    }
    pc::sti();
}

void INSTALL_INT8() {
    pc::cli();
    HOOK(0x08, OLDINT8, INT8HANDLER);
    SETPIT(0x4E, 0x17);  // divisor 5966: 200 Hz
    INT8BUSY = 0xFFFF;
    pc::sti();
}

void UNINSTALL_INT8() {
    pc::cli();
    INT8BUSY = 0;
    SETPIT(0xFF, 0xFF);  // divisor 65535
    pc::dos::set_vector(0x08, OLDINT8);
    pc::sti();
}

u16 GETNEWINT8TICCOUNT() {
    return INT8TICKS;
}
