// Running the built seqfilter (or a system program) as a child in end-to-end tests: its
// descriptors, environment and folder, a deadline on every wait, and the signals it is sent.
#pragma once
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/testutil.h"

extern char** environ;

namespace hostproc {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using Ms = std::chrono::milliseconds;

// ---- running programs

// What a child gets as a standard descriptor: one of ours, or one of these.
constexpr int CLOSED = -1;
constexpr int DEVNULL = -2;
constexpr int CAPTURE = -3;  // standard output: a pipe the Proc reads

// How to start a child: the program, its arguments, folder, environment and descriptors.
struct Launch {
    std::string program = "seqfilter";  // the built one; any other is looked up in /usr/bin, /bin
    std::vector<std::string> args;
    std::string cwd;
    std::vector<std::string> env;  // NAME=value, on top of ULVERIN_DISPLAY=none
    int in = DEVNULL, out = CAPTURE, err = DEVNULL;
};

inline std::string program_path(const std::string& name) {
    if (name == "seqfilter") return testutil::bin("seqfilter");
    for (const char* dir : {"/usr/bin/", "/bin/"})
        if (access((dir + name).c_str(), X_OK) == 0) return dir + name;
    return name;
}

// A pipe whose ends close with it; a child takes an end as one of its descriptors.
struct Pipe {
    int r = -1, w = -1;
    Pipe() {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) == 0) r = fds[0], w = fds[1];
    }
    ~Pipe() {
        close_r();
        close_w();
    }
    void close_r() {
        if (r >= 0) ::close(r);
        r = -1;
    }
    void close_w() {
        if (w >= 0) ::close(w);
        w = -1;
    }
};

class Proc {
  public:
    explicit Proc(const Launch& s) {
        // A closed pipe or FIFO is an error to the feeding code here, not the test's end.
        signal(SIGPIPE, SIG_IGN);
        const std::string path = program_path(s.program);
        std::vector<std::string> argv_s{path};
        argv_s.insert(argv_s.end(), s.args.begin(), s.args.end());
        std::vector<std::string> env_s;
        for (char** e = environ; *e; e++)
            if (std::strncmp(*e, "ULVERIN_", 8) != 0) env_s.push_back(*e);
        env_s.push_back("ULVERIN_DISPLAY=none");
        env_s.insert(env_s.end(), s.env.begin(), s.env.end());
        std::vector<char*> argv, envp;
        for (auto& a : argv_s) argv.push_back(a.data());
        for (auto& e : env_s) envp.push_back(e.data());
        argv.push_back(nullptr);
        envp.push_back(nullptr);

        Pipe cap;
        const int want[3] = {s.in, s.out == CAPTURE ? cap.w : s.out, s.err};
        const int devnull = ::open("/dev/null", O_RDWR | O_CLOEXEC);
        pid_ = fork();
        if (pid_ == 0) {
            // Only async-signal-safe calls from here to the exec.
            int high[3];
            for (int i = 0; i < 3; i++) {
                const int from = want[i] == DEVNULL ? devnull : want[i];
                high[i] = from < 0 ? -1 : fcntl(from, F_DUPFD_CLOEXEC, 10);
            }
            for (int i = 0; i < 3; i++) {
                if (high[i] >= 0)
                    dup2(high[i], i);
                else
                    ::close(i);
            }
            if (!s.cwd.empty() && chdir(s.cwd.c_str()) != 0) _exit(127);
            struct sigaction dfl {};
            dfl.sa_handler = SIG_DFL;
            for (int sig : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGQUIT})
                sigaction(sig, &dfl, nullptr);
            sigset_t none;
            sigemptyset(&none);
            sigprocmask(SIG_SETMASK, &none, nullptr);
            execve(path.c_str(), argv.data(), envp.data());
            _exit(127);
        }
        if (devnull >= 0) ::close(devnull);
        if (s.out == CAPTURE && pid_ > 0) {
            out_fd_ = cap.r;
            cap.r = -1;
            reader_ = std::thread([this] {
                char buf[65536];
                for (;;) {
                    const ssize_t got = ::read(out_fd_, buf, sizeof buf);
                    if (got < 0 && errno == EINTR) continue;
                    if (got <= 0) break;
                    std::lock_guard<std::mutex> lock(m_);
                    out_.append(buf, size_t(got));
                }
            });
        }
    }
    ~Proc() {
        if (running()) {
            kill(pid_, SIGKILL);
            reap(true);
        }
        if (reader_.joinable()) reader_.join();
        if (out_fd_ >= 0) ::close(out_fd_);
    }
    Proc(const Proc&) = delete;
    Proc& operator=(const Proc&) = delete;

    pid_t pid() const { return pid_; }
    bool running() { return pid_ > 0 && !exited_ && !reap(false); }
    void send(int sig) { kill(pid_, sig); }

    // Waits for the end until the limit. Past it the child is stopped with SIGINT, killed a
    // second later, and the result is false, with what happened in late().
    bool wait_for(Ms limit) {
        const auto deadline = Clock::now() + limit;
        while (running()) {
            if (Clock::now() >= deadline) {
                send(SIGINT);
                const auto grace = Clock::now() + 1s;
                while (running() && Clock::now() < grace) std::this_thread::sleep_for(1ms);
                if (running()) {
                    kill(pid_, SIGKILL);
                    reap(true);
                    late_ = "still running after " + std::to_string(limit.count()) +
                            " ms, and a second after SIGINT";
                } else {
                    late_ = "still running after " + std::to_string(limit.count()) +
                            " ms; SIGINT ended it";
                }
                finish();
                return false;
            }
            std::this_thread::sleep_for(1ms);
        }
        finish();
        return true;
    }
    const std::string& late() const { return late_; }

    int exit_code() const { return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1; }
    // "exit N" or the signal that ended it.
    std::string how() const {
        if (WIFEXITED(status_)) return "exit " + std::to_string(WEXITSTATUS(status_));
        if (WIFSIGNALED(status_)) return std::string("killed by ") + strsignal(WTERMSIG(status_));
        return "not ended";
    }
    std::string out() {
        std::lock_guard<std::mutex> lock(m_);
        return out_;
    }

    // Waits until the child has its stop handlers (SIGINT caught), then a little longer, so
    // that it has gone on to where it waits.
    void settle() {
        const std::string status = "/proc/" + std::to_string(pid_) + "/status";
        const auto deadline = Clock::now() + 3s;
        while (running() && Clock::now() < deadline) {
            std::ifstream f(status);
            std::string line;
            bool caught = false;
            while (std::getline(f, line))
                if (line.rfind("SigCgt:", 0) == 0)
                    caught = (std::stoull(line.substr(7), nullptr, 16) >> (SIGINT - 1)) & 1;
            if (caught) break;
            std::this_thread::sleep_for(1ms);
        }
        std::this_thread::sleep_for(150ms);
    }

  private:
    bool reap(bool block) {
        if (exited_) return true;
        int st = 0;
        const pid_t r = waitpid(pid_, &st, block ? 0 : WNOHANG);
        if (r == pid_) {
            exited_ = true;
            status_ = st;
        }
        return exited_;
    }
    void finish() {
        if (reader_.joinable()) reader_.join();
    }

    pid_t pid_ = -1;
    bool exited_ = false;
    int status_ = 0;
    int out_fd_ = -1;
    std::thread reader_;
    std::mutex m_;
    std::string out_;
    std::string late_;
};

