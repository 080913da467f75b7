// seqfilter at a line's pace (ULVERIN_BAUD), end to end: a capture of known size takes its
// time at the rate, within 2%, with little CPU; the output and the final screen are those
// of the run at full speed; a stop in the middle ends the run at once with an exact prefix.
#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "support/testutil.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Starts seqfilter in dir with the arguments and settings, standard streams on /dev/null.
pid_t start(const testutil::TempDir& dir, const std::vector<std::string>& args,
            const std::vector<std::string>& env) {
    const std::string prog = testutil::bin("seqfilter");
    std::vector<std::string> env_s;
    for (char** e = environ; *e; e++)
        if (std::strncmp(*e, "ULVERIN_", 8) != 0) env_s.push_back(*e);
    env_s.push_back("ULVERIN_DISPLAY=none");
    env_s.insert(env_s.end(), env.begin(), env.end());
    std::vector<std::string> argv_s{prog};
    argv_s.insert(argv_s.end(), args.begin(), args.end());
    std::vector<char*> argv, envp;
    for (auto& a : argv_s) argv.push_back(a.data());
    for (auto& e : env_s) envp.push_back(e.data());
    argv.push_back(nullptr);
    envp.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(dir.path().c_str()) != 0) _exit(127);
        const int null = open("/dev/null", O_RDWR);
        for (int fd = 0; fd < 3; fd++) dup2(null, fd);
        struct sigaction dfl {};
        dfl.sa_handler = SIG_DFL;
        for (int sig : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaction(sig, &dfl, nullptr);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        execve(prog.c_str(), argv.data(), envp.data());
        _exit(127);
    }
    return pid;
}

// Waits for the child's end, at most limit; its status and CPU time. False when it did not
// end (it is killed then).
struct Ended {
    int status = 0;
    double cpu_s = 0;
    Clock::time_point at;
};
bool wait_end(pid_t pid, std::chrono::milliseconds limit, Ended& e) {
    const auto deadline = Clock::now() + limit;
    for (;;) {
        rusage ru{};
        const pid_t r = wait4(pid, &e.status, WNOHANG, &ru);
        if (r == pid) {
            e.at = Clock::now();
            e.cpu_s = double(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
                      double(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
            return true;
        }
        if (Clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &e.status, 0);
            return false;
        }
        std::this_thread::sleep_for(500us);
    }
}

// Fills the FIFO that the program reads as its input, at once, once the program has opened
// it and gone on to wait for the bytes; the time they were sent. The program's start-up (a
// moment of its own on a loaded machine) is then not counted. False when the program did
// not open it.
bool send_input(const std::string& fifo, const std::string& input, Clock::time_point& sent) {
    int fd = -1;
    const auto until = Clock::now() + 20s;
    while (fd < 0 && Clock::now() < until) {
        // The program opens the FIFO without waiting for a writer.
        fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) std::this_thread::sleep_for(1ms);
    }
    if (fd < 0) return false;
    std::this_thread::sleep_for(300ms);
    sent = Clock::now();
    const bool all = write(fd, input.data(), input.size()) == ssize_t(input.size());
    close(fd);
    return all;
}

double seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

// A capture of exactly size bytes: rows of colour text, AVATAR attributes and repeats, a
// cursor positioning now and then, so that the parts the pace cuts fall inside codes.
std::string capture(size_t size) {
    std::string s;
    for (int i = 0; s.size() < size; i++) {
        s += "\x1b[1;" + std::to_string(31 + i % 7) + "mrow " + std::to_string(i) + " ";
        s += std::string("\x16\x01") + char(0x10 + i % 0x60) + "\x19" + char(0xB0 + i % 3) +
             char(5 + i % 20);
        if (i % 9 == 4) s += "\x16\x08\x05\x0a" + std::string("moved");
        s += "\x1b[0m\r\n";
    }
    s.resize(size - 4);
    return s + " end";
}

struct Rate {
    unsigned baud;
    size_t bytes;  // 1.5 to 2.5 s at the rate
};
void PrintTo(const Rate& r, std::ostream* os) {
    *os << r.baud << " baud, " << r.bytes << " bytes";
}

class PaceTiming : public testing::TestWithParam<Rate> {};

