// The host display. It draws from the main thread only: as the BIOS's display sink it hears
// of every 64th change of the screen, reads a coarse clock then and draws a frame when one
// is due (at most about 60 a second).
// Drawing compares the shown screen with the renderer's shadow and sends only the cells
// that changed. On a terminal smaller than the screen the renderer shows the part around
// the cursor; a resize (SIGWINCH, counted by the handler) redraws everything at the next
// frame, or at once when the program waits for a key (the wait wakes and flushes).
#include "pc/host/display.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "out/terminal.h"
#include "pc/bios/sink.h"
#include "pc/host/options.h"
#include "pc/host/screen.h"
#include "pc/host/signals.h"
#include "pc/host/tty.h"

namespace pc::host {

namespace {

constexpr long long FRAME_NS = 16'000'000;

// What a terminal smaller than the screen kept from view. Each frame, a row out of view
// (or wider than the part shown) is owed while its text is none that a row in view shows
// now or showed in the frame before (rows scroll up through the view); a row owed that
// changes before it comes into view was never seen.
struct Unseen {
    std::vector<std::uint64_t> shown;        // per row: the text last known seen there
    std::vector<std::uint64_t> owed;         // per row: the text not seen yet, or 0
    std::vector<std::uint64_t> now, before;  // the texts in view, this frame and the last
    bool lost = false;
    bool last_fit = true;

    void reset() { *this = Unseen{}; }

    // A row's text (0 for a row that shows nothing), and the columns its text spans.
    static std::uint64_t text(const out::Cells& s, int r, int& first, int& last) {
        const u8* p = s.row(r);
        std::uint64_t h = 1469598103934665603ull;
        first = -1;
        last = -1;
        for (int c = 0; c < s.cols; c++) {
            const u8 ch = p[2 * c], attr = p[2 * c + 1];
            const bool blank = ch == 0 || ch == ' ' || ch == 0xFF;
            if (blank && (s.mono || !(attr & 0x70))) continue;
            if (first < 0) first = c;
            last = c;
        }
        if (first < 0) return 0;
        for (int c = 0; c < 2 * s.cols; c++) h = (h ^ p[c]) * 1099511628211ull;
        return h ? h : 1;
    }

    void frame(const out::Cells& s, const out::Renderer& view, int rows, int cols) {
        last_fit = !view.clipped();
        const size_t n = size_t(s.rows);
        if (shown.size() != n) {
            shown.assign(n, 0);
            owed.assign(n, 0);
        }
        std::swap(now, before);
        now.clear();
        std::vector<std::uint64_t> out_of_view(n, 0);
        std::vector<bool> hidden(n, false);
        const int top = view.view_top(), left = view.view_left();
        for (int r = 0; r < s.rows; r++) {
            int first, last;
            const std::uint64_t h = text(s, r, first, last);
            const bool whole =
                r >= top && r < top + rows && (h == 0 || (first >= left && last < left + cols));
            if (whole) {
                shown[size_t(r)] = h;
                if (h) now.push_back(h);
            } else {
                hidden[size_t(r)] = true;
                out_of_view[size_t(r)] = h;
            }
        }
        auto in = [](const std::vector<std::uint64_t>& v, std::uint64_t h) {
            return std::find(v.begin(), v.end(), h) != v.end();
        };
        for (size_t r = 0; r < n; r++) {
            const std::uint64_t h = out_of_view[r];
            if (!hidden[r]) {
                owed[r] = 0;
                continue;
            }
            if (owed[r] && owed[r] != h) lost = true;
            owed[r] = 0;
            if (!h || h == shown[r]) continue;
            if (in(now, h) || in(before, h))
                shown[r] = h;
            else
                owed[r] = h;
        }
    }

