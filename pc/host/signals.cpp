#include "pc/host/signals.h"

#include <errno.h>
#include <signal.h>
#include <time.h>
#include <ucontext.h>
#include <unistd.h>

#include <initializer_list>

#include "pc/events.h"
#include "pc/host/divide.h"

namespace pc::host {

namespace {

bool g_installed = false;
// The 8253 tick's signal and timer, set when the signals are installed (SIGRTMIN is known
// only at run time).
int g_tick = 0;
timer_t g_timer;
pid_t g_timer_pid = 0;  // the process that made it: a forked child has none
sigset_t g_events;
volatile sig_atomic_t g_resizes = 0;
volatile sig_atomic_t g_continues = 0;
void (*g_before_stop)() = nullptr;
void (*g_after_continue)() = nullptr;

void on_event(int sig) {
    if (sig == g_tick)
        on_timer_signal();
    else if (sig == SIGINT)
        on_ctrl_c_signal(sig);
    else
        on_break_signal(sig);
}

void on_fpe(int, siginfo_t*, void* ctx) {
    auto* uc = static_cast<ucontext_t*>(ctx);
    Regs r;
#if defined(__x86_64__)
    greg_t* g = uc->uc_mcontext.gregs;
    r.ax = u16(g[REG_RAX]);
    r.bx = u16(g[REG_RBX]);
    r.cx = u16(g[REG_RCX]);
    r.dx = u16(g[REG_RDX]);
    r.si = u16(g[REG_RSI]);
    r.di = u16(g[REG_RDI]);
    r.bp = u16(g[REG_RBP]);
    r.flags = u16(g[REG_EFL]);
    r.ip = std::uintptr_t(g[REG_RIP]);
    r.ip_len = u8(divide_length(reinterpret_cast<const u8*>(r.ip)));
    // Only the instruction pointer goes back: the division wrote no register.
    g[REG_RIP] = greg_t(on_divide_fault(r));
#else
    // No way to step over the instruction here; the fault handler ends the program.
    (void)uc;
    on_divide_fault(r);
#endif
}

void on_winch(int) {
    g_resizes = g_resizes + 1;
}

// A stop (Ctrl-Z from outside, or kill -TSTP): the terminal gets its modes back while we
// are stopped, raw mode again when we go on. Both only from the terminal's foreground: a
// job continued in the background (bg) leaves the terminal to the shell, and the display
// draws everything again once it is back in the foreground (fg continues it once more).
void on_tstp(int) {
    int saved_errno = errno;
    if (g_before_stop) g_before_stop();
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    sigaction(SIGTSTP, &dfl, nullptr);
    sigset_t s;
    sigemptyset(&s);
    sigaddset(&s, SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &s, nullptr);
    raise(SIGTSTP);
    // Continued.
    sigprocmask(SIG_BLOCK, &s, nullptr);
    struct sigaction me {};
    me.sa_handler = on_tstp;
    sigemptyset(&me.sa_mask);
    me.sa_flags = SA_RESTART;
    sigaction(SIGTSTP, &me, nullptr);
    errno = saved_errno;
}

void on_cont(int) {
    int saved_errno = errno;
    if (g_after_continue) g_after_continue();
    g_continues = g_continues + 1;
    errno = saved_errno;
}

void set_handler(int sig, void (*fn)(int), const sigset_t& mask) {
    struct sigaction sa {};
    sa.sa_handler = fn;
    sa.sa_mask = mask;
    sa.sa_flags = SA_RESTART;
    sigaction(sig, &sa, nullptr);
}

void signals_install() {
    if (g_installed) return;
    g_installed = true;
    g_tick = tick_signal();
    sigemptyset(&g_events);
    for (int s : {SIGINT, SIGQUIT, SIGTERM, SIGHUP, g_tick}) sigaddset(&g_events, s);
    for (int s : {SIGINT, SIGQUIT, SIGTERM, SIGHUP, g_tick}) set_handler(s, on_event, g_events);

    struct sigaction fpe {};
    fpe.sa_sigaction = on_fpe;
    sigemptyset(&fpe.sa_mask);
    fpe.sa_flags = SA_SIGINFO;
    sigaction(SIGFPE, &fpe, nullptr);

    sigset_t none;
    sigemptyset(&none);
    set_handler(SIGWINCH, on_winch, none);
    set_handler(SIGTSTP, on_tstp, none);
    set_handler(SIGCONT, on_cont, none);
    set_handler(SIGPIPE, SIG_IGN, none);
}

class Signals : public HostEvents {
  public:
    void start() override { signals_install(); }
    bool block() override {
        sigset_t old;
        sigprocmask(SIG_BLOCK, &g_events, &old);
        return sigismember(&old, g_tick) == 1;
    }
    void restore(bool was_blocked) override {
        if (!was_blocked) sigprocmask(SIG_UNBLOCK, &g_events, nullptr);
    }
    void unblock() override { sigprocmask(SIG_UNBLOCK, &g_events, nullptr); }
};
Signals g_signals;

class Clock : public HostClock {
  public:
    std::uint64_t monotonic_us() override { return host::monotonic_us(); }
    u32 seconds_since_midnight() override {
        time_t now = time(nullptr);
        tm local{};
        if (!localtime_r(&now, &local)) return 0;
        return u32(local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec);
    }
    // A timer of the machine's own on the monotonic clock; made at the first period (one
    // per process), stopped by a period of 0.
    void timer_period(u32 period_us) override {
        const pid_t me = getpid();
        if (g_timer_pid != me) {
            if (period_us == 0) return;
            sigevent ev{};
            ev.sigev_notify = SIGEV_SIGNAL;
            ev.sigev_signo = tick_signal();
            if (timer_create(CLOCK_MONOTONIC, &ev, &g_timer) != 0) return;
            g_timer_pid = me;
        }
        itimerspec t{};
        t.it_interval.tv_sec = time_t(period_us / 1000000);
        t.it_interval.tv_nsec = long(period_us % 1000000) * 1000;
        t.it_value = t.it_interval;
        timer_settime(g_timer, 0, &t, nullptr);
    }
    void nap() override {
        timespec ts{0, 1000000};
        nanosleep(&ts, nullptr);
    }
};
Clock g_clock;

}  // namespace

int tick_signal() {
    return SIGRTMIN + 2;
}

HostEvents& signal_events() {
    return g_signals;
}

HostClock& system_clock() {
    return g_clock;
}

std::uint64_t monotonic_us() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return std::uint64_t(ts.tv_sec) * 1000000u + std::uint64_t(ts.tv_nsec) / 1000u;
}

void on_job_stop(void (*before_stop)(), void (*after_continue)()) {
    g_before_stop = before_stop;
    g_after_continue = after_continue;
}

unsigned resize_count() {
    return unsigned(g_resizes);
}
unsigned continue_count() {
    return unsigned(g_continues);
}

}  // namespace pc::host
