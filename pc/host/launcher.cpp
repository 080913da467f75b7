#include "pc/host/launcher.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "out/cp437.h"
#include "out/outfile.h"
#include "pc/bios/sink.h"
#include "pc/clock.h"
#include "pc/cpu.h"
#include "pc/dos/con.h"
#include "pc/dos/hostfs.h"
#include "pc/dos/psp.h"
#include "pc/events.h"
#include "pc/host/cmdline.h"
#include "pc/host/display.h"
#include "pc/host/hostdrive.h"
#include "pc/host/hostfile.h"
#include "pc/host/input.h"
#include "pc/host/keyboard.h"
#include "pc/host/options.h"
#include "pc/host/outputs.h"
#include "pc/host/settings.h"
#include "pc/host/signals.h"
#include "pc/host/tty.h"
#include "pc/host/usage.h"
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

void end_terminal_line();

// The display and the keyboard, attached at the start.
class Attached : public Session {
  public:
    void detach() override {
        events_stopping();
        keyboard_detach();
        outputs_finish();
        end_terminal_line();
    }
    void restore_now() override { keyboard_term_restore(); }
};
Attached g_attached;

// The name the program was started by, for messages.
std::string_view program_name(const char* argv0) {
    std::string_view s = argv0 && *argv0 ? argv0 : "program";
    size_t slash = s.rfind('/');
    return slash == std::string_view::npos ? s : s.substr(slash + 1);
}
std::string g_name;

// The last text the program wrote to standard output or standard error through the host,
// kept so that a wait for a key whose prompt went to a file can quote it.
struct LastText {
    static constexpr size_t MAX = 80;
    int fd = -1;       // the descriptor it went to
    std::string line;  // the line being written, at least its last MAX bytes
    std::string done;  // the last line ended before it, likewise
    u32 console = 0;   // con::written() after it
    void take(int to, const u8* p, u32 n) {
        if (to != fd) {
            fd = to;
            line.clear();
            done.clear();
        }
        for (u32 i = 0;;) {
            u32 j = i;
            while (j < n && p[j] != '\r' && p[j] != '\n') j++;
            // A stretch of the line at once; cut back now and then, not for each byte.
            line.append(reinterpret_cast<const char*>(p + i), j - i);
            if (line.size() > 2 * MAX) line.erase(0, line.size() - MAX);
            if (j == n) break;
            if (!line.empty()) done = std::move(line);
            line.clear();
            i = j + 1;
        }
        console = con::written();
    }
    // The last MAX bytes of what is kept.
    static std::string_view tail(const std::string& s) {
        return std::string_view(s).substr(s.size() > MAX ? s.size() - MAX : 0);
    }
};
LastText g_last;

// Whether the program's last byte on a terminal (descriptor 1 or 2 written as a file, the
// display off) left the cursor inside a line: the shell's prompt would then follow it.
struct TermLine {
    int tty[3] = {-1, -1, -1};  // per descriptor: a terminal (1), not (0), not known (-1)
    int fd = -1;                // the terminal written last, while inside a line
    void take(int to, const u8* p, u32 n) {
        if (!n) return;
        if (tty[to] < 0) tty[to] = isatty(to) == 1;
        if (!tty[to]) return;
        fd = p[n - 1] == '\r' || p[n - 1] == '\n' ? -1 : to;
    }
    // The line ended on the terminal only: a file or a pipe keeps the program's bytes.
    void end() {
        if (fd < 0 || tty_in_background(fd)) return;
        ssize_t w = ::write(fd, "\r\n", 2);
        (void)w;
        fd = -1;
    }
};
TermLine g_term_line;

void end_terminal_line() {
    g_term_line.end();
}

// The host files, watched for what the program writes to descriptors 1 and 2.
class Watched : public dos::HostFs {
  public:
    int open(dos::HostFile& f, const std::string& path, const dos::OpenHow& how) override {
        return host_files().open(f, path, how);
    }
    bool adopt(dos::HostFile& f, int fd) override { return host_files().adopt(f, fd); }
    dos::HostIo read(dos::HostFile& f, u8* p, u32 n) override {
        input_read(f);
        return host_files().read(f, p, n);
    }
    dos::HostIo write(dos::HostFile& f, const u8* p, u32 n) override {
        dos::HostIo io = host_files().write(f, p, n);
        if (!f.owned && (f.fd == 1 || f.fd == 2)) {
            g_last.take(f.fd, p, io.done);
            g_term_line.take(f.fd, p, io.done);
        }
        return io;
    }
    int close(dos::HostFile& f) override { return host_files().close(f); }
    std::int64_t seek(dos::HostFile& f, std::int64_t offset, int whence) override {
        return host_files().seek(f, offset, whence);
    }
    int truncate_here(dos::HostFile& f) override { return host_files().truncate_here(f); }
    int reserve(dos::HostFile& f, u32 n) override { return host_files().reserve(f, n); }
    int set_dos_attr(const std::string& path, u8 bits) override {
        return host_files().set_dos_attr(path, bits);
    }
    int get_dos_attr(const std::string& path, u8& bits) override {
        return host_files().get_dos_attr(path, bits);
    }
};
Watched g_watched;

