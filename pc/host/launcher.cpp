#include "pc/host/launcher.h"

#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "pc/bios/sink.h"
#include "pc/clock.h"
#include "pc/cpu.h"
#include "pc/dos/con.h"
#include "pc/dos/hostfs.h"
#include "pc/dos/psp.h"
#include "pc/events.h"
#include "pc/host/cmdline.h"
#include "pc/host/display.h"
#include "pc/host/hostfile.h"
#include "pc/host/keyboard.h"
#include "pc/host/settings.h"
#include "pc/host/signals.h"
#include "pc/host/terminal.h"
#include "pc/machine.h"

extern char** environ;

namespace pc::host {

namespace {

// The host path of the running program, resolved.
std::string program_path(const char* argv0) {
    char buf[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n > 0) return std::string(buf, size_t(n));
    if (argv0 && realpath(argv0, buf)) return buf;
    return argv0 ? argv0 : "";
}

class Console : public con::Terminal {
  public:
    bool shows(int hostfd) override { return display_draws_on(hostfd); }
};
Console g_console;

// The display and the keyboard, attached at the start.
class Attached : public Session {
  public:
    void detach() override {
        events_stopping();
        keyboard_detach();
        display_detach();
    }
    void restore_now() override { keyboard_term_restore(); }
};
Attached g_attached;

}  // namespace

void install() {
    set_host_events(&signal_events());
    set_host_clock(&system_clock());
    bios::set_key_source(&keyboard_source());
    dos::set_hostfs(&host_files());
    bios::set_video_sink(&display_sink());
    con::set_terminal(&g_console);
}

u16 build_psp(int argc, char** argv) {
    CommandLine cl = command_line(argc, argv);
    if (!cl.reason.empty()) {
        std::fputs(refusal(argc > 0 ? argv[0] : nullptr, cl).c_str(), stderr);
        pc::shutdown(2);
    }
    return dos::build_psp(cl.tail, environ, program_path(argc > 0 ? argv[0] : nullptr));
}

void boot(int argc, char** argv) {
    guard_standard_descriptors();
    load_settings_from_env();
    install();
    pc::init();
    set_psp_segment(build_psp(argc, argv));
    display_attach();
    keyboard_attach();
    set_session(&g_attached);
}

}  // namespace pc::host
