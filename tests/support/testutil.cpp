/*
 * Gives tests scratch directories, whole-file reading and writing, and a way to run a program and
 * collect what it prints. run() forks a child with its outputs on pipes, then feeds its input and
 * gathers both outputs in a single poll loop, so neither side can block the other on a full pipe.
 * The loop ends when both outputs are closed or the time is up, and the child is then reaped for
 * its exit code or signal.
 */
#include "support/testutil.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace testutil {

TempDir::TempDir() {
    const char* base = std::getenv("TMPDIR");
    std::string tmpl = std::string(base && *base ? base : "/tmp") + "/ulvtest.XXXXXX";
    // mkdtemp writes the final name over the X's, so it needs a writable buffer that ends in a
    // NUL.
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back(0);
    if (!mkdtemp(buf.data())) throw std::runtime_error("mkdtemp failed");
    path_ = buf.data();
}

TempDir::~TempDir() {
    std::error_code ec;
    // Files made read-only by a test must not stop the clean-up.
    for (auto& e : std::filesystem::recursive_directory_iterator(path_, ec))
        std::filesystem::permissions(e.path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(path_, ec);
}

void write_file(const std::string& path, const std::string& bytes) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), std::streamsize(bytes.size()));
    if (!f) throw std::runtime_error("cannot write " + path);
}

// A file that cannot be opened gives an empty string, just as an empty file does; file_exists()
// tells a missing one apart.
std::string read_file(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

bool file_exists(const std::string& path) {
    return access(path.c_str(), F_OK) == 0;
}

RunResult run(const std::string& program, const std::vector<std::string>& args,
              const RunOptions& o) {
    int out[2], err[2], in[2];
    if (pipe(out) || pipe(err) || pipe(in)) throw std::runtime_error("pipe failed");
    pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        dup2(out[1], 1);
        dup2(err[1], 2);
        // With stdin_null false and no data, the child still gets the pipe; the parent closes its
        // writing end at once, so the child reads end of file.
        if (!o.stdin_data.empty() || !o.stdin_null) {
            dup2(in[0], 0);
        } else {
            int devnull = ::open("/dev/null", O_RDONLY);
            dup2(devnull, 0);
        }
        // A child that kept in[1] open would never see the end of its own input.
        for (int fd : {out[0], out[1], err[0], err[1], in[0], in[1]}) close(fd);
        if (!o.cwd.empty() && chdir(o.cwd.c_str()) != 0) _exit(127);
        setenv("ULVERIN_DISPLAY", "none", 1);
        for (const auto& kv : o.env) {
            // Splits at the first '=', so "A=b=c" sets A to "b=c"; an entry without one is
            // skipped.
            auto eq = kv.find('=');
            if (eq != std::string::npos)
                setenv(kv.substr(0, eq).c_str(), kv.substr(eq + 1).c_str(), 1);
        }
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(program.c_str()));
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        // Reached only if execv fails. _exit leaves out the exit handlers and stdio buffers copied
        // from the test process.
        _exit(127);
    }
    // While the parent held these writing ends, its reads would never reach end of file.
    close(out[1]);
    close(err[1]);
    close(in[0]);
    // Feed stdin without blocking the reads below.
    size_t fed = 0;
    if (o.stdin_data.empty()) {
        close(in[1]);
        in[1] = -1;
    } else {
        // A write larger than the room in the pipe then takes only a part, and the loop goes back
        // to reading.
        fcntl(in[1], F_SETFL, O_NONBLOCK);
    }
    // A child may end without reading its input; the write then fails with EPIPE and does not kill
    // the test process.
    signal(SIGPIPE, SIG_IGN);
    RunResult r;
    auto deadline = std::chrono::steady_clock::now() +
                    std::chrono::milliseconds(long(o.timeout_seconds * 1000));
    bool out_open = true, err_open = true;
    char buf[65536];
    while (out_open || err_open) {
        // Only streams still open are entered, so an index has no fixed meaning and the results
        // are matched by descriptor.
        pollfd fds[3];
        int n = 0;
        if (out_open) fds[n++] = {out[0], POLLIN, 0};
        if (err_open) fds[n++] = {err[0], POLLIN, 0};
        if (in[1] >= 0) fds[n++] = {in[1], POLLOUT, 0};
        int left = int(std::chrono::duration_cast<std::chrono::milliseconds>(
                           deadline - std::chrono::steady_clock::now())
                           .count());
        // The limit covers the whole run, not each wait. A child killed here shows as signal
        // SIGKILL with exit_code -1, and the output read so far is kept.
        if (left <= 0) {
            kill(pid, SIGKILL);
            break;
        }
        if (poll(fds, nfds_t(n), left) < 0) continue;
        for (int i = 0; i < n; i++) {
            if (!fds[i].revents) continue;
            if (fds[i].fd == in[1]) {
                ssize_t w = ::write(in[1], o.stdin_data.data() + fed, o.stdin_data.size() - fed);
                if (w > 0) fed += size_t(w);
                // Feeding stops when all is written or at the first failed write; closing the pipe
                // gives the child its end of file.
                if (w < 0 || fed == o.stdin_data.size()) {
                    close(in[1]);
                    in[1] = -1;
                }
                continue;
            }
            ssize_t got = ::read(fds[i].fd, buf, sizeof buf);
            std::string& dst = fds[i].fd == out[0] ? r.out : r.err;
            if (got > 0) {
                dst.append(buf, size_t(got));
            } else {
                if (fds[i].fd == out[0])
                    out_open = false;
                else
                    err_open = false;
            }
        }
    }
    // Input may be left over if the child closed its outputs early. Closing the pipe before
    // waitpid lets a child still reading its input reach the end.
    if (in[1] >= 0) close(in[1]);
    close(out[0]);
    close(err[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFEXITED(status)) r.exit_code = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) r.signal = WTERMSIG(status);
    return r;
}

std::string bin(const std::string& name) {
    return std::string(ULV_BIN_DIR) + "/" + name;
}
std::string source_path(const std::string& rel) {
    return std::string(ULV_SOURCE_DIR) + "/" + rel;
}
// A candidate counts only if it has a folder "ans", so a ULV_CORPUS without one is passed over for
// the next place.
std::string corpus_dir() {
    const char* named = std::getenv("ULV_CORPUS");
    for (const std::string& c :
         {std::string(named ? named : ""), source_path("../shared/corpus"),
          source_path("../../shared/corpus"), std::string("/work/shared/corpus")})
        if (!c.empty() && std::filesystem::is_directory(c + "/ans"))
            return std::filesystem::canonical(c).string();
    return "";
}

}  // namespace testutil
