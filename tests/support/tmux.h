// A tmux server of a test's own, for tests of what a person sees on a terminal.
//
// Each server listens on a socket in a temporary directory of its own and reads no
// configuration; the tmux settings of the environment (TMUX, TMUX_TMPDIR) are left out, so
// that tests run in parallel, or from inside a tmux session, never meet another server.
// A socket is never used again after its server was told to end: a client that meets a
// server still on its way out fails to start a session.
#pragma once
#include <functional>
#include <string>

#include "support/testutil.h"

namespace testutil {

// True when tmux can be run (make deps installs it).
bool tmux_installed();

// A word for sh: the text in single quotes.
std::string shell_quote(const std::string& s);

struct ShellResult {
    int status = -1;  // as pclose gives it
    std::string out;  // standard output and standard error
};
// Runs a command with sh; the result holds both of its outputs.
ShellResult shell(const std::string& cmd);
// The same, giving both outputs in one, and the status in *status when asked.
std::string shell_out(const std::string& cmd, int* status = nullptr);

class Tmux {
  public:
    Tmux();
    ~Tmux();
    Tmux(const Tmux&) = delete;
    Tmux& operator=(const Tmux&) = delete;

    // Starts session "t", a window of cols x rows running the sh command, and waits until
    // the session is there. False, with what tmux said in error(), when it does not start.
    bool start(int cols, int rows, const std::string& command);
    const std::string& error() const { return error_; }

    // A tmux command on this server (the arguments as sh words).
    ShellResult run(const std::string& args) const;
    // The visible pane, one line per row; with colours as SGR sequences.
    std::string screen(bool colours = false) const;
    // The pane's history and the visible pane, oldest line first.
    std::string history() const;
    // The cursor, "x y" counted from 0.
    std::string cursor() const;
    // Gives the window (and its pane) a new size.
    bool resize(int cols, int rows) const;
    // Waits until the visible pane shows the text; false after the timeout.
    bool wait_for(const std::string& text, double seconds = 20) const;
    // Waits until the test holds; false after the timeout.
    static bool wait_until(const std::function<bool()>& test, double seconds = 20);

  private:
    TempDir dir_;
    std::string tmux_;  // the command prefix for this server
    int attempt_ = 0;
    std::string error_;
};

}  // namespace testutil
