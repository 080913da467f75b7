// A virtual PC whose drive C: is a fresh temporary directory.
#pragma once
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "pc/cpu.h"
#include "pc/dos.h"
#include "pc/machine.h"
#include "pc/settings.h"
#include "support/testutil.h"

namespace dos = pc::dos;

// The test's own int 24h: it answers from a script (Fail once the script runs out) and
// keeps the registers of each call.
struct CriticalScript {
    std::vector<u8> answers;
    std::vector<pc::Regs> calls;
};
inline CriticalScript g_critical;
inline void critical_handler(pc::Regs& r) {
    size_t i = g_critical.calls.size();
    g_critical.calls.push_back(r);
    r.set_al(i < g_critical.answers.size() ? g_critical.answers[i] : 3);
}
inline void answer_critical(std::vector<u8> answers) {
    g_critical = CriticalScript{std::move(answers), {}};
    dos::set_vector(0x24, pc::cpu_register(critical_handler));
}

class KernelTest : public ::testing::Test {
  protected:
    void SetUp() override {
        pc::settings().drive_c = root();
        pc::init();
        answer_critical({});
    }
    // C:'s root; tests that need the directory above it override it.
    virtual std::string root() { return tmp.path(); }

    std::string host(const std::string& name) const { return root_path() + "/" + name; }
    std::string root_path() const { return pc::settings().drive_c; }
    void put(const std::string& name, const std::string& bytes) {
        testutil::write_file(host(name), bytes);
    }
    std::string get(const std::string& name) { return testutil::read_file(host(name)); }
    off_t host_size(const std::string& name) {
        struct stat st {};
        return stat(host(name).c_str(), &st) == 0 ? st.st_size : -1;
    }

    // Opens or fails the test.
    u16 open_ok(const char* name, u8 mode) {
        dos::Res r = dos::open(name, mode);
        EXPECT_FALSE(r.cf) << name << ": error " << r.ax;
        return r.ax;
    }
    std::string read_all(u16 h) {
        std::string s;
        char buf[512];
        for (;;) {
            dos::Res r = dos::read(h, buf, sizeof buf);
            if (r.cf || r.ax == 0) break;
            s.append(buf, r.ax);
        }
        return s;
    }
    std::string contents(const char* name) {
        dos::Res r = dos::open(name, 0);
        if (r.cf) return "<error " + std::to_string(r.ax) + ">";
        std::string s = read_all(r.ax);
        dos::close(r.ax);
        return s;
    }

    testutil::TempDir tmp;
};
