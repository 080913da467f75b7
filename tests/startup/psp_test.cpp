// The command-line record: the tail split into parameters, the PSP copy, the program's
// directory and name from the environment.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/startup/startup.h"
#include "pc/dos.h"
#include "pc/host/launcher.h"
#include "pc/machine.h"
#include "pc/memory.h"

namespace {

constexpr u16 PSEG = 0x2000, ESEG = 0x2100;

// A PSP at PSEG with the tail (length byte len, or its size), then CR; an environment at
// ESEG with two strings, the count and the path.
void make_psp(const std::string& tail, int len = -1, const std::string& path = "C:\\P.EXE",
              u16 count = 1) {
    pc::mem_fill(PSEG, 0, 0xEE, 256);
    pc::wb(PSEG, 0x80, u8(len >= 0 ? len : int(tail.size())));
    pc::mem_write(PSEG, 0x81, tail.data(), u32(std::min<size_t>(tail.size(), 127)));
    if (tail.size() < 127) pc::wb(PSEG, u16(0x81 + tail.size()), 0x0D);
    pc::ww(PSEG, 0x2C, ESEG);
    std::string env = std::string("PATH=Z:\\BIN") + '\0' + "PROMPT=$P$G" + '\0' + '\0';
    env += char(count & 0xFF);
    env += char(count >> 8);
    env += path;
    env += '\0';
    pc::mem_write(ESEG, 0, env.data(), u32(env.size()));
}

std::vector<std::string> params() {
    std::vector<std::string> out;
    for (int i = 0; i <= PARAMC; i++) out.emplace_back(PARAMP[i]);
    return out;
}

using Split = std::vector<std::string>;

TEST(MakePsp, SplitsTheTail) {
    struct Case {
        std::string tail;
        int len;
        Split want;
    };
    const Case cases[] = {
        {"", -1, {}},
        {"  \t ", -1, {}},
        {" one  two\tthree ", -1, {"one", "two", "three"}},
        {"abc\rdef", 7, {"abc"}},  // a CR inside the length ends the split
        {"/X -y", -1, {"/X", "-y"}},
        {"\"my file\"", -1, {"\"my", "file\""}},
        {"MiXeD", -1, {"MiXeD"}},
        {"abcdef", 3, {"abc"}},  // the length byte counts, not the CR
    };
    pc::init();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tail);
        make_psp(c.tail, c.len);
        _MAKEPSP(PSEG);
        EXPECT_EQ(params(), c.want);
        EXPECT_EQ(PARAMC, i16(c.want.size()) - 1);
        for (size_t i = c.want.size(); i < 32; i++) EXPECT_EQ(PARAMP[i], nullptr);
    }
    // No parameter leaves PARAMS empty.
    make_psp("   ");
    _MAKEPSP(PSEG);
    for (char ch : PARAMS) EXPECT_EQ(ch, 0);
    // One parameter: entry 1 is 0.
    make_psp("one");
    _MAKEPSP(PSEG);
    EXPECT_EQ(PARAMP[1], nullptr);
    EXPECT_EQ(PARAMP[0], &PARAMS[0]);
}

TEST(MakePsp, KeepsTheFirst32ParametersAndNoMore) {
    pc::init();
    std::string tail;
    for (int i = 0; i < 60; i++) tail += std::string(1, char('!' + i)) + ' ';
    tail.resize(119);
    make_psp(tail);
    _MAKEPSP(PSEG);
    ASSERT_EQ(PARAMC, 31);
    for (int i = 0; i < 32; i++) EXPECT_EQ(std::string(PARAMP[i]), std::string(1, char('!' + i)));
    EXPECT_EQ(PARAMS[63], 0);
    EXPECT_EQ(PARAMS[64], 0);  // nothing of the 33rd
    // The record after PARAMP is the untouched PSP copy.
    EXPECT_EQ(PSPDATA[0x00], 0xEE);
    EXPECT_EQ(PSPDATA[0x80], 119);
    EXPECT_EQ(PSPDATA[0x81], '!');
}

TEST(MakePsp, TailOfFullLengthAndABadLengthByte) {
    pc::init();
    std::string tail(127, 'x');
    make_psp(tail, 200);  // more than the PSP holds: read as 127
    _MAKEPSP(PSEG);
    ASSERT_EQ(PARAMC, 0);
    EXPECT_EQ(std::string(PARAMP[0]), tail);
    EXPECT_EQ(PARAMS[127], 0);
}

TEST(MakePsp, ProgramDirectoryAndName) {
    struct Case {
        std::string path;
        u16 count;
        std::string dir, name;
    };
    const std::string long_dir = "C:\\" + std::string(70, 'D') + "\\X.EXE";
    const Case cases[] = {
        {"C:\\UTIL\\TOOL.EXE", 1, "C:\\UTIL\\", "TOOL.EXE"},
        {"C:\\UTIL\\ABCDEFGH.EXE", 1, "C:\\UTIL\\", "ABCDEFGH.EX"},
        {"C:\\TOOL.EXE", 1, "C:\\", "TOOL.EXE"},
        {"TOOL.EXE", 1, "TOOL.EXE", "TOOL.EXE"},
        {"C:\\UTIL\\TOOL.EXE", 0, "", ""},            // no path after a count other than 1
        {long_dir, 1, "C:\\", std::string(11, 'D')},  // cut at 69 before the split
    };
    pc::init();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        make_psp("x", -1, c.path, c.count);
        _MAKEPSP(PSEG);
        EXPECT_EQ(std::string(PROCESS), c.dir);
        EXPECT_EQ(std::string(PROCESS + 70), c.name);
        EXPECT_EQ(PROCESS[69], 0);
        EXPECT_EQ(PROCESS[83], 0);
    }
}

// The PSP the virtual PC builds from the host's arguments, read back by _MAKEPSP.
Split split_of(std::vector<std::string> args) {
    std::vector<char*> argv;
    std::string prog = "prog";
    argv.push_back(prog.data());
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    u16 psp = pc::host::build_psp(int(argv.size() - 1), argv.data());
    _MAKEPSP(psp);
    return params();
}

TEST(BuildPsp, ArgumentsBecomeTheTail) {
    pc::init();
    EXPECT_EQ(split_of({}), Split{});
    EXPECT_EQ(split_of({"/X", "-y"}), (Split{"/X", "-y"}));
    EXPECT_EQ(split_of({"MiXeD", "a\\b"}), (Split{"MiXeD", "a\\b"}));
    // 127 characters fill the tail to the end of the PSP, without its CR.
    Split s = split_of({std::string(100, 'a'), std::string(26, 'b')});
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(s[1], std::string(26, 'b'));
}

TEST(BuildPsp, EnvironmentAndTransferArea) {
    pc::init();
    setenv("ULV_PSP_TEST", "value 1", 1);
    char prog[] = "prog";
    char* argv[] = {prog, nullptr};
    u16 psp = pc::host::build_psp(1, argv);
    u16 env = pc::rw(psp, 0x2C);
    // The variable is among the strings.
    std::string block(0x8000, '\0');
    pc::mem_read(env, 0, block.data(), u32(block.size()));
    EXPECT_NE(block.find(std::string("\0ULV_PSP_TEST=value 1\0", 22)), std::string::npos);
    _MAKEPSP(psp);
    // The running test program, in DOS form.
    EXPECT_EQ(std::string(PROCESS + 70), "TEST_STARTU");
    EXPECT_EQ(PROCESS[1], ':');
    EXPECT_EQ(PROCESS[2], '\\');
    EXPECT_EQ(pc::dos::get_dta(), pc::mem_ptr(psp, 0x80));
}

}  // namespace
