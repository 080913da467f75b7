// The BIOS keyboard: the 15-key buffer in the data area (head 1Ah, tail 1Ch, words from
// 1Eh to 3Dh), the int 09h handler that stores what the keyboard controller holds, the
// int 16h services and the DOS idle call.
//
// Keys come from the host keyboard only when the program asks for one: a request with an
// empty buffer takes the next key press from standard input, which reaches the buffer the
// way a real one does, through IRQ 1 and the int 09h chain. Once input has ended for
// good, every request with an empty buffer is answered as a Ctrl-Break.
#include "pc/bios.h"
#include "pc/bios/sink.h"
#include "pc/breaks.h"
#include "pc/clock.h"
#include "pc/cpu.h"
#include "pc/devices.h"
#include "pc/memory.h"
#include "pc/pic.h"

namespace pc::bios {

namespace {

constexpr u16 BUF_FIRST = bda::KBD_BUF;
constexpr u16 BUF_LIMIT = bda::KBD_BUF + 32;

// The keyboard controller's output: a key waiting for the int 09h handler.
constexpr int NOTHING = -1;
constexpr int BREAK = 0x10000;
volatile int g_controller = NOTHING;

void (*g_before_wait)() = nullptr;
void before_wait() {
    if (g_before_wait) g_before_wait();
}

u16 head() {
    return rw(BDA_SEG, bda::KBD_HEAD);
}
u16 tail() {
    return rw(BDA_SEG, bda::KBD_TAIL);
}

u16 advance(u16 p) {
    u16 start = rw(BDA_SEG, bda::KBD_BUF_START), end = rw(BDA_SEG, bda::KBD_BUF_END);
    // A program may have moved the buffer; keep it sane.
    if (start < BUF_FIRST || end > BUF_LIMIT || start + 4 > end) {
        start = BUF_FIRST;
        end = BUF_LIMIT;
    }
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

// No host: input has ended.
class NoKeys : public KeySource {
  public:
    KeyPoll next_key(bool, u16&) override { return KeyPoll::Ended; }
    void reset() override {}
};
NoKeys g_no_keys;
KeySource* g_keys = &g_no_keys;

enum class Fetch { Key, None, Ended };

// One request with an empty buffer: a key press from the host, or at the end of input a
// Ctrl-Break (when break_at_end).
Fetch fetch(bool wait, bool break_at_end) {
    u16 code = 0;
    switch (g_keys->next_key(wait, code)) {
        case KeyPoll::Key:
            kbd_press(code);
            return Fetch::Key;
        case KeyPoll::Ended:
            if (!break_at_end) return Fetch::Ended;
            kbd_press_break();
            return Fetch::Key;
        case KeyPoll::None:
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
            EventGuard guard;
            u16 code;
            if (buffer_front(code, true)) return code;
            if (stuck()) return break_at_end ? 0 : -1;
        }
        if (!flushed) {
            before_wait();
            video_flush();
            flushed = true;
        }
        if (fetch(true, break_at_end) == Fetch::Ended) return -1;
    }
}

}  // namespace

void set_before_wait(void (*hook)()) {
    g_before_wait = hook;
}

bool kbd_push(u16 code) {
    EventGuard guard;
    u16 t = tail(), next = advance(t);
    if (next == head()) return false;  // full: the BIOS would beep
    ww(BDA_SEG, t, code);
    ww(BDA_SEG, bda::KBD_TAIL, next);
    return true;
}

void kbd_press(u16 code) {
    EventGuard guard;
    g_controller = code;
    pic_request(1);
}

void kbd_press_break() {
    EventGuard guard;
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
            EventGuard guard;
            u16 code;
            if (buffer_front(code, false)) return Key{true, code};
            if (stuck()) return Key{};
        }
        if (round == 0 && fetch(false, true) == Fetch::None) break;
    }
    // Nothing waiting: the program is polling. Show what it has written and give the
    // CPU away for a moment, so that a poll loop does not spin a core.
    before_wait();
    video_flush();
    host_clock().nap();
    return Key{};
}

void idle() {
    Regs r;
    intr(0x28, r);
}

void keyboard_init() {
    EventGuard guard;
    ww(BDA_SEG, bda::KBD_BUF_START, BUF_FIRST);
    ww(BDA_SEG, bda::KBD_BUF_END, BUF_LIMIT);
    ww(BDA_SEG, bda::KBD_HEAD, BUF_FIRST);
    ww(BDA_SEG, bda::KBD_TAIL, BUF_FIRST);
    wb(BDA_SEG, bda::KBD_FLAGS, 0);
    wb(BDA_SEG, bda::BREAK_FLAG, 0);
    g_controller = NOTHING;
    g_keys->reset();
    set_vector(0x16, cpu_register(int16));
}

void set_key_source(KeySource* source) {
    g_keys = source ? source : &g_no_keys;
}

void int09(Regs& r) {
    int key = g_controller;
    g_controller = NOTHING;
    if (key == BREAK) {
        ww(BDA_SEG, bda::KBD_HEAD, rw(BDA_SEG, bda::KBD_TAIL));
        kbd_push(0x0000);
        wb(BDA_SEG, bda::BREAK_FLAG, u8(rb(BDA_SEG, bda::BREAK_FLAG) | 0x80));
        intr(0x1B, r);
    } else if (key != NOTHING) {
        kbd_push(u16(key));
    }
    outb(0x20, 0x20);
}

void int16(Regs& r) {
    switch (r.ah()) {
        case 0x00:
        case 0x10:
            r.ax = read_key();
            break;
        case 0x01:
        case 0x11: {
            Key k = peek_key();
            r.set_zf(!k.avail);
            if (k.avail) r.ax = k.code;
            break;
        }
        case 0x02:
            r.set_al(rb(BDA_SEG, bda::KBD_FLAGS));
            break;
        default:
            break;
    }
}

}  // namespace pc::bios
