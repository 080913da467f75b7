// Start-up and shutdown: the version check, the strategy, the handlers, the mask, the
// directory, and the exit code, with every restore guarded by its flag.
#include "lib/startup/startup.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "lib/dos/dos.h"
#include "pc/cpu.h"
#include "pc/devices.h"
#include "pc/dos.h"
#include "pc/host/launcher.h"
#include "pc/machine.h"
#include "pc/memory.h"
#include "pc/settings.h"
#include "support/testutil.h"

namespace {

struct Exited {
    u8 code;
};
void exit_hook(u8 code) {
    throw Exited{code};
}

std::vector<u8> vector_table() {
    std::vector<u8> t(1024);
    pc::mem_read(0, 0, t.data(), 1024);
    return t;
}

// Runs f with host fd 1 going to a file; returns what was written there.
template <class F>
std::string stdout_of(F f) {
    std::fflush(stdout);
    FILE* cap = std::tmpfile();
    int saved = dup(1);
    dup2(fileno(cap), 1);
    f();
    pc::dos::flush_all();
    dup2(saved, 1);
    close(saved);
    std::rewind(cap);
    std::string out;
    char buf[256];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, cap)) > 0) out.append(buf, n);
    std::fclose(cap);
    return out;
}

// A machine as the program finds it: PSP built, the exit hook in place.
void boot_machine(const std::string& dir = "") {
    pc::settings().drive_c = dir;
    pc::init();
    char prog[] = "prog";
    char arg[] = "one";
    char* argv[] = {prog, arg, nullptr};
    pc::set_psp_segment(pc::host::build_psp(2, argv));
    pc::set_exit_hook(exit_hook);
}

int exit_code_of(void (*f)()) {
    try {
        f();
    } catch (const Exited& e) {
        return e.code;
    }
    return -1;
}

TEST(Startup, RefusesDos2WithTheMessageAndTouchesNothing) {
    pc::settings().dos_major = 2;
    pc::settings().dos_minor = 11;
    boot_machine();
    ASSERT_FALSE(pc::dos::set_strategy(2).cf);
    auto table = vector_table();
    u8 mask = pc::inb(0x21);
    int code = -1;
    std::string out = stdout_of([&] { code = exit_code_of([] { __STARTUP(); }); });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(out, "DOS version 3 and recent required\r\n");
    EXPECT_EQ(OSMAJOR, 2);
    EXPECT_EQ(OSMINOR, 11);
    EXPECT_EQ(vector_table(), table);
    EXPECT_EQ(pc::inb(0x21), mask);
    EXPECT_EQ(pc::dos::get_strategy().ax, 2);
    EXPECT_EQ(ALOCSTART_FLAG | ISRFLAG | PICFLAG | GETCURDIR_FLAG, 0);
    EXPECT_EQ(PARAMC, 0);  // the record was not built
}

TEST(Startup, ExitBeforeStartupRestoresNothing) {
    boot_machine();
    ASSERT_FALSE(pc::dos::set_strategy(2).cf);
    pc::outb(0x21, 0x5A);
    auto table = vector_table();
    EXPECT_EQ(exit_code_of([] { __EXIT__(); }), 0);
    EXPECT_EQ(vector_table(), table);
    EXPECT_EQ(pc::inb(0x21), 0x5A);
    EXPECT_EQ(pc::dos::get_strategy().ax, 2);
    EXITLEVEL = 7;  // the exit code is EXITLEVEL's
    EXPECT_EQ(exit_code_of([] { __EXIT__(); }), 7);
}