    // True when the last frame did not fit and a row's text was never in view.
    bool any() const {
        if (last_fit) return false;
        return lost || std::any_of(owed.begin(), owed.end(), [](std::uint64_t h) { return h; });
    }
};

struct Display {
    bool active = false;  // drawing on a terminal
    bool detached = false;
    int fd = -1;
    bool own_fd = false;
    dev_t rdev = 0;
    bool controlling = false;  // drawing on /dev/tty: the session's controlling terminal
    out::Renderer renderer;
    long long last_ns = 0;
    bool bell = false;
    std::string out;
    out::Cells cells;
    unsigned continues = 0;  // continue_count() when last drawn
    unsigned resizes = 0;    // resize_count() when last drawn
    int need_rows = 0;       // the largest screen a frame of which did not fit, or 0
    int need_cols = 0;
    int term_rows = 24, term_cols = 80;  // the size the renderer was last given
    Unseen unseen;
    bool background = false;  // the last frame was skipped: the job ran in the background
};
Display g;
void (*g_before_draw)() = nullptr;

// For the stop handler: the terminal and the rows drawn on it (-1: nothing to undo).
volatile sig_atomic_t g_leave_fd = -1;
volatile sig_atomic_t g_leave_rows = -1;

long long now_ns() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
    return ts.tv_sec * 1'000'000'000LL + ts.tv_nsec;
}

bool write_all(int fd, const char* p, size_t n) {
    while (n) {
        ssize_t w = ::write(fd, p, n);
        if (w > 0) {
            p += w;
            n -= size_t(w);
        } else if (w < 0 && errno == EINTR) {
            continue;
        } else if (w < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // The terminal may share a non-blocking open file with standard input.
            pollfd pf{fd, POLLOUT, 0};
            if (poll(&pf, 1, 2000) <= 0) return false;
        } else {
            return false;
        }
    }
    return true;
}

// Sends to the terminal. SIGTTOU is held off meanwhile: a stop and bg in the middle of a
// frame lets the rest of it through instead of stopping the job again (with tostop set).
bool send(const std::string& s) {
    if (s.empty()) return true;
    sigset_t ttou, old;
    sigemptyset(&ttou);
    sigaddset(&ttou, SIGTTOU);
    sigprocmask(SIG_BLOCK, &ttou, &old);
    bool ok = write_all(g.fd, s.data(), s.size());
    sigprocmask(SIG_SETMASK, &old, nullptr);
    return ok;
}

void lose_terminal() {
    g_leave_rows = -1;
    g_leave_fd = -1;
    if (g.own_fd) close(g.fd);
    g.active = false;
    g.fd = -1;
    g.own_fd = false;
}

void draw() {
    // After a stop the shell has used the terminal: the next frame starts over. In the
    // background the terminal is left to the shell, and drawn in full when we come back.
    if (continue_count() != g.continues) {
        g.continues = continue_count();
        g.renderer.restart();
    }
    if (tty_in_background(g.fd)) {
        g.background = true;
        return;
    }
    if (g.background) {
        g.background = false;
        g.renderer.restart();
    }
    if (g_before_draw) g_before_draw();
    // A resize may have moved or reflowed what the terminal shows: draw every cell.
    if (resize_count() != g.resizes) {
        g.resizes = resize_count();
        g.renderer.invalidate();
    }
    winsize ws{};
    if (ioctl(g.fd, TIOCGWINSZ, &ws) == 0 && ws.ws_row && ws.ws_col) {
        g.renderer.set_size(ws.ws_row, ws.ws_col);
        g.term_rows = ws.ws_row;
        g.term_cols = ws.ws_col;
    }
    read_screen(g.cells);
    const out::Cells& s = g.cells;
    g.out.clear();
    g.renderer.render(s, g.out);
    if (g.renderer.clipped()) {
        if (s.rows > g.need_rows) g.need_rows = s.rows;
        if (s.cols > g.need_cols) g.need_cols = s.cols;
    }
    g.unseen.frame(s, g.renderer, g.term_rows, g.term_cols);
    if (g.bell) {
        g.out += '\a';
        g.bell = false;
    }
    if (!send(g.out)) {
        lose_terminal();
        return;
    }
    g_leave_rows = g.renderer.started() ? g.renderer.drawn_rows() : -1;
}

void attach(int fd, bool own) {
    struct stat st;
    if (fstat(fd, &st) != 0) {
        if (own) close(fd);
        return;
    }
    g.fd = fd;
    g.own_fd = own;
    g.rdev = st.st_rdev;
    g.controlling = own;
    g.renderer = out::Renderer{};
    g.continues = continue_count();
    g.resizes = resize_count();
    g.need_rows = g.need_cols = 0;
    g.term_rows = 24;
    g.term_cols = 80;
    g.unseen.reset();
    g.background = false;
    g_leave_rows = -1;
    g_leave_fd = fd;
    g.bell = false;
    g.active = true;
    bios::sink_listen(true);
    g.detached = false;
    g.last_ns = now_ns();
    draw();
}

}  // namespace