// Writes data to fd in pieces with a pause after each, until the deadline. False when the
// reader went away or the deadline passed.
inline bool feed(int fd, const std::string& data, size_t piece, std::chrono::microseconds pause,
                 Clock::time_point deadline) {
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    size_t at = 0;
    while (at < data.size()) {
        const size_t end = std::min(data.size(), at + piece);
        while (at < end) {
            const int left = int(std::chrono::duration_cast<Ms>(deadline - Clock::now()).count());
            if (left <= 0) return false;
            pollfd p{fd, POLLOUT, 0};
            if (poll(&p, 1, left) <= 0) continue;
            const ssize_t w = ::write(fd, data.data() + at, end - at);
            if (w > 0)
                at += size_t(w);
            else if (w < 0 && errno != EAGAIN && errno != EINTR)
                return false;
        }
        if (pause.count()) std::this_thread::sleep_for(pause);
    }
    return true;
}

// Opens a FIFO for writing once a reader has it open; -1 when none comes in time or the
// child ended.
inline int open_fifo_writer(const std::string& path, Proc& reader) {
    const auto deadline = Clock::now() + 3s;
    while (Clock::now() < deadline && reader.running()) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) return fd;
        std::this_thread::sleep_for(1ms);
    }
    return -1;
}

// ---- inputs

// A capture of `size` bytes: coloured lines of text, cursor moves and repeats. `dense`
// colours every word, so that less than half of it is text.
inline std::string make_capture(size_t size, bool dense = false, bool bells = false) {
    std::string s;
    s.reserve(size + 256);
    unsigned x = 2463534242u;
    auto next = [&x] {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        return x;
    };
    static const char* const WORDS[] = {"the",  "quick", "brown", "fox",    "jumps", "over",
                                        "lazy", "dogs",  "while", "modems", "hiss"};
    for (int line = 0; s.size() < size; line++) {
        s += "\x1b[" + std::to_string(30 + next() % 8) + ";1m";
        s += "line " + std::to_string(line) + ":";
        for (int w = 0; w < 8; w++) {
            if (dense) s += "\x1b[0;3" + std::to_string(next() % 8) + "m";
            s += ' ';
            s += WORDS[next() % 11];
        }
        if (next() % 4 == 0) s += std::string{'\x19', '=', char(3 + next() % 30)};
        if (next() % 16 == 0) s += "\x1b[" + std::to_string(2 + next() % 20) + ";5H";
        if (bells && next() % 8 == 0) s += '\a';
        s += "\r\n";
    }
    s.resize(size);
    return s;
}

// A 64 KiB tmpfs at DIR/small, or none when mounting is refused (not root).
class SmallTmpfs : public testing::Test {
  protected:
    void SetUp() override {
        small_ = dir_.file("small");
        std::filesystem::create_directory(small_);
        mounted_ = mount("tmpfs", small_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64k") == 0;
    }
    void TearDown() override {
        if (mounted_ && umount(small_.c_str()) != 0) umount2(small_.c_str(), MNT_DETACH);
    }
    testutil::TempDir dir_;
    std::string small_;
    bool mounted_ = false;
};

}  // namespace hostproc
