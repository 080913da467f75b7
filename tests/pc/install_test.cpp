// What an install puts on the machine: the programs, stripped, and their man pages,
// under the prefix inside DESTDIR, and nothing else (no test or benchmark program).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "support/testutil.h"
#include "support/tmux.h"

namespace {

namespace fs = std::filesystem;

// The output of a shell command, or "" when it fails.
std::string output_of(const std::string& command) {
    const testutil::ShellResult r = testutil::shell(command);
    return r.status == 0 ? r.out : "";
}

TEST(Install, OnlyTheStrippedProgramsAndTheManPages) {
    testutil::TempDir dest;
    const std::string build = fs::path(testutil::bin("")).parent_path().parent_path().string();
    const std::string log = dest.file("install.log");
    const std::string cmd = "DESTDIR='" + dest.path() + "/root' cmake --install '" + build +
                            "' --prefix /usr --strip >'" + log + "' 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << testutil::read_file(log);

    std::vector<std::string> files;
    const fs::path root = dest.path() + "/root";
    for (const auto& e : fs::recursive_directory_iterator(root))
        if (e.is_regular_file()) files.push_back(fs::relative(e.path(), root).string());
    std::sort(files.begin(), files.end());
    // The programs, and the man pages of the tree.
    std::vector<std::string> want = {"usr/bin/seqfilter", "usr/bin/seqrender", "usr/bin/vrk"};
    for (const auto& e : fs::directory_iterator(testutil::source_path("man")))
        if (e.path().extension() == ".1")
            want.push_back("usr/share/man/man1/" + e.path().filename().string());
    std::sort(want.begin(), want.end());
    EXPECT_EQ(files, want);

    for (const char* program : {"seqfilter", "vrk"}) {
        SCOPED_TRACE(program);
        const std::string path = (root / "usr/bin" / program).string();
        struct stat st {};
        ASSERT_EQ(stat(path.c_str(), &st), 0);
        EXPECT_TRUE(st.st_mode & S_IXUSR);
        // A stripped program has no symbol table; the one built here has.
        const std::string sections = output_of("readelf -S --wide '" + path + "'");
        ASSERT_NE(sections.find(".text"), std::string::npos);
        EXPECT_EQ(sections.find(".symtab"), std::string::npos);
        EXPECT_NE(output_of("readelf -S --wide '" + testutil::bin(program) + "'").find(".symtab"),
                  std::string::npos);
        // It runs as installed.
        const testutil::RunResult r = testutil::run(path, {"--version"});
        EXPECT_EQ(r.exit_code, 0);
        EXPECT_EQ(r.out.rfind(std::string(program) + " ", 0), 0u) << r.out;
    }
}

}  // namespace
