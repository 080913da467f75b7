// End to end: a small program on the library starts, prints its parameters and ends
// through __EXIT__; sent Ctrl-C while it runs, it carries on.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "support/testutil.h"

namespace {

using Args = std::vector<std::string>;

// Arguments the tail can hold reach the program exactly as typed, files or not.
TEST(ParamsProgram, PrintsItsArgumentsAsTyped) {
    testutil::TempDir dir;
    ASSERT_EQ(mkdir(dir.file("sub").c_str(), 0777), 0);
    testutil::write_file(dir.file("In.Cap"), "");
    testutil::write_file(dir.file("session.capture"), "");
    const Args cases[] = {
        {},
        {"/X", "-y"},
        {"MiXeD"},
        {"\"quoted\""},
        {"In.Cap", "OUT.TXT"},
        {"in.cap", "sub/../In.Cap", "./sub/"},
        {"session.capture", "a-new-file-with-a-long-name.txt.clean"},
        {"C:\\SUB\\FILE.TXT", "sub\\x", "../up.txt"},
        {dir.file("In.Cap"), "/"},
        {std::string(100, 'a'), std::string(26, 'b')},  // 127 characters, the most there is
    };
    for (const Args& args : cases) {
        std::string printed;
        for (const std::string& a : args) printed += "[" + a + "]\r\n";
        SCOPED_TRACE(printed);
        testutil::RunOptions o;
        o.cwd = dir.path();
        auto r = testutil::run(testutil::bin("params"), args, o);
        EXPECT_EQ(r.exit_code, 0);
        ASSERT_GE(r.out.size(), printed.size());
        EXPECT_EQ(r.out.substr(0, printed.size()), printed);
        // Then the program's own directory and name, in DOS form.
        std::string rest = r.out.substr(printed.size());
        EXPECT_EQ(rest.substr(0, 11), "PROCESS Z:\\") << rest;
        EXPECT_NE(rest.find("\\BIN\\ PARAMS\r\n"), std::string::npos) << rest;
    }
}

TEST(ParamsProgram, CarriesOnAfterCtrlC) {
    int out[2], in[2];
    ASSERT_EQ(pipe(out), 0);
    ASSERT_EQ(pipe(in), 0);
    std::string prog = testutil::bin("params");
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        dup2(in[0], 0);  // an open pipe with nothing in it: the poll finds no key
        dup2(out[1], 1);
        for (int fd : {out[0], out[1], in[0], in[1]}) close(fd);
        setenv("ULVERIN_DISPLAY", "none", 1);
        execl(prog.c_str(), prog.c_str(), "/WAIT", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(out[1]);
    close(in[0]);

    // Wait until it polls, then press Ctrl-C.
    std::string got;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    bool sent = false;
    char buf[256];
    for (;;) {
        pollfd p{out[0], POLLIN, 0};
        int left = int(std::chrono::duration_cast<std::chrono::milliseconds>(
                           deadline - std::chrono::steady_clock::now())
                           .count());
        if (left <= 0) break;
        if (poll(&p, 1, left) <= 0) continue;
        ssize_t n = read(out[0], buf, sizeof buf);
        if (n <= 0) break;
        got.append(buf, size_t(n));
        if (!sent && got.find("PARAMS\r\n") != std::string::npos) {
            kill(pid, SIGINT);
            sent = true;
        }
    }
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    close(out[0]);
    close(in[1]);
    EXPECT_TRUE(sent);
    ASSERT_TRUE(WIFEXITED(status)) << got;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(got.substr(0, 9), "[/WAIT]\r\n");
    EXPECT_NE(got.find("PARAMS\r\nCtrl-C\r\n"), std::string::npos) << got;
}

}  // namespace
