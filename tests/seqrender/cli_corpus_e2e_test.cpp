// PENDING: these tests need the real reading of art and render(); with the first forms of
// seqrender/art.cpp and seqrender/render.cpp every file fails ("not rendered yet"). Once
// they are merged, rename this file to cli_corpus_e2e_test.cpp (CMake picks it up) and run
// `make test`.
//
// The seqrender binary on the shared corpus and on bad inputs: the corpus folder and a ZIP
// of it rendered whole (exit 0, the same pictures from both), -o - in order, standard
// input, a folder of bad inputs (each named, the good file rendered, exit 1, no crash,
// memory bounded), and the progress line in tmux with a clean exit.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <regex>
#include <set>
#include <sstream>

#include "support/sauce_record.h"
#include "support/testutil.h"
#include "support/tmux.h"
#include "tests/seqrender/pack.h"

namespace {

namespace fs = std::filesystem;
using testutil::bin;
using testutil::file_exists;
using testutil::read_file;
using testutil::run;
using testutil::write_file;

// The files of a folder as seqrender walks it: relative names, hidden ones left out.
std::vector<std::string> files_of(const std::string& dir) {
    std::vector<std::string> out;
    for (auto it = fs::recursive_directory_iterator(dir); it != fs::end(it); ++it) {
        if (it->path().filename().string()[0] == '.') {
            if (it->is_directory()) it.disable_recursion_pending();
            continue;
        }
        if (it->is_regular_file()) out.push_back(fs::relative(it->path(), dir).string());
    }
    std::sort(out.begin(), out.end());
    return out;
}

testutil::RunOptions in(const testutil::TempDir& dir, double timeout = 300) {
    testutil::RunOptions o;
    o.cwd = dir.path();
    o.timeout_seconds = timeout;
    return o;
}

const std::vector<std::string> FORMATS = {"png", "html", "txt", "json"};

class SeqrenderCorpus : public ::testing::Test {
  protected:
    void SetUp() override {
        root = testutil::corpus_dir();
        ASSERT_FALSE(root.empty()) << "no shared corpus (ULV_CORPUS names one)";
        files = files_of(root);
        ASSERT_GT(files.size(), 30u);
    }
    // Every file has its four outputs below out, none empty.
    void every_file_rendered(const std::string& out) {
        for (const std::string& f : files)
            for (const std::string& ext : FORMATS) {
                const std::string o = out + "/" + f + "." + ext;
                ASSERT_TRUE(file_exists(o)) << o;
                EXPECT_GT(fs::file_size(o), 0u) << o;
            }
    }
    std::string root;
    std::vector<std::string> files;
    testutil::TempDir dir;
};

TEST_F(SeqrenderCorpus, TheFolderAndAZipOfItRenderWhole) {
    auto r = run(bin("seqrender"), {root, "-o", "out", "-f", "png,html,txt,json"}, in(dir));
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    every_file_rendered(dir.file("out"));

    srtest::Members members;
    for (const std::string& f : files) members.push_back({f, read_file(root + "/" + f)});
    ASSERT_TRUE(srtest::write_zip(dir.file("corpus.zip"), members));
    r = run(bin("seqrender"), {"corpus.zip", "-o", "zout", "-f", "png,html,txt,json"}, in(dir));
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    every_file_rendered(dir.file("zout"));
    // The same pictures, pages and text from the pack as from the folder (the json lines
    // name the input, so they differ).
    for (const std::string& f : files)
        for (const char* ext : {"png", "html", "txt"})
            EXPECT_EQ(read_file(dir.file("zout/" + f + "." + ext)),
                      read_file(dir.file("out/" + f + "." + ext)))
                << f << "." << ext;
}

TEST_F(SeqrenderCorpus, StandardOutputHoldsOneJsonLineAFileInOrder) {
    const auto r = run(bin("seqrender"), {"-j", "8", "-o", "-", "-f", "json", root}, in(dir));
    EXPECT_EQ(r.exit_code, 0) << r.err;
    std::istringstream lines(r.out);
    std::string line;
    size_t n = 0;
    while (std::getline(lines, line)) {
        ASSERT_LT(n, files.size());
        EXPECT_EQ(line.front(), '{') << line;
        // Each line names its file, in the walk's order.
        EXPECT_NE(line.find(files[n]), std::string::npos) << files[n] << "\n" << line;
        n++;
    }
    EXPECT_EQ(n, files.size());
}

TEST_F(SeqrenderCorpus, StandardInputIsRendered) {
    testutil::RunOptions o = in(dir);
    o.stdin_data = read_file(root + "/ans/pb-MAIN.ANS");
    const auto r = run(bin("seqrender"), {"-o", "-", "-f", "txt", "-"}, o);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_FALSE(r.out.empty());
    // The same text as from the file.
    fs::copy_file(root + "/ans/pb-MAIN.ANS", dir.file("pb-MAIN.ANS"));
    const auto f = run(bin("seqrender"), {"-o", "-", "-f", "txt", "pb-MAIN.ANS"}, in(dir));
    EXPECT_EQ(f.exit_code, 0) << f.err;
    EXPECT_EQ(r.out, f.out);
}

TEST_F(SeqrenderCorpus, BadInputsAreNamedTheGoodOneRenderedMemoryBounded) {
    ASSERT_TRUE(file_exists("/usr/bin/time")) << "make deps installs the package time";
    fs::create_directories(dir.file("bad/random"));
    const std::string good = read_file(root + "/ans/pb-MAIN.ANS");
    write_file(dir.file("bad/good.ans"), good);
    // A folder of random bytes: render fails on them or draws them, never crashes.
    std::mt19937 rng(20);
    for (int i = 0; i < 20; i++) {
        std::string bytes(1 + rng() % 20000, '\0');
        for (char& c : bytes) c = static_cast<char>(rng());
        write_file(dir.file("bad/random/r" + std::to_string(i) + ".ans"), bytes);
    }
    // A SAUCE record cut short, and widths of 0 and 65535.
    write_file(dir.file("bad/short-sauce.ans"), good + "\x1aSAUCE00Tit");
    for (const int width : {0, 65535}) {
        std::string rec = testsauce::editor_record({});
        rec[96] = static_cast<char>(width & 0xff);
        rec[97] = static_cast<char>(width >> 8);
        write_file(dir.file("bad/width" + std::to_string(width) + ".ans"), good + "\x1a" + rec);
    }
    ASSERT_EQ(mkfifo(dir.file("bad/fifo").c_str(), 0600), 0);
    fs::create_symlink("/proc/self/mem", dir.file("bad/unreadable.ans"));
    write_file(dir.file("bad/huge.ans"), "");
    fs::resize_file(dir.file("bad/huge.ans"), 1ull << 30);
    ASSERT_TRUE(srtest::write_zip(dir.file("bad/climb.zip"),
                                  {{"../../outside.ans", good}, {"inside.ans", good}}));

    const auto r = run("/usr/bin/time",
                       {"-f", "peak %M KiB", bin("seqrender"), "-j", "4", "-o", "out", "-f",
                        "png,txt,json", "bad"},
                       in(dir));
    EXPECT_EQ(r.exit_code, 1) << r.err;
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.err.find("Command terminated by signal"), std::string::npos) << r.err;
    for (const char* m :
         {"seqrender: bad/fifo: not a regular file\n",
          "seqrender: bad/unreadable.ans: Input/output error\n",
          "seqrender: bad/huge.ans: larger than 64 MiB, the most an input may have\n",
          "seqrender: bad/climb.zip:../../outside.ans: refused: its name leads out of the "
          "output folder\n"})
        EXPECT_NE(r.err.find(m), std::string::npos) << m << r.err;
    for (const char* o : {"out/good.ans.png", "out/climb/inside.ans.png"})
        EXPECT_TRUE(file_exists(dir.file(o)) && fs::file_size(dir.file(o)) > 0) << o;
    EXPECT_FALSE(file_exists(dir.file("outside.ans.png")));
    EXPECT_FALSE(file_exists(fs::path(dir.path()).parent_path().string() + "/outside.ans.png"));
    // Every file with a SAUCE record is rendered or named.
    for (const char* f : {"short-sauce.ans", "width0.ans", "width65535.ans"})
        EXPECT_TRUE(file_exists(dir.file(std::string("out/") + f + ".png")) ||
                    r.err.find(std::string("seqrender: bad/") + f + ": ") != std::string::npos)
            << f << "\n"
            << r.err;
    // Memory: far below the 1 GiB file, whatever the four jobs read.
    std::smatch m;
    ASSERT_TRUE(std::regex_search(r.err, m, std::regex("peak ([0-9]+) KiB"))) << r.err;
    EXPECT_LT(std::stol(m[1]), 768 * 1024) << r.err;
}