// The program waits for a key typed on the terminal. When the last thing it wrote went to
// a file or a pipe (standard output redirected, say), the user has not seen the prompt:
// it is quoted on standard error, once. True when that is the terminal being drawn on.
bool tell_wait() {
    if (g_last.fd < 0 || isatty(g_last.fd) || con::written() != g_last.console) return false;
    const std::string_view line = LastText::tail(g_last.line.empty() ? g_last.done : g_last.line);
    std::string quoted;
    for (char c : line) {
        const u8 ch = u8(c);
        if (ch == '\t')
            quoted += ' ';
        else if (ch >= 0x20 && ch != 0x7F)
            out::append_glyph(quoted, ch);
    }
    while (!quoted.empty() && quoted.back() == ' ') quoted.pop_back();
    std::string text = g_name + ": waiting for a key";
    if (!quoted.empty()) text += ": " + quoted.substr(quoted.find_first_not_of(' '));
    // Over a drawn screen the line starts at the left edge and is drawn over once the
    // key has come.
    const bool drawn = display_draws_on(2);
    text = (drawn ? "\r" : "") + text + (drawn ? "\r\n" : "\n");
    ssize_t w = ::write(2, text.data(), text.size());
    return drawn && w > 0;
}

bool names_a_file(const char* program, const std::string& arg);

// --help and --version, answered before anything starts; false for any other argument.
// -h is --help unless it names a file.
bool answer_option(const char* program, const char* arg) {
    std::string text;
    if (!std::strcmp(arg, "--help") || (!std::strcmp(arg, "-h") && !names_a_file(program, arg)))
        text = program_help(program);
    else if (!std::strcmp(arg, "--version"))
        text = program_version_text(program);
    if (text.empty()) return false;
    if (std::fputs(text.c_str(), stdout) < 0 || std::fflush(stdout) != 0) {
        std::fprintf(stderr, "%s: cannot write the answer: %s\n", g_name.c_str(),
                     std::strerror(errno));
        std::_Exit(1);
    }
    std::_Exit(0);
}

// The files a vrk run reads and writes besides its arguments: the source named with .ASC
// added when the name has none, and the table beside it, NAME.BIN.
void vrk_files(const std::string& arg, std::vector<std::string>& files) {
    std::string upper;
    for (char c : arg) upper += char(c >= 'a' && c <= 'z' ? c - 32 : c);
    std::string source = arg;
    if (upper.find(".ASC") == std::string::npos) {
        source += ".ASC";
        files.push_back(source);
    }
    const size_t slash = source.find_last_of("/\\");
    const size_t dot = source.rfind('.');
    const std::string stem = dot != std::string::npos && (slash == std::string::npos || dot > slash)
                                 ? source.substr(0, dot)
                                 : source;
    files.push_back(stem + ".BIN");
}

// The host files a name the program is given may open: the kernel takes '\\' as '/' and
// finds each part of a name in any case, so IN.ANS opens in.ans. The name itself, and every
// existing file that matches it so.
constexpr size_t MAX_SPELLINGS = 16;

void host_names(const std::string& name, std::vector<std::string>& files) {
    files.push_back(name);
    std::string path = name;
    for (char& c : path)
        if (c == '\\') c = '/';
    std::vector<std::string> found{path.empty() || path[0] != '/' ? "" : "/"};
    size_t at = 0;
    while (at < path.size() && !found.empty()) {
        const size_t end = std::min(path.find('/', at), path.size());
        const std::string part = path.substr(at, end - at);
        at = end + 1;
        if (part.empty() || part == ".") continue;
        std::vector<std::string> next;
        for (const std::string& dir : found) {
            const std::string base = dir.empty() ? "." : dir;
            const std::string join = dir.empty() ? "" : dir == "/" ? "/" : dir + "/";
            if (part == "..") {
                next.push_back(join + part);
                continue;
            }
            if (DIR* d = opendir(base.c_str())) {
                // Names that differ only in case are few; a bound keeps a crafted tree of
                // them from multiplying the paths at every part.
                while (const dirent* e = readdir(d))
                    if (strcasecmp(e->d_name, part.c_str()) == 0 && next.size() < MAX_SPELLINGS)
                        next.push_back(join + e->d_name);
                closedir(d);
            }
        }
        found = std::move(next);
    }
    for (const std::string& f : found)
        if (f != name && !f.empty()) files.push_back(f);
}

// True when the argument names an existing file or folder, as the program would look it up.
bool names_a_file(const char* program, const std::string& arg) {
    std::vector<std::string> names{arg}, found;
    if (program && std::string_view(program) == "vrk") vrk_files(arg, names);
    for (const std::string& n : names) host_names(n, found);
    struct stat st;
    return std::any_of(found.begin(), found.end(),
                       [&](const std::string& f) { return stat(f.c_str(), &st) == 0; });
}

