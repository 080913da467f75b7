// The BIOS keyboard: the 15-key buffer in the data area (head 1Ah, tail 1Ch, words from
// 1Eh to 3Dh), the int 09h handler that stores what the keyboard controller holds, the
// int 16h services and the DOS idle call.
//
// Keys come from the host keyboard only when the program asks for one: a request with an
// empty buffer takes the next key press from standard input, which reaches the buffer the
// way a real one does, through IRQ 1 and the int 09h chain. Once input has ended for
// good, every request with an empty buffer is answered as a Ctrl-Break.
#include "pc/host/keyboard.h"

#include "pc/bios.h"
#include "pc/devices.h"
#include "pc/dos.h"
#include "pc/host/display.h"
#include "pc/host/signals.h"
#include "pc/irq.h"
#include "pc/memory.h"

namespace pc::bios {

namespace {

constexpr u16 BUF_START = 0x80;  // data area words: offsets of the buffer's start and end
constexpr u16 BUF_END = 0x82;
constexpr u16 BUF_FIRST = bda::KBD_BUF;
constexpr u16 BUF_LIMIT = bda::KBD_BUF + 32;

// The keyboard controller's output: a key waiting for the int 09h handler.
constexpr int NOTHING = -1;
constexpr int BREAK = 0x10000;
volatile int g_controller = NOTHING;

u16 head() {
    return rw(BDA_SEG, bda::KBD_HEAD);
}
u16 tail() {
    return rw(BDA_SEG, bda::KBD_TAIL);
}

u16 advance(u16 p) {
    u16 start = rw(BDA_SEG, BUF_START), end = rw(BDA_SEG, BUF_END);
    // A program may have moved the buffer; keep it sane.
    if (start < BUF_FIRST || end > BUF_LIMIT || start + 4 > end) start = BUF_FIRST, end = BUF_LIMIT;
    p = u16(p + 2);
    return p >= end ? start : p;
}

// The key at the head, taken or left. Runs with events blocked.
bool buffer_front(u16& code, bool take) {
    u16 h = head();
    if (h == tail()) return false;
    code = rw(BDA_SEG, h);
    if (take) ww(BDA_SEG, bda::KBD_HEAD, advance(h));
    return true;
}

// The controller still holds a key that IRQ 1 could not deliver (the line is masked): the
// buffer cannot fill, and waiting would never end.
bool stuck() {
    return g_controller != NOTHING;
}

// The services run with interrupts enabled, as the BIOS's do; the caller's flag comes
// back on return.
class InterruptsOn {
  public:
    InterruptsOn() : was_(interrupts_enabled()) {
        if (!was_) sti();
    }
    ~InterruptsOn() {
        if (!was_) cli();
    }
    InterruptsOn(const InterruptsOn&) = delete;
    InterruptsOn& operator=(const InterruptsOn&) = delete;

  private:
    bool was_;
};

enum class Fetch { Key, None, Ended };

// One request with an empty buffer: a key press from the host, or at the end of input a
// Ctrl-Break (when break_at_end).
Fetch fetch(bool wait, bool break_at_end) {
    u16 code = 0;
    switch (host::next_key(wait, code)) {
        case host::KeyPoll::Key:
            kbd_press(code);
            return Fetch::Key;
        case host::KeyPoll::Ended:
            if (!break_at_end) return Fetch::Ended;
            kbd_press_break();
            return Fetch::Key;
        case host::KeyPoll::None:
            return Fetch::None;
    }
    return Fetch::None;
}

int wait_key(bool break_at_end) {
    InterruptsOn on;
    bool flushed = false;
    for (;;) {
        check_break();
        {
            host::EventGuard guard;
            u16 code;
            if (buffer_front(code, true)) return code;
            if (stuck()) return break_at_end ? 0 : -1;
        }
        if (!flushed) {
            dos::flush_all();
            host::display_flush();
            flushed = true;
        }
        if (fetch(true, break_at_end) == Fetch::Ended) return -1;
    }
}

}  // namespace

bool kbd_push(u16 code) {
    host::EventGuard guard;
    u16 t = tail(), next = advance(t);
    if (next == head()) return false;  // full: the BIOS would beep
    ww(BDA_SEG, t, code);
    ww(BDA_SEG, bda::KBD_TAIL, next);
    return true;
}

void kbd_press(u16 code) {
    host::EventGuard guard;
    g_controller = code;
    pic_request(1);
}

void kbd_press_break() {
    host::EventGuard guard;
    g_controller = BREAK;
    pic_request(1);
}

u16 read_key() {
    return u16(wait_key(true));
}

int read_key_or_end() {
    return wait_key(false);
}

Key peek_key() {
    InterruptsOn on;
    check_break();
    for (int round = 0; round < 2; round++) {
        {
            host::EventGuard guard;
            u16 code;
            if (buffer_front(code, false)) return Key{true, code};
            if (stuck()) return Key{};
        }
        if (round == 0 && fetch(false, true) == Fetch::None) break;
    }
    // Nothing waiting: the program is polling. Show what it has written and give the
    // CPU away for a moment, so that a poll loop does not spin a core.
    dos::flush_all();
    host::display_flush();
    host::nap();
    return Key{};
}

void idle() {
    Regs r;
    intr(0x28, r);
}

void keyboard_init() {
    host::EventGuard guard;
    ww(BDA_SEG, BUF_START, BUF_FIRST);
    ww(BDA_SEG, BUF_END, BUF_LIMIT);
    ww(BDA_SEG, bda::KBD_HEAD, BUF_FIRST);
    ww(BDA_SEG, bda::KBD_TAIL, BUF_FIRST);
    wb(BDA_SEG, bda::KBD_FLAGS, 0);
    wb(BDA_SEG, 0x71, 0);
    g_controller = NOTHING;
    host::keyboard_reset();
    set_vector(0x16, cpu_register(bios_int16));
}

}  // namespace pc::bios

namespace pc {

void bios_int09(Regs& r) {
    int key = bios::g_controller;
    bios::g_controller = bios::NOTHING;
    if (key == bios::BREAK) {
        ww(BDA_SEG, bios::bda::KBD_HEAD, rw(BDA_SEG, bios::bda::KBD_TAIL));
        bios::kbd_push(0x0000);
        wb(BDA_SEG, 0x71, u8(rb(BDA_SEG, 0x71) | 0x80));
        intr(0x1B, r);
    } else if (key != bios::NOTHING) {
        bios::kbd_push(u16(key));
    }
    outb(0x20, 0x20);
}

void bios_int16(Regs& r) {
    switch (r.ah()) {
        case 0x00:
        case 0x10:
            r.ax = bios::read_key();
            break;
        case 0x01:
        case 0x11: {
            bios::Key k = bios::peek_key();
            r.set_zf(!k.avail);
            if (k.avail) r.ax = k.code;
            break;
        }
        case 0x02:
            r.set_al(rb(BDA_SEG, bios::bda::KBD_FLAGS));
            break;
        default:
            break;
    }
}

}  // namespace pc