// The clock starts when the capture reaches the program through a FIFO. The line then takes
// bytes * 10 / baud seconds; the program's end comes after the last byte's time and no
// later than 2% beyond it.
TEST_P(PaceTiming, TakesTheLinesTimeWithLittleCpu) {
    const Rate rate = GetParam();
    testutil::TempDir dir;
    const std::string input = capture(rate.bytes);
    testutil::write_file(dir.file("in.cap"), input);
    testutil::RunOptions fast;
    fast.cwd = dir.path();
    fast.env = {"ULVERIN_SNAPSHOT=fast.bin"};
    const testutil::RunResult ref =
        testutil::run(testutil::bin("seqfilter"), {"in.cap", "fast.txt"}, fast);
    ASSERT_EQ(ref.exit_code, 0) << ref.err;

    // A machine busy with other tests may hold the program's end back: a run that ends
    // late is tried again, at most three times; none may end early.
    const double line = double(rate.bytes) * 10 / rate.baud;
    double elapsed = 0;
    Ended e;
    for (int attempt = 0; attempt < 3; ++attempt) {
        const std::string fifo = dir.file("in" + std::to_string(attempt) + ".fifo");
        ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0) << std::strerror(errno);
        const pid_t pid =
            start(dir, {"in" + std::to_string(attempt) + ".fifo", "out.txt"},
                  {"ULVERIN_BAUD=" + std::to_string(rate.baud), "ULVERIN_SNAPSHOT=paced.bin"});
        ASSERT_GT(pid, 0);
        Clock::time_point sent;
        ASSERT_TRUE(send_input(fifo, input, sent)) << "the program did not take its input";
        ASSERT_TRUE(wait_end(pid, 30s, e));
        ASSERT_TRUE(WIFEXITED(e.status) && WEXITSTATUS(e.status) == 0) << e.status;
        elapsed = seconds(e.at - sent);
        EXPECT_GE(elapsed, line);
        if (elapsed <= line * 1.02 && e.cpu_s < elapsed / 4) break;
    }
    EXPECT_LE(elapsed, line * 1.02);
    EXPECT_LT(e.cpu_s, elapsed / 4);
    EXPECT_TRUE(testutil::read_file(dir.file("out.txt")) ==
                testutil::read_file(dir.file("fast.txt")));
    EXPECT_TRUE(testutil::read_file(dir.file("paced.bin")) ==
                testutil::read_file(dir.file("fast.bin")));
    RecordProperty("elapsed_s", std::to_string(elapsed));
    RecordProperty("cpu_s", std::to_string(e.cpu_s));
    std::printf("%u baud, %zu bytes: line %.3f s, elapsed %.3f s (%+.2f%%), cpu %.3f s\n",
                rate.baud, rate.bytes, line, elapsed, (elapsed / line - 1) * 100, e.cpu_s);
}

// A low rate, byte by byte; a middle one; the highest, over two chunks of the filter.
INSTANTIATE_TEST_SUITE_P(Rates, PaceTiming,
                         testing::Values(Rate{300, 60}, Rate{9600, 2400}, Rate{115200, 28800}),
                         [](const testing::TestParamInfo<Rate>& info) {
                             return std::to_string(info.param.baud);
                         });

class PaceStop : public testing::TestWithParam<int> {};

// A stop one second into a five-second run: the program ends at once, in order, and its
// output holds an exact prefix of the capture's text, about a second of it.
TEST_P(PaceStop, EndsAtOnceWithAnExactPrefix) {
    const int sig = GetParam();
    testutil::TempDir dir;
    std::string input;
    for (int i = 0; input.size() < 4800; i++) {
        const std::string n = std::to_string(1000 + i).substr(1);
        input += "row " + n + " ...............\r\n";
    }
    // A machine busy with other tests may be late to signal or to let the program end: a run
    // whose times miss is tried again, at most three times; every run's output is an exact
    // prefix.
    double ended_after = 0, line_s = 0, signalled_at = 0;
    for (int attempt = 0; attempt < 3; ++attempt) {
        const std::string name = "in" + std::to_string(attempt) + ".fifo";
        ASSERT_EQ(mkfifo(dir.file(name).c_str(), 0600), 0) << std::strerror(errno);
        const pid_t pid = start(dir, {name, "out.txt"}, {"ULVERIN_BAUD=9600"});
        ASSERT_GT(pid, 0);
        Clock::time_point sent;
        ASSERT_TRUE(send_input(dir.file(name), input, sent))
            << "the program did not take its input";
        std::this_thread::sleep_until(sent + 1s);
        const auto signalled = Clock::now();
        kill(pid, sig);
        Ended e;
        ASSERT_TRUE(wait_end(pid, 10s, e));
        ASSERT_TRUE(WIFEXITED(e.status)) << e.status;
        EXPECT_EQ(WEXITSTATUS(e.status), 0);
        const std::string out = testutil::read_file(dir.file("out.txt"));
        EXPECT_TRUE(input.compare(0, out.size(), out) == 0) << out;
        ended_after = seconds(e.at - signalled);
        // About a second at 960 bytes a second (the signal may come a little late).
        line_s = double(out.size()) / 960;
        signalled_at = seconds(signalled - sent);
        if (ended_after < 0.5 && line_s > 0.95 && line_s < signalled_at + 0.1) break;
    }
    EXPECT_LT(ended_after, 0.5);
    EXPECT_GT(line_s, 0.95);
    EXPECT_LT(line_s, signalled_at + 0.1);
}

INSTANTIATE_TEST_SUITE_P(Signals, PaceStop, testing::Values(SIGINT, SIGTERM, SIGHUP, SIGQUIT),
                         [](const testing::TestParamInfo<int>& info) {
                             return std::string(sigabbrev_np(info.param));
                         });

}  // namespace