TEST_F(SeqrenderCorpus, TheProgressLineShowsInTmuxAndIsGoneAtTheEnd) {
    if (!testutil::tmux_installed())
        GTEST_SKIP() << "tmux is not installed (make deps installs it)";
    fs::create_directories(dir.file("art"));
    for (const char* f : {"pb-MAIN.ANS", "pb-GOODBYE.ANS", "pb-INTRO.ANS"})
        fs::copy_file(root + "/ans/" + f, dir.file(std::string("art/") + f));
    ASSERT_EQ(mkfifo(dir.file("last.ans").c_str(), 0600), 0);
    const std::string cmd = "cd " + testutil::shell_quote(dir.path()) + " && " +
                            testutil::shell_quote(bin("seqrender")) +
                            " -j1 -o out art last.ans; echo END-$?; sleep 60";
    testutil::Tmux tmux;
    ASSERT_TRUE(tmux.start(80, 24, cmd)) << tmux.error();
    ASSERT_TRUE(tmux.wait_for("seqrender: 3/4 files")) << tmux.screen();
    write_file(dir.file("last.ans"), read_file(root + "/ans/pb-LOGOFF.ANS"));
    ASSERT_TRUE(tmux.wait_for("END-0")) << tmux.screen();
    const std::string screen = tmux.screen();
    EXPECT_EQ(screen.find("seqrender"), std::string::npos) << screen;
    EXPECT_TRUE(file_exists(dir.file("out/last.ans.png")));
}

}  // namespace