void display_before_draw(void (*f)()) {
    g_before_draw = f;
}

bool display_active() {
    return g.active;
}

void display_frame_due() {
    if (!g.active) return;
    long long t = now_ns();
    if (t - g.last_ns < FRAME_NS) return;
    g.last_ns = t;
    draw();
}

void display_flush() {
    if (!g.active) return;
    g.last_ns = now_ns();
    draw();
}

void display_redraw() {
    if (g.active) g.renderer.restart();
}

void display_bell() {
    if (g.active) g.bell = true;
}

bool display_draws_on(int fd) {
    if (!g.active || fd < 0 || !isatty(fd)) return false;
    struct stat st;
    if (fstat(fd, &st) == 0 && st.st_rdev == g.rdev) return true;
    // /dev/tty has a device number of its own; the terminal behind it is the one whose
    // session is ours.
    if (!g.controlling) return false;
    pid_t sid = tcgetsid(fd);
    return sid != -1 && sid == getsid(0);
}

void display_term_restore() {
    int fd = g_leave_fd;
    int rows = g_leave_rows;
    if (fd < 0 || rows < 0 || tty_in_background(fd)) return;
    g_leave_rows = -1;
    char buf[out::LEAVE_TEXT_MAX];
    int n = out::leave_text(rows, buf);
    for (int done = 0; done < n;) {
        ssize_t w = ::write(fd, buf + done, size_t(n - done));
        if (w > 0)
            done += int(w);
        else if (!(w < 0 && errno == EINTR))
            break;
    }
}

void display_attach_fd(int fd) {
    if (g.active || fd < 0 || !isatty(fd)) return;
    attach(fd, false);
}

void display_attach() {
    if (g.active) return;
    g.detached = false;
    DisplayMode mode = host_options().display;
    if (mode == DisplayMode::None) return;
    // Standard output on a terminal is drawn on directly (for tty too: it is then the
    // console); otherwise the process's terminal, when it has one.
    if (isatty(1)) {
        attach(1, false);
        return;
    }
    int fd = open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return;
    if (!isatty(fd)) {
        close(fd);
        return;
    }
    attach(fd, true);
}

void display_detach() {
    if (g.detached) return;
    g.detached = true;
    if (g.active) {
        draw();
        if (g.active) {
            g.out.clear();
            if (!tty_in_background(g.fd)) g.renderer.finish(g.out);
            send(g.out);
            lose_terminal();
        }
    }
    // Said once, below the final screen, where it is not drawn over; only when the last
    // frame did not fit and something on the screen was never in view.
    const bool unseen = g.unseen.any();
    g.unseen.reset();
    if (g.need_rows && !unseen) g.need_rows = g.need_cols = 0;
    if (g.need_rows) {
        std::fprintf(stderr,
                     "%s: the screen needs a terminal of %d columns and %d rows to be seen "
                     "whole; a smaller one shows the part around the cursor\n",
                     program_invocation_short_name, g.need_cols, g.need_rows);
        std::fflush(stderr);
        g.need_rows = g.need_cols = 0;
    }
}

}  // namespace pc::host
