/*
 * Drives a tmux server through sh command lines. start chooses a socket and builds the command
 * prefix, and the other calls on the server go through run, which puts that prefix before its
 * arguments, so start has to come first. What the pane shows is fetched as text, and waiting means
 * asking again every 50 ms until the answer fits or the time is up.
 */
#include "support/tmux.h"

#include <chrono>
#include <cstdio>
#include <thread>

namespace testutil {

bool tmux_installed() {
    return shell("command -v tmux").status == 0;
}

std::string shell_quote(const std::string& s) {
    std::string q = "'";
    // A single quote closes the quoting, adds an escaped quote and opens it again: it's becomes
    // 'it'\''s'.
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

ShellResult shell(const std::string& cmd) {
    ShellResult r;
    // The redirection comes first so that it holds for the whole of cmd; put at the end, it would
    // cover only b in "a; b".
    FILE* p = popen(("exec 2>&1; " + cmd).c_str(), "r");
    if (!p) return r;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
    r.status = pclose(p);
    return r;
}

std::string shell_out(const std::string& cmd, int* status) {
    const ShellResult r = shell(cmd);
    if (status) *status = r.status;
    return r.out;
}

Tmux::Tmux() = default;

Tmux::~Tmux() {
    // An empty prefix means start was never called, and there is no server to end.
    if (!tmux_.empty()) run("kill-server");
}

bool Tmux::start(int cols, int rows, const std::string& command) {
    error_.clear();
    // Under load a server can fail to come up once; each try gets a fresh socket.
    for (int tries = 0; tries < 3; tries++) {
        if (!tmux_.empty()) run("kill-server");
        // The count goes on over later calls of start: after sock0 a second start takes sock1.
        tmux_ = "env -u TMUX -u TMUX_TMPDIR tmux -u -S " +
                shell_quote(dir_.file("sock" + std::to_string(attempt_++))) + " -f /dev/null ";
        ShellResult r = run("new-session -d -x " + std::to_string(cols) + " -y " +
                            std::to_string(rows) + " -s t " + shell_quote(command));
        if (r.status == 0 && wait_until([&] { return run("has-session -t t").status == 0; }, 10))
            return true;
        error_ += r.out;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    // No text was gathered when new-session succeeded silently but has-session did not.
    if (error_.empty()) error_ = "the session did not appear";
    return false;
}

ShellResult Tmux::run(const std::string& args) const {
    return shell(tmux_ + args);
}

std::string Tmux::screen(bool colours) const {
    return run(std::string("capture-pane -p ") + (colours ? "-e " : "") + "-t t").out;
}

std::string Tmux::history() const {
    return run("capture-pane -p -S - -t t").out;
}

std::string Tmux::cursor() const {
    std::string s = run("display -p -t t '#{cursor_x} #{cursor_y}'").out;
    while (!s.empty() && s.back() == '\n') s.pop_back();
    return s;
}

bool Tmux::resize(int cols, int rows) const {
    return run("resize-window -t t -x " + std::to_string(cols) + " -y " + std::to_string(rows))
               .status == 0;
}

bool Tmux::wait_for(const std::string& text, double seconds) const {
    return wait_until([&] { return screen().find(text) != std::string::npos; }, seconds);
}

bool Tmux::wait_until(const std::function<bool()>& test, double seconds) {
    auto until = std::chrono::steady_clock::now() +
                 std::chrono::milliseconds(static_cast<long>(seconds * 1000));
    for (;;) {
        // Tested before the clock is read, so the test runs at least once, even with 0 seconds.
        if (test()) return true;
        if (std::chrono::steady_clock::now() >= until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

}  // namespace testutil