// seqfilter's - for a file: standard input as its input, standard output as its output, as
// a Linux filter takes it (unless a file of that name exists). The kernel opens them as the
// pipe, file or terminal they are. Input from a pipe or a file is read through a
// descriptor of its own, and the keyboard then reads the terminal (or nothing), so that no
// key poll takes the input's bytes.
std::vector<std::string> g_dash_args;
std::vector<char*> g_dash_argv;
void take_dashes(int& argc, char**& argv, const char* program) {
    if (!program || std::string_view(program) != "seqfilter") return;
    bool any = false;
    for (int i = 1; i < argc && i <= 2; i++)
        any |= !std::strcmp(argv[i], "-") && !names_a_file(program, argv[i]);
    if (!any) return;
    g_dash_args.assign(argv, argv + argc);
    if (!std::strcmp(argv[1], "-") && !names_a_file(program, argv[1])) {
        g_dash_args[1] = "/dev/stdin";
        if (!isatty(0)) {
            const int in = fcntl(0, F_DUPFD_CLOEXEC, 3);
            int keys = open("/dev/tty", O_RDONLY | O_NOCTTY | O_CLOEXEC);
            if (keys < 0) keys = open("/dev/null", O_RDONLY | O_CLOEXEC);
            if (in >= 0 && keys >= 0) {
                g_dash_args[1] = "/dev/fd/" + std::to_string(in);
                dup2(keys, 0);
            }
            if (keys > 0) close(keys);
        }
    }
    if (argc > 2 && !std::strcmp(argv[2], "-") && !names_a_file(program, argv[2]))
        g_dash_args[2] = "/dev/stdout";
    for (std::string& a : g_dash_args) g_dash_argv.push_back(a.data());
    g_dash_argv.push_back(nullptr);
    argv = g_dash_argv.data();
}

// A bad setting stops the program here, before the terminal is touched; so does an output
// that may not be written (the same file as another output, or as a file the run reads or
// writes).
void check_settings(int argc, char** argv, const char* program) {
    std::vector<std::string> refusals = load_settings(environ, settings(), host_options());
    if (refusals.empty()) {
        const HostOptions& o = host_options();
        const std::pair<const char*, const std::string*> named[] = {
            {"ULVERIN_SNAPSHOT", &o.snapshot},
            {"ULVERIN_TRANSCRIPT", &o.transcript},
            {"ULVERIN_RECORD", &o.record}};
        std::vector<std::string> args;
        for (int i = 1; i < argc; i++) {
            if (!argv[i] || !*argv[i]) continue;
            std::vector<std::string> names{argv[i]};
            if (program && std::string_view(program) == "vrk") vrk_files(argv[i], names);
            for (const std::string& n : names) host_names(n, args);
        }
        for (const auto& [setting, file] : named) {
            if (file->empty()) continue;
            // Each output against the files of the run and the outputs named before it.
            std::vector<std::string> others = args;
            for (const auto& [s2, f2] : named) {
                if (f2 == file) break;
                if (!f2->empty()) others.push_back(*f2);
            }
            std::string why = out::check_outputs({*file}, others);
            if (why.empty()) continue;
            if (why.compare(0, file->size() + 2, *file + ": ") == 0)
                why = why.substr(file->size() + 2);
            if (why.compare(0, 3, "is ") == 0) why = "it " + why;
            refusals.push_back(std::string(setting) + "=\"" + shown(*file) +
                               "\" is refused: " + why);
            break;
        }
    }
    if (refusals.empty()) return;
    for (const std::string& r : refusals)
        std::fprintf(stderr, "%s: %s\n", g_name.c_str(), r.c_str());
    std::fflush(stderr);
    std::_Exit(2);
}

// The terminal's modes back before the job stops, raw mode again when it goes on.
void before_stop() {
    keyboard_term_restore();
    display_term_restore();
}

}  // namespace

void install() {
    set_host_events(&signal_events());
    set_host_clock(&system_clock());
    bios::set_key_source(&keyboard_source());
    // The host files, watched: the program's first read names its input.
    dos::set_hostfs(&g_watched);
    dos::set_drive(&host_drive());
    bios::set_video_sink(&outputs_sink());
    con::set_terminal(&g_console);
    dos::set_read_marks(&input_marks());
    on_job_stop(before_stop, keyboard_term_raw);
    display_before_draw(keyboard_term_reclaim);
    outputs_install();
}

u16 build_psp(int argc, char** argv) {
    CommandLine cl = command_line(argc, argv);
    if (!cl.reason.empty()) {
        std::fputs(refusal(argc > 0 ? argv[0] : nullptr, cl).c_str(), stderr);
        pc::shutdown(2);
    }
    return dos::build_psp(cl.tail, environ, program_path(argc > 0 ? argv[0] : nullptr));
}

void boot(int argc, char** argv, const char* program) {
    guard_standard_descriptors();
    g_name = program_name(argc > 0 ? argv[0] : nullptr);
    if (program && argc > 1) answer_option(program, argv[1]);
    take_dashes(argc, argv, program);
    check_settings(argc, argv, program);
    install();
    keyboard_on_first_wait(tell_wait, display_redraw);
    pc::init();
    set_psp_segment(build_psp(argc, argv));
    outputs_start();
    keyboard_attach();
    set_session(&g_attached);
}

}  // namespace pc::host
