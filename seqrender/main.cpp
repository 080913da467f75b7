// seqrender: art and captures rendered to pictures, pages, text and animations.
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "out/outfile.h"
#include "seqrender/cli.h"
#include "seqrender/jobs.h"
#include "seqrender/render.h"

namespace {

// Only ever goes from 0 to 1. A volatile sig_atomic_t is a type that a signal handler may set
// while the main code reads it.
volatile std::sig_atomic_t g_stop = 0;

void on_stop(int) {
    g_stop = 1;
}

bool stopped() {
    return g_stop != 0;
}

// Standard output, written as the bytes come.
class StdoutSink final : public out::ByteSink {
  public:
    using ByteSink::put;
    // A pipe or terminal may take fewer bytes than asked, so the loop moves on by what write()
    // returned: 10 bytes with 4 taken leave p 4 further on and n at 6. With n at 0 nothing is
    // written and the result is true.
    bool put(const char* p, size_t n) override {
        while (n > 0) {
            const ssize_t r = ::write(1, p, n);
            if (r < 0 && errno == EINTR) continue;
            if (r <= 0) return false;
            p += r;
            n -= static_cast<size_t>(r);
        }
        return true;
    }
};

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    sr::Args a;
    std::string err;
    switch (sr::parse_args(args, a, err)) {
        case sr::Parsed::Help:
            std::fputs(sr::help_text(), stdout);
            return 0;
        case sr::Parsed::Version:
            std::fputs(sr::version_text().c_str(), stdout);
            return 0;
        case sr::Parsed::Usage:
            std::fprintf(stderr, "seqrender: %s\nTry 'seqrender --help' for more information.\n",
                         err.c_str());
            return 2;
        case sr::Parsed::Run:
            break;
    }
    // A stop ends the run in order: no new file is begun, an output being written is dropped.
    struct sigaction sa = {};
    sa.sa_handler = on_stop;
    sigemptyset(&sa.sa_mask);
    // sa_flags is 0, without SA_RESTART, so a signal can end a blocked write with EINTR; put()
    // then tries again, and the stop is seen through stopped() instead.
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaction(sig, &sa, nullptr);
    out::set_stop_check(stopped);

    sr::Console console;
    console.err_is_tty = isatty(2) == 1;
    struct winsize ws = {};
    // A width of 0 means the terminal's size is not known; console.cols then keeps its default.
    if (console.err_is_tty && ioctl(2, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0)
        console.cols = ws.ws_col;
    StdoutSink out;
    console.stdout_sink = &out;
    return sr::run(a, sr::render, console);
}
