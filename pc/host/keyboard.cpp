#include "pc/host/keyboard.h"

#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include "pc/bios/sink.h"
#include "pc/host/keyboard_codes.h"
#include "pc/host/signals.h"
#include "pc/host/tty.h"

namespace pc::host {

namespace {

// How long a lone Esc waits for the rest of a sequence, and how long the bytes inside a
// sequence (or a UTF-8 character) may lag behind each other.
constexpr int ESC_MS = 50;
constexpr int SEQ_MS = 100;

int g_fd = 0;
bool g_decided = false;  // g_terminal known
bool g_terminal = false;
bool g_ended = false;
int g_pushback = -1;  // a byte read while looking for the end of the previous key

termios g_saved{};
termios g_raw{};       // while the program works: the suspend key stops the job
termios g_raw_keys{};  // while it waits for a key: Ctrl-Z is a key
// The program asks for keys (it waits, or polls for one); until a key is handed over, or
// it has not asked for a while.
volatile sig_atomic_t g_asking = 0;
std::uint64_t g_asked_us = 0;
constexpr std::uint64_t ASKING_US = 250000;
volatile bool g_attached = false;
// Raw mode was due while the job ran in the background; set once it is in the foreground.
volatile sig_atomic_t g_raw_owed = 0;
u8 g_erase = 0x7F;

bool (*g_wait_hook)() = nullptr;
void (*g_redraw)() = nullptr;  // draws the screen again in full
bool g_wait_told = false;
bool g_redraw_owed = false;   // the hook wrote over the display during the wait
bool g_polled_empty = false;  // the last ask was a poll that found nothing

enum : int { TIMEOUT = -1, ENDED = -2, INTERRUPTED = -3 };

int read_one() {
    u8 b = 0;
    ssize_t n = ::read(g_fd, &b, 1);
    if (n == 1) return b;
    if (n < 0 && errno == EINTR) return INTERRUPTED;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return TIMEOUT;
    return ENDED;
}

// The next byte: waiting forever (ms < 0, a signal cuts it short), not at all (0), or up
// to ms milliseconds (signals do not cut that short).
int get_byte(int ms) {
    if (g_pushback >= 0) {
        int b = g_pushback;
        g_pushback = -1;
        return b;
    }
    if (g_terminal && tty_in_background(g_fd)) {
        // While the job runs in the background what is typed is the shell's: nothing is
        // read (a read would stop the job, or take the shell's input). A wait is cut into
        // short ones, so that the key comes once the job is in the foreground again.
        if (ms >= 0) return TIMEOUT;
        if (poll(nullptr, 0, 50) < 0) return INTERRUPTED;
        return TIMEOUT;
    }
    std::uint64_t deadline = monotonic_us() + std::uint64_t(ms > 0 ? ms : 0) * 1000;
    for (;;) {
        int wait = ms;
        if (ms > 0) {
            std::uint64_t now = monotonic_us();
            wait = now >= deadline ? 0 : int((deadline - now + 999) / 1000);
        }
        pollfd p{g_fd, POLLIN, 0};
        int n = poll(&p, 1, wait);
        if (n < 0) {
            if (errno != EINTR) return ENDED;
            if (ms < 0) return INTERRUPTED;
            continue;
        }
        if (n == 0) return TIMEOUT;
        if (p.revents & POLLNVAL) return ENDED;
        int b = read_one();
        if (b == INTERRUPTED && ms >= 0) continue;
        return b;
    }
}

// A byte that follows inside a sequence; ENDED marks the input for the next request.
int next_in_sequence(int ms) {
    int b = get_byte(ms);
    if (b == ENDED) g_ended = true;
    return b < 0 ? TIMEOUT : b;
}

int decode_utf8(int lead) {
    // Continuation bytes to come, and the lead byte's bits of the code point.
    int more;
    if (lead >= 0xC2 && lead <= 0xDF)
        more = 1;
    else if (lead >= 0xE0 && lead <= 0xEF)
        more = 2;
    else if (lead >= 0xF0 && lead <= 0xF4)
        more = 3;
    else
        return -1;
    u32 cp = u32(lead & (0x3F >> more));
    while (more--) {
        int b = next_in_sequence(SEQ_MS);
        if (b < 0) return -1;
        if ((b & 0xC0) != 0x80) {
            g_pushback = b;
            return -1;
        }
        cp = (cp << 6) | u32(b & 0x3F);
    }
    int ch = unicode_to_cp437(cp);
    return ch < 0 ? -1 : ch;
}

// After ESC [ (CSI): parameters, then the final byte.
int decode_csi() {
    int params[4] = {0, 0, 0, 0};
    int count = 0;
    bool any = false;
    for (int len = 0; len < 32; len++) {
        int b = next_in_sequence(SEQ_MS);
        if (b < 0) return -1;
        if (len == 0 && b == '[') {  // the Linux console's F1..F5: ESC [ [ A..E
            int f = next_in_sequence(SEQ_MS);
            return f >= 'A' && f <= 'E' ? function_key(f - 'A' + 1, 1) : -1;
        }
        if (b >= '0' && b <= '9') {
            if (count == 0) count = 1;
            if (count <= 4 && params[count - 1] < 10000)
                params[count - 1] = params[count - 1] * 10 + (b - '0');
            any = true;
            continue;
        }
        if (b == ';' || b == ':') {
            if (count == 0) count = 1;
            count++;
            continue;
        }
        if (b < 0x40 || b > 0x7E) continue;  // private markers and intermediates
        int mod = count >= 2 ? params[1] : 1;
        return csi_key(u8(b), any ? params[0] : -1, mod, count >= 3 ? params[2] : 0);
    }
    return -1;
}

// After ESC O (SS3): an optional modifier, then the final byte.
int decode_ss3() {
    int mod = 0;
    for (int len = 0; len < 8; len++) {
        int b = next_in_sequence(len == 0 ? ESC_MS : SEQ_MS);
        if (b < 0) return len == 0 ? alt_key('O') : -1;
        if (b >= '0' && b <= '9') {
            mod = mod * 10 + (b - '0');
            continue;
        }
        if (b == ';') continue;
        return ss3_key(u8(b), mod ? mod : 1);
    }
    return -1;
}

int decode_escape() {
    int b = next_in_sequence(ESC_MS);
    if (b < 0) return 0x011B;
    if (b == '[') return decode_csi();
    if (b == 'O') return decode_ss3();
    if (b == 0x1B || b >= 0x80) {
        // Esc pressed twice, or Esc before a character: each is a key of its own.
        g_pushback = b;
        return 0x011B;
    }
    return alt_key(u8(b), g_erase);
}

int decode_terminal(int b) {
    if (b == 0x1B) return decode_escape();
    if (b >= 0x80) return decode_utf8(b);
    return terminal_byte_key(u8(b), g_erase);
}

void decide() {
    if (g_decided) return;
    g_terminal = isatty(g_fd) == 1;
    g_decided = true;
}

// The first wait for a key from the terminal goes to the hook. A key at hand, or input
// that has ended, is no wait; nor is a terminal in the background, where nothing can be
// typed for us (the wait is told once the job is in the foreground).
void note_wait(bool wait) {
    if (g_wait_told || !g_wait_hook || !g_terminal || g_ended || g_pushback >= 0) return;
    if (tty_in_background(g_fd)) return;
    pollfd p{g_fd, POLLIN, 0};
    if (poll(&p, 1, 0) != 0) {
        g_polled_empty = false;
        return;
    }
    if (!wait && !g_polled_empty) {
        g_polled_empty = true;
        return;
    }
    g_wait_told = true;
    g_redraw_owed = g_wait_hook();
}

class Source : public bios::KeySource {
  public:
    KeyPoll next_key(bool wait, u16& code) override { return host::next_key(wait, code); }
    void reset() override { keyboard_reset(); }
};
Source g_source;

}  // namespace

bios::KeySource& keyboard_source() {
    return g_source;
}

void keyboard_attach() {
    if (g_attached) return;
    if (!isatty(0) || tcgetpgrp(0) != getpgrp()) return;
    if (tcgetattr(0, &g_saved) != 0) return;
    g_raw = g_saved;
    g_raw.c_lflag &= ~tcflag_t(ICANON | ECHO | ECHONL | IEXTEN);
    g_raw.c_lflag |= ISIG;
    g_raw.c_iflag &= ~tcflag_t(ICRNL | INLCR | IGNCR | IXON | ISTRIP);
    g_raw.c_cc[VMIN] = 1;
    g_raw.c_cc[VTIME] = 0;
    g_raw_keys = g_raw;
    g_raw_keys.c_cc[VSUSP] = _POSIX_VDISABLE;  // Ctrl-Z is the key 2C1Ah, as on a PC
    if (g_saved.c_cc[VERASE] == 0x08 || g_saved.c_cc[VERASE] == 0x7F)
        g_erase = g_saved.c_cc[VERASE];
    g_attached = true;
    keyboard_term_raw();
}

void keyboard_detach() {
    if (!g_attached) return;
    keyboard_term_restore();
    g_attached = false;
    g_asking = 0;
}

// Only from the terminal's foreground: in the background the modes are the shell's, and
// a change would stop the job with SIGTTOU.
void keyboard_term_restore() {
    if (!g_attached) return;
    g_raw_owed = 0;
    if (!tty_in_background(0)) tcsetattr(0, TCSANOW, &g_saved);
}

void keyboard_term_raw() {
    if (!g_attached) return;
    if (tty_in_background(0)) {
        g_raw_owed = 1;
        return;
    }
    g_raw_owed = 0;
    tcsetattr(0, TCSANOW, g_asking ? &g_raw_keys : &g_raw);
}

namespace {

// Ctrl-Z a key while the program asks for one, the suspend key otherwise: one change of the
// terminal's modes when the asking starts and one when it ends, none for each poll.
void set_asking(bool on) {
    if (on) g_asked_us = monotonic_us();
    if (!g_attached || bool(g_asking) == on) return;
    sigset_t tstp, old;
    sigemptyset(&tstp);
    sigaddset(&tstp, SIGTSTP);
    sigprocmask(SIG_BLOCK, &tstp, &old);
    g_asking = on;
    keyboard_term_raw();
    sigprocmask(SIG_SETMASK, &old, nullptr);
}

}  // namespace

void keyboard_term_reclaim() {
    // A program that polled and went back to work without a key.
    if (g_asking && monotonic_us() - g_asked_us > ASKING_US) set_asking(false);
    if (!g_raw_owed) return;
    // A stop between the test and the change would set raw mode from the background.
    sigset_t tstp, old;
    sigemptyset(&tstp);
    sigaddset(&tstp, SIGTSTP);
    sigprocmask(SIG_BLOCK, &tstp, &old);
    if (g_raw_owed) keyboard_term_raw();
    sigprocmask(SIG_SETMASK, &old, nullptr);
}

KeyPoll next_key(bool wait, u16& code) {
    decide();
    keyboard_term_reclaim();
    if (g_terminal) set_asking(true);
    note_wait(wait);
    for (;;) {
        if (g_ended && g_pushback < 0) return KeyPoll::Ended;
        int b = get_byte(wait ? -1 : 0);
        if (b == TIMEOUT || b == INTERRUPTED) {
            // A wait cut short (a timer tick, a continue after a stop, a wait in the
            // background): the screen stays drawn, and is drawn again in full once the
            // job is back in the foreground. The program is still asking.
            if (g_terminal) set_asking(true);
            if (wait) bios::video_flush();
            return KeyPoll::None;
        }
        if (b == ENDED) {
            g_ended = true;
            return KeyPoll::Ended;
        }
        int k = g_terminal ? decode_terminal(b) : pipe_byte_key(u8(b));
        if (k >= 0) {
            if (g_redraw_owed) {
                g_redraw_owed = false;
                if (g_redraw) g_redraw();
            }
            code = u16(k);
            set_asking(false);
            return KeyPoll::Key;
        }
        // A sequence that names no key: look for the next one.
    }
}

bool keyboard_ended() {
    return g_ended && g_pushback < 0;
}

void keyboard_on_first_wait(bool (*hook)(), void (*redraw)()) {
    g_wait_hook = hook;
    g_redraw = redraw;
    g_wait_told = false;
    g_redraw_owed = false;
    g_polled_empty = false;
}

void keyboard_reset() {
    g_fd = 0;
    g_decided = false;
    g_ended = false;
    g_pushback = -1;
}

void keyboard_use_fd(int fd, bool terminal) {
    g_fd = fd;
    g_terminal = terminal;
    g_decided = true;
    g_ended = false;
    g_pushback = -1;
}

}  // namespace pc::host
