// Critical errors: the registers int 24h gets, and DOS's own prompt.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "pc/cpu.h"
#include "pc/dos.h"
#include "pc/host/keyboard.h"
#include "pc/machine.h"

namespace {

using pc::dos::CritAnswer;

// The handler is installed as a plain function, so these globals carry data in and out of it: the
// test sets g_answer before the call and reads g_seen afterwards.
pc::Regs g_seen;
u8 g_answer = 0;
void record(pc::Regs& r) {
    g_seen = r;
    r.set_al(g_answer);
}

TEST(CriticalError, RaisesInt24WithTheRegistersDosPasses) {
    struct Case {
        bool write;
        u8 drive, code, answer;
        u8 ah;
        CritAnswer result;
    };
    // Answers 0 to 3 map to ignore, retry, abort and fail. Answer 7 lies outside that range and
    // must come back as Fail.
    const Case cases[] = {
        {false, 0, 2, 3, 0x3E, CritAnswer::Fail},     {true, 2, 0, 1, 0x3F, CritAnswer::Retry},
        {false, 25, 12, 0, 0x3E, CritAnswer::Ignore}, {true, 0, 15, 2, 0x3F, CritAnswer::Abort},
        {false, 0, 2, 7, 0x3E, CritAnswer::Fail},  // no such answer: fail
    };
    for (const auto& c : cases) {
        pc::init();
        pc::set_vector(0x24, pc::cpu_register(record));
        g_answer = c.answer;
        EXPECT_EQ(pc::dos::critical_error(c.write, c.drive, c.code), c.result);
        EXPECT_EQ(g_seen.ah(), c.ah);  // bit 0 write, area 3 (data), fail/retry/ignore allowed
        EXPECT_EQ(g_seen.al(), c.drive);
        EXPECT_EQ(g_seen.di, c.code);
    }
}

// DOS's own handler with keys from a pipe; what it says to handle 2 is captured.
struct Prompt {
    CritAnswer answer;
    std::string said;
};

// The keys go into the pipe before the handler runs, so one thread is enough, provided they fit
// the pipe's buffer. With end set, the write end closes and the reader meets end of file after the
// last key.
Prompt prompt_with(const std::string& keys, bool end) {
    pc::init();
    int in[2];
    EXPECT_EQ(pipe(in), 0);
    EXPECT_EQ(write(in[1], keys.data(), keys.size()), ssize_t(keys.size()));
    if (end) close(in[1]);
    pc::host::keyboard_use_fd(in[0], false);

    // Text still buffered from earlier must leave before handle 2 is redirected, or it would land
    // in the capture.
    std::fflush(stderr);
    FILE* cap = std::tmpfile();
    int saved = dup(2);
    dup2(fileno(cap), 2);
    Prompt p;
    p.answer = pc::dos::critical_error(false, 0, 2);
    // This has to come before handle 2 is restored, so that whatever it writes out still reaches
    // the capture.
    pc::dos::flush_all();
    dup2(saved, 2);
    close(saved);
    // The duplicated descriptor shares its file offset with cap, so after the writes it stands at
    // the end and a read would return nothing.
    std::rewind(cap);
    char buf[512];
    size_t n = std::fread(buf, 1, sizeof buf, cap);
    std::fclose(cap);
    p.said.assign(buf, n);
    close(in[0]);
    if (!end) close(in[1]);
    return p;
}

TEST(CriticalError, DosOwnHandlerAsksTheKeyboard) {
    const std::pair<std::string, CritAnswer> cases[] = {
        {"r", CritAnswer::Retry},  {"F", CritAnswer::Fail},     {"a", CritAnswer::Abort},
        {"i", CritAnswer::Ignore}, {"x?\rf", CritAnswer::Fail},  // other keys are ignored
    };
    for (const auto& [keys, answer] : cases) {
        SCOPED_TRACE(keys);
        Prompt p = prompt_with(keys, false);
        EXPECT_EQ(p.answer, answer);
        // Offset 2 means exactly two characters come before the message. Its words follow from the
        // arguments in prompt_with: false gives "reading", drive 0 gives A.
        EXPECT_EQ(p.said.find("Not ready reading drive A\r\n"), 2u) << p.said;
        EXPECT_NE(p.said.find("Abort, Retry, Ignore, Fail?"), std::string::npos);
    }
}

TEST(CriticalError, DosOwnHandlerFailsWhenInputHasEnded) {
    Prompt p = prompt_with("", true);
    EXPECT_EQ(p.answer, CritAnswer::Fail);
    // No key was there to echo, so the F after the question comes from the handler itself.
    EXPECT_NE(p.said.find("Fail?F\r\n"), std::string::npos) << p.said;
}

}  // namespace
