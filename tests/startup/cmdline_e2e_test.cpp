// End to end: the programs get each file they are given, under a short form where the
// command tail cannot hold the name as typed, or do not start at all.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/testutil.h"

namespace {

using Args = std::vector<std::string>;
using testutil::TempDir;

// The names in a directory tree, relative to it, sorted.
std::vector<std::string> tree(const std::string& dir) {
    std::vector<std::string> out;
    for (auto& e : std::filesystem::recursive_directory_iterator(dir))
        out.push_back(std::filesystem::relative(e.path(), dir).string());
    std::sort(out.begin(), out.end());
    return out;
}

testutil::RunResult run_in(const std::string& cwd, const std::string& program, const Args& args,
                           std::vector<std::string> env = {}) {
    testutil::RunOptions o;
    o.cwd = cwd;
    o.env = std::move(env);
    return testutil::run(testutil::bin(program), args, o);
}

// A capture with a colour sequence, and the text the filter writes for it.
const std::string CAPTURE = "\x1b[1;33mspaced\r\n";
const std::string FILTERED = "spaced\r\n";

TEST(CommandLineRun, ASpacedInputIsFilteredUnderItsShortForm) {
    TempDir dir;
    testutil::write_file(dir.file("in with space.cap"), CAPTURE);
    testutil::write_file(dir.file("in"), "the wrong file\r\n");
    auto r = run_in(dir.path(), "seqfilter", {"in with space.cap", "out.txt"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(testutil::read_file(dir.file("out.txt")), FILTERED);
    // Neither "in" is read nor "with" written.
    EXPECT_EQ(tree(dir.path()), (std::vector<std::string>{"in", "in with space.cap", "out.txt"}));
}

TEST(CommandLineRun, ALongFolderLeavesTheShorterNameAlone) {
    TempDir dir;
    std::string name(std::max<size_t>(52 - std::min<size_t>(52, dir.path().size() + 1), 8), 'd');
    std::string folder = dir.file(name);
    ASSERT_EQ(::mkdir(folder.c_str(), 0777), 0);
    ASSERT_GE(folder.size(), 52u);
    testutil::write_file(folder + "/session.cap", CAPTURE);
    // Started from the folder above and from the host root: relative and absolute short forms.
    for (const std::string& cwd : {dir.path(), std::string("/")}) {
        SCOPED_TRACE(cwd);
        testutil::write_file(folder + "/notes.txt", "ORIGINAL");
        std::filesystem::remove(folder + "/notes.txt.clean");
        auto r = run_in(cwd, "seqfilter", {folder + "/session.cap", folder + "/notes.txt.clean"});
        EXPECT_EQ(r.exit_code, 0) << r.err;
        EXPECT_EQ(testutil::read_file(folder + "/notes.txt"), "ORIGINAL");
        EXPECT_EQ(testutil::read_file(folder + "/notes.txt.clean"), FILTERED);
        EXPECT_EQ(tree(folder),
                  (std::vector<std::string>{"notes.txt", "notes.txt.clean", "session.cap"}));
    }
}

TEST(CommandLineRun, ASpacedKeySourceCompilesUnderItsShortForm) {
    TempDir dir;
    testutil::write_file(dir.file("my keys.asc"), "F1 hello\r\n");
    auto r = run_in(dir.path(), "vrk", {"my keys.asc"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    // The table takes the base name the program was given.
    EXPECT_EQ(tree(dir.path()), (std::vector<std::string>{"MYKEYS~1.BIN", "my keys.asc"}));
    EXPECT_NE(testutil::read_file(dir.file("MYKEYS~1.BIN")).find("hello"), std::string::npos);
}

TEST(CommandLineRun, WhatCannotBeCarriedIsRefusedBeforeTheStart) {
    const std::string space =
        "no such file or directory, and a new file name may not contain a space";
    const std::string too_long = "the command line is longer than 127 characters";
    const std::string long_out(120, 'o');
    struct Case {
        std::string program;
        Args args;
        std::string message;
    };
    const Case cases[] = {
        {"seqfilter",
         {"in.cap", "out with space.txt"},
         "seqfilter: cannot pass \"out with space.txt\" to the program: " + space},
        {"seqfilter",
         {"in with space.cap", long_out},
         "seqfilter: cannot pass \"" + long_out + "\" to the program: " + too_long},
        {"seqfilter",
         {"in.cap", ""},
         "seqfilter: cannot pass \"\" to the program: an empty argument cannot be passed"},
        {"vrk", {"my keys"}, "vrk: cannot pass \"my keys\" to the program: " + space},
        {"params",
         {std::string(100, 'a'), std::string(100, 'b')},
         "params: cannot pass \"" + std::string(100, 'b') + "\" to the program: " + too_long},
        {"params",
         {" one", " two\tthree "},
         "params: cannot pass \" one\" to the program: " + space},
        {"params",
         {"\"my file\""},
         "params: cannot pass \"\\\"my file\\\"\" to the program: " + space},
        {"params",
         {"abc\rdef", "ghi"},
         "params: cannot pass \"abc\\rdef\" to the program: no such file or directory, and a new "
         "file name may not contain a carriage return"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        TempDir dir;
        testutil::write_file(dir.file("in.cap"), CAPTURE);
        testutil::write_file(dir.file("in with space.cap"), CAPTURE);
        auto r = run_in(dir.path(), c.program, c.args, {"ULVERIN_SNAPSHOT=" + dir.file("s.txt")});
        EXPECT_EQ(r.exit_code, 2);
        EXPECT_EQ(r.err, c.message + "\n");
        EXPECT_EQ(r.out, "");
        // Nothing created: no output, no table, no snapshot of a screen never shown.
        EXPECT_EQ(tree(dir.path()), (std::vector<std::string>{"in with space.cap", "in.cap"}));
    }
}

}  // namespace