TEST(Startup, StartsAndShutdownPutsEverythingBack) {
    testutil::TempDir dir;
    ASSERT_EQ(mkdir(dir.file("SUB").c_str(), 0755), 0);
    boot_machine(dir.path());
    ASSERT_FALSE(pc::dos::set_strategy(2).cf);
    ASSERT_NE(CHANGEDIR("C:\\SUB"), nullptr);
    auto table = vector_table();
    u8 mask = pc::inb(0x21);

    EXPECT_EQ(__STARTUP(), 1);
    EXPECT_EQ(PSP, pc::psp_segment());
    EXPECT_EQ(OSMAJOR, 5);
    EXPECT_EQ(ALOCSTRAT, 2);
    EXPECT_EQ(pc::dos::get_strategy().ax, 1);  // best fit while running
    EXPECT_EQ(ISRFLAG, 1);
    EXPECT_EQ(PICFLAG, 1);
    EXPECT_EQ(PICMASK, mask);
    EXPECT_EQ(INT2F_FLAG, 1);
    EXPECT_STREQ(STARTDIR, "C:\\SUB");
    EXPECT_EQ(GETCURDIR_FLAG, 1);
    ASSERT_EQ(PARAMC, 0);
    EXPECT_STREQ(PARAMP[0], "one");
    for (u8 v : {0x00, 0x09, 0x1C, 0x1B, 0x23, 0x24}) {
        SCOPED_TRACE(int(v));
        pc::Far before{u16(table[v * 4 + 2] | table[v * 4 + 3] << 8),
                       u16(table[v * 4] | table[v * 4 + 1] << 8)};
        EXPECT_NE(pc::get_vector(v), before);
    }

    // The program changes the mask and the directory; shutdown puts them back.
    pc::outb(0x21, 0xFF);
    ASSERT_NE(CHANGEDIR("C:\\"), nullptr);
    EXPECT_EQ(exit_code_of([] { __EXIT__(); }), 0);
    EXPECT_EQ(vector_table(), table);
    EXPECT_EQ(pc::inb(0x21), mask);
    EXPECT_EQ(pc::dos::get_strategy().ax, 2);
    char cwd[70] = {};
    ASSERT_NE(GETCURDIR(cwd), nullptr);
    EXPECT_STREQ(cwd, "C:\\SUB");
}

TEST(Startup, StartInTheRootOnlySelectsTheDriveAgain) {
    testutil::TempDir dir;
    ASSERT_EQ(mkdir(dir.file("SUB").c_str(), 0755), 0);
    boot_machine(dir.path());
    EXPECT_EQ(__STARTUP(), 1);
    EXPECT_STREQ(STARTDIR, "C:");
    ASSERT_NE(CHANGEDIR("C:\\SUB"), nullptr);
    EXPECT_EQ(exit_code_of([] { __EXIT__(); }), 0);
    char cwd[70] = {};
    ASSERT_NE(GETCURDIR(cwd), nullptr);
    EXPECT_STREQ(cwd, "C:\\SUB");  // C: names the drive, not its root
}

TEST(Startup, UnreadableDirectoryEndsWithItsTextAndRestoresTheRest) {
    // A current directory too deep for DOS's 64 bytes: GETCURDIR fails.
    testutil::TempDir dir;
    std::string host = dir.path();
    for (int i = 0; i < 8; i++) {
        host += "/DIRECTRY";
        ASSERT_EQ(mkdir(host.c_str(), 0755), 0);
    }
    boot_machine(dir.path());
    for (int i = 0; i < 8; i++) ASSERT_NE(CHANGEDIR("DIRECTRY"), nullptr);
    auto table = vector_table();
    u8 mask = pc::inb(0x21);
    int code = -1;
    std::string out = stdout_of([&] {
        code = exit_code_of([] {
            __STARTUP();
            pc::outb(0x21, 0xFF);  // not reached
        });
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(out, "Path Not Found");  // the text alone, no line end
    EXPECT_STREQ(STARTDIR, "C:\\");
    EXPECT_EQ(vector_table(), table);
    EXPECT_EQ(pc::inb(0x21), mask);
    char cwd[70] = {};
    ASSERT_NE(GETCURDIR(cwd), nullptr);
    EXPECT_STREQ(cwd, "C:");  // shutdown changed to the drive's root
}

}  // namespace
