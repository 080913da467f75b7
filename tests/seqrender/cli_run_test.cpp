// A run of seqrender with a renderer of the test's own, which writes "FORMAT:" and the
// input's bytes to each output: the walk of folders and packs, the outputs' names, the
// collisions, -o -, the limits, the exit status and the progress line.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <thread>

#include "out/outfile.h"
#include "seqrender/inputs.h"
#include "seqrender/jobs.h"
#include "support/testutil.h"
#include "tests/seqrender/pack.h"

namespace {

namespace fs = std::filesystem;
using testutil::file_exists;
using testutil::read_file;
using testutil::write_file;

// The run may call this from several threads at once, so names is guarded by m. fail and delay_ms
// are set between runs and only read during one, so they need no lock.
struct Fake {
    std::mutex m;
    std::vector<std::string> names;  // in the order render was called
    std::set<std::string> fail;      // names to fail
    int delay_ms = 0;                // each render takes about this long

    // The name is noted first, then comes the delay, then the check for failure: a job that fails
    // is still in names and still takes its time.
    sr::RenderResult operator()(const sr::RenderJob& job) {
        {
            // The lock ends with this block, before the sleep. Held any longer, it would make the
            // renders wait for each other and -j 8 would behave like -j1.
            std::lock_guard<std::mutex> g(m);
            names.push_back(job.name);
        }
        if (delay_ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms));
        if (fail.count(job.name)) return {false, "cannot draw it"};
        const std::string bytes(job.bytes.begin(), job.bytes.end());
        for (const sr::Output& o : job.outputs) {
            const std::string body = std::string(sr::format_name(o.format)) + ":" + bytes;
            // An output with a sink takes the bytes directly and its path is not used; this is how
            // -o - is tested without touching the real standard output.
            if (o.sink) {
                o.sink->put(body);
                continue;
            }
            out::OutputFile f;
            std::string err;
            // The steps run from left to right and the first that fails ends the job with a failed
            // result, so outputs later in the list are not tried.
            if (!f.open(o.path, err) || !f.put(body) || !f.commit(err)) return {false, err};
        }
        return {true, ""};
    }
};

struct Ran {
    // Stays -1 when the arguments do not parse, a value that none of the tests expects from a run.
    int status = -1;
    std::string err, out;
};

// Runs seqrender on the arguments from inside dir.
Ran run_in(const std::string& dir, const std::vector<std::string>& argv, Fake& fake,
           bool tty = false, int cols = 80) {
    Ran r;
    sr::Args args;
    std::string err;
    // Arguments that do not parse fail the test here, and no run is made.
    if (sr::parse_args(argv, args, err) != sr::Parsed::Run) {
        ADD_FAILURE() << err;
        return r;
    }
    // Console takes a descriptor, not a string, so the errors go to a real temporary file and are
    // read back afterwards.
    FILE* e = std::tmpfile();
    out::StringSink out;
    sr::Console c;
    c.err_fd = fileno(e);
    // The caller says whether this is a terminal and how wide, so the progress line can be tested
    // although the errors go to a plain file.
    c.err_is_tty = tty;
    c.cols = cols;
    c.stdout_sink = &out;
    const fs::path here = fs::current_path();
    // Names in the arguments and messages are relative to dir. The current folder belongs to the
    // whole process, so it is put back right after the run, and two of these runs cannot go on at
    // the same time.
    fs::current_path(dir);
    r.status = sr::run(
        args, [&fake](const sr::RenderJob& j) { return fake(j); }, c);
    fs::current_path(here);
    std::fflush(e);
    // The run wrote through the same descriptor, which leaves the file's position at the end.
    // Without going back to the start the loop below would read nothing.
    std::rewind(e);
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, e)) > 0) r.err.append(buf, n);
    std::fclose(e);
    r.out = out.bytes;
    return r;
}

// Every file below dir, as relative names.
std::set<std::string> tree(const std::string& dir) {
    // Folders are not listed, so an empty one left by a run does not show. The set sorts the
    // names, so the order the file system gives them in does not matter.
    std::set<std::string> s;
    for (const auto& e : fs::recursive_directory_iterator(dir))
        if (!e.is_directory()) s.insert(fs::relative(e.path(), dir).string());
    return s;
}

// Each test gets its own folder and its own Fake. Several calls of go() within a test share both:
// names keeps growing, and the files of an earlier run are still there for the next.
class SeqrenderRun : public ::testing::Test {
  protected:
    std::string p(const std::string& rel) const { return dir.file(rel); }
    void file(const std::string& rel, const std::string& bytes) {
        fs::create_directories(fs::path(p(rel)).parent_path());
        write_file(p(rel), bytes);
    }
    Ran go(const std::vector<std::string>& argv, bool tty = false, int cols = 80) {
        return run_in(dir.path(), argv, fake, tty, cols);
    }
    testutil::TempDir dir;
    Fake fake;
};

TEST_F(SeqrenderRun, FolderWalkedInOrderHiddenLeftOutFoldersKept) {
    file("art/b.ans", "B");
    file("art/a.ans", "A");
    file("art/.hidden.ans", "H");
    file("art/.git/x.ans", "X");
    file("art/sub/c.ans", "C");
    file("art/Z.ans", "Z");
    // One job at a time, so the order in which render is called is the order of the walk.
    const Ran r = go({"-j1", "-o", "out", "-f", "png,txt", "art"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // The order is by bytes, so 'Z' comes before 'a'. There are four names and not eight, because
    // both formats of a file go in one job.
    EXPECT_EQ(fake.names,
              (std::vector<std::string>{"art/Z.ans", "art/a.ans", "art/b.ans", "art/sub/c.ans"}));
    // The name of the folder given, art, is not part of the outputs, but folders below it are:
    // art/sub/c.ans becomes sub/c.ans.png.
    EXPECT_EQ(tree(p("out")),
              (std::set<std::string>{"Z.ans.png", "Z.ans.txt", "a.ans.png", "a.ans.txt",
                                     "b.ans.png", "b.ans.txt", "sub/c.ans.png", "sub/c.ans.txt"}));
    EXPECT_EQ(read_file(p("out/sub/c.ans.txt")), "txt:C");
    EXPECT_EQ(read_file(p("out/a.ans.png")), "png:A");
}

TEST_F(SeqrenderRun, FileNamedKeepsOnlyItsNameAndTheDefaultFolderIsTheCurrentOne) {
    file("art/sub/c.ans", "C");
    // A file named by itself gives c.ans, and the folder art/sub/ gives c.ans for the same file,
    // so both lead to c.ans.png. The slash at the end of the folder is not doubled in the message.
    const Ran r = go({"art/sub/c.ans", "art/sub/"});
    // The file and the folder both write c.ans.png: the second is told.
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(read_file(p("c.ans.png")), "png:C");
    EXPECT_EQ(r.err,
              "seqrender: art/sub/c.ans: not rendered: c.ans.png is already the output of "
              "art/sub/c.ans\n"
              "seqrender: 1 of 2 files not rendered\n");
}

TEST_F(SeqrenderRun, TwoInputsOfOneOutputAreToldNotWrittenOverEachOther) {
    file("a1/x.ans", "first");
    file("a2/x.ans", "second");
    file("a2/y.ans", "Y");
    const Ran r = go({"-o", "out", "-f", "png,json", "a1", "a2"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(read_file(p("out/x.ans.png")), "png:first");
    // The second file is refused in each of its formats, not only in the one the message names.
    EXPECT_EQ(read_file(p("out/x.ans.json")), "json:first");
    // A collision costs only the file concerned: y.ans from the same folder is still written.
    EXPECT_EQ(read_file(p("out/y.ans.png")), "png:Y");
    EXPECT_NE(r.err.find("seqrender: a2/x.ans: not rendered: out/x.ans.png is already the "
                         "output of a1/x.ans\n"),
              std::string::npos)
        << r.err;
}

TEST_F(SeqrenderRun, AnOutputIsNeverAnInput) {
    file("art/x.ans", "X");
    file("art/x.ans.png", "old");
    // The outputs go into the folder read: x.ans would write over x.ans.png, which is read.
    const Ran r = go({"-o", "art", "art"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(read_file(p("art/x.ans.png")), "old");
    EXPECT_NE(r.err.find("seqrender: art/x.ans: not rendered: its output art/x.ans.png is a "
                         "file this run reads\n"),
              std::string::npos)
        << r.err;
    // x.ans.png is an input in its own right and gets an output of its own, one ".png" longer. Its
    // bytes are the old ones, so nothing wrote over it before it was read.
    EXPECT_EQ(read_file(p("art/x.ans.png.png")), "png:old");

    // An output folder inside the folder read is not walked.
    file("art2/y.ans", "Y");
    // Were art2/out walked too, this file would give out/old.ans.png.png below the output folder,
    // a third name in the set.
    file("art2/out/old.ans.png", "O");
    const Ran r2 = go({"-o", "art2/out", "art2"});
    EXPECT_EQ(r2.status, 0) << r2.err;
    EXPECT_EQ(tree(p("art2/out")), (std::set<std::string>{"old.ans.png", "y.ans.png"}));
}

TEST_F(SeqrenderRun, AFailedFileIsNamedWithItsReasonAndTheOthersRendered) {
    file("art/a.ans", "A");
    file("art/b.ans", "B");
    file("art/c.ans", "C");
    // The names to fail are the ones the run gives its jobs, with the folder as it was typed in
    // front.
    fake.fail = {"art/b.ans"};
    const Ran r = go({"-o", "out", "art", "nosuch.ans"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(tree(p("out")), (std::set<std::string>{"a.ans.png", "c.ans.png"}));
    EXPECT_NE(r.err.find("seqrender: nosuch.ans: No such file or directory\n"), std::string::npos);
    EXPECT_NE(r.err.find("seqrender: art/b.ans: cannot draw it\n"), std::string::npos);
    // The four are a, b, c and nosuch.ans: an input that cannot be found counts in the total as
    // well. The two are nosuch.ans and b.
    EXPECT_NE(r.err.find("seqrender: 2 of 4 files not rendered\n"), std::string::npos);
    // -q: the errors, not the notice at the end.
    const Ran q = go({"-q", "-o", "out", "art"});
    EXPECT_EQ(q.status, 1);
    EXPECT_EQ(q.err, "seqrender: art/b.ans: cannot draw it\n");
}

TEST_F(SeqrenderRun, PackMembersBelowTheOutputFolderNothingOutside) {
    // Each of the refused names leads out in its own way. a/../../up.ans goes down one level and
    // up two, so it ends one above the output folder although it does not begin with "..". The
    // names with backslashes try the same once these are read as '/'.
    ASSERT_TRUE(srtest::write_zip(p("pack.zip"), {{"x/", ""},
                                                  {"x/y.ans", "XY"},
                                                  {"top.ans", "T"},
                                                  {"../evil.ans", "E"},
                                                  {"/abs.ans", "A"},
                                                  {"a/../../up.ans", "U"},
                                                  {"dos\\..\\..\\bs.ans", "B"},
                                                  {"dos\\path.ans", "D"},
                                                  {".meta/x.ans", "M"},
                                                  {"./dot/z.ans", "Z"}}));
    const Ran r = go({"-j1", "-o", "out", "pack.zip"});
    EXPECT_EQ(r.status, 1);
    // The entry x/ is a folder and gives no output. .meta/x.ans is left out as hidden, as a hidden
    // file in a folder would be.
    EXPECT_EQ(tree(p("out")), (std::set<std::string>{"x/y.ans.png", "top.ans.png",
                                                     "dos/path.ans.png", "dot/z.ans.png"}));
    EXPECT_EQ(read_file(p("out/x/y.ans.png")), "png:XY");
    EXPECT_EQ(read_file(p("out/dot/z.ans.png")), "png:Z");
    // Nothing beside the output folder and the pack.
    EXPECT_EQ(tree(dir.path()).size(), 5u);
    // libarchive gives '\\' in a ZIP member's name as '/'.
    for (const char* m : {"../evil.ans", "/abs.ans", "a/../../up.ans", "dos/../../bs.ans"})
        EXPECT_NE(r.err.find(std::string("seqrender: pack.zip:") + m +
                             ": refused: its name leads out of the output folder\n"),
                  std::string::npos)
            << m << "\n"
            << r.err;
    // Jobs come in the pack's own order, not sorted: x/y.ans before top.ans. The name shown keeps
    // its "./", while the output's path drops it.
    EXPECT_EQ(fake.names,
              (std::vector<std::string>{"pack.zip:x/y.ans", "pack.zip:top.ans",
                                        "pack.zip:dos/path.ans", "pack.zip:./dot/z.ans"}));
}

TEST_F(SeqrenderRun, PackInAFolderGoesBelowAFolderOfItsName) {
    file("art/a.ans", "A");
    fs::create_directories(p("art/sub"));
    // The ending counts in capitals too. The pack becomes the folder P, so n/o.ans goes to
    // sub/P/n/o.ans.txt; members of a pack named on the command line go straight into the output
    // folder.
    ASSERT_TRUE(srtest::write_zip(p("art/sub/P.ZIP"), {{"m.ans", "M"}, {"n/o.ans", "O"}}));
    file("art/z.ans", "Z");
    const Ran r = go({"-j2", "-o", "out", "-f", "txt", "art"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(tree(p("out")), (std::set<std::string>{"a.ans.txt", "sub/P/m.ans.txt",
                                                     "sub/P/n/o.ans.txt", "z.ans.txt"}));
    EXPECT_EQ(read_file(p("out/sub/P/n/o.ans.txt")), "txt:O");
}

TEST_F(SeqrenderRun, ABrokenPackIsNamedTheRestRendered) {
    file("art/bad.zip", "this is no ZIP pack at all");
    file("art/ok.ans", "K");
    const Ran r = go({"-o", "out", "art"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(tree(p("out")), std::set<std::string>{"ok.ans.png"});
    // rfind with position 0 asks whether the text begins with this. The reason after the colon is
    // left open.
    EXPECT_EQ(r.err.rfind("seqrender: art/bad.zip: ", 0), 0u) << r.err;
}

TEST_F(SeqrenderRun, StandardOutputTakesTheFilesInTheirOrder) {
    std::string want;
    for (int i = 0; i < 40; i++) {
        char name[32];
        // Two digits keep the order by name the same as the order by number: f02 comes before f10,
        // which f2 would not.
        std::snprintf(name, sizeof name, "art/f%02d.ans", i);
        file(name, std::to_string(i) + "\n");
        // The file that fails leaves nothing in the output, neither a gap nor an empty entry: 6 is
        // followed by 8.
        if (i != 7) want += "txt:" + std::to_string(i) + "\n";
    }
    fake.fail = {"art/f07.ans"};
    // With eight jobs at a time the delay makes the renders overlap, so they may end in another
    // order than they began. The output must still be in the files' order.
    fake.delay_ms = 2;
    const Ran r = go({"-j", "8", "-o", "-", "-f", "txt", "art"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, want);
    EXPECT_EQ(r.err,
              "seqrender: art/f07.ans: cannot draw it\n"
              "seqrender: 1 of 40 files not rendered\n");
}

TEST_F(SeqrenderRun, LargerThanTheLimitIsNotRead) {
    file("art/a.ans", "A");
    { std::ofstream big(p("art/big.ans")); }
    // A file of 1 GiB that takes no room (sparse).
    ASSERT_EQ(truncate(p("art/big.ans").c_str(), 1ll << 30), 0);
    // One byte over the limit is the smallest size that is refused. s.ans comes after it in the
    // pack, so its output shows that the reading goes on past a refused member.
    ASSERT_TRUE(srtest::write_zip(
        p("pack.zip"), {{"huge.ans", std::string(sr::INPUT_LIMIT + 1, 'x')}, {"s.ans", "S"}}));
    const Ran r = go({"-o", "out", "art", "pack.zip"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(tree(p("out")), (std::set<std::string>{"a.ans.png", "s.ans.png"}));
    EXPECT_NE(r.err.find("seqrender: art/big.ans: larger than 64 MiB, the most an input may "
                         "have\n"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("seqrender: pack.zip:huge.ans: larger than 64 MiB"), std::string::npos)
        << r.err;
    // Only a.ans and s.ans reach the renderer; the two large ones are turned away before it.
    EXPECT_EQ(fake.names.size(), 2u);
}

TEST_F(SeqrenderRun, AFifoInAFolderIsNotAFileANamedOneIsRead) {
    file("art/a.ans", "A");
    ASSERT_EQ(mkfifo(p("art/pipe").c_str(), 0600), 0);
    const Ran r = go({"-o", "out", "art"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err,
              "seqrender: art/pipe: not a regular file\n"
              "seqrender: 1 of 2 files not rendered\n");
    EXPECT_EQ(tree(p("out")), std::set<std::string>{"a.ans.png"});

    // Opening a FIFO waits for the other end, so the writer needs a thread of its own while this
    // one runs seqrender. The stream closes when the lambda returns, and that is the end of the
    // input for the reader.
    std::thread writer([&] {
        std::ofstream w(p("art/pipe"));
        w << "through the pipe";
    });
    const Ran named = go({"-o", "out2", "art/pipe"});
    writer.join();
    EXPECT_EQ(named.status, 0) << named.err;
    EXPECT_EQ(read_file(p("out2/pipe.png")), "png:through the pipe");
}

TEST_F(SeqrenderRun, StandardInputIsAnInput) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    // Ten bytes fit in the pipe's buffer, so this does not wait although nobody is reading yet.
    ASSERT_EQ(write(fds[1], "from stdin", 10), 10);
    // The reader sees the end of the input only when no write end is open any more; left open,
    // this one would keep the run waiting.
    close(fds[1]);
    // Descriptor 0 belongs to the whole process, so the old one is kept here and put back straight
    // after the run, before any check.
    const int saved = dup(0);
    dup2(fds[0], 0);
    close(fds[0]);
    const Ran r = go({"-o", "-", "-f", "ans", "-"});
    dup2(saved, 0);
    close(saved);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "ans:from stdin");
    EXPECT_EQ(fake.names, std::vector<std::string>{"-"});
}

TEST_F(SeqrenderRun, LinksAreFollowedAndALoopLeftOut) {
    file("real.ans", "R");
    file("art/a.ans", "A");
    // A link's target is taken from the folder the link is in: "../real.ans" in art is the
    // real.ans beside art, "." is art itself and ".." is the folder above.
    fs::create_symlink("../real.ans", p("art/link.ans"));
    fs::create_symlink(".", p("art/loop"));
    fs::create_symlink("..", p("art/up"));
    const Ran r = go({"-o", "out", "art"});
    // The links left out are told, but they are no failure, so the status stays 0.
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read_file(p("out/link.ans.png")), "png:R");
    // art/up leads to the folder above, which holds art again: that one is left out.
    EXPECT_EQ(tree(p("out")),
              (std::set<std::string>{"a.ans.png", "link.ans.png", "up/real.ans.png"}));
    EXPECT_NE(r.err.find("seqrender: art/loop: left out: a link to a folder it is in\n"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("seqrender: art/up/art: left out: a link to a folder it is in\n"),
              std::string::npos)
        << r.err;
    // -q drops these notices too, since they are not errors.
    const Ran q = go({"-q", "-o", "out", "art"});
    EXPECT_EQ(q.err, "");

    // Unlike a loop, a link that leads nowhere is an error: the status is 1.
    fs::create_symlink("nowhere.ans", p("art/dangling.ans"));
    const Ran d = go({"-o", "out3", "art"});
    EXPECT_EQ(d.status, 1);
    EXPECT_NE(d.err.find("seqrender: art/dangling.ans: No such file or directory\n"),
              std::string::npos);
}

TEST_F(SeqrenderRun, AnUnreadableFileIsNamed) {
    file("art/a.ans", "A");
    // A file that fails when read, for root too.
    fs::create_symlink("/proc/self/mem", p("art/mem"));
    const Ran r = go({"-o", "out", "art"});
    EXPECT_EQ(r.status, 1);
    // The file can be opened, but reading starts at address 0 of the process's memory, where
    // nothing is mapped, and that gives this error.
    EXPECT_EQ(r.err,
              "seqrender: art/mem: Input/output error\n"
              "seqrender: 1 of 2 files not rendered\n");
    EXPECT_EQ(tree(p("out")), std::set<std::string>{"a.ans.png"});
    // Permission bits do not keep root from reading, so this part is for other users only.
    if (geteuid() != 0) {
        file("locked/x.ans", "X");
        chmod(p("locked/x.ans").c_str(), 0);
        const Ran l = go({"-o", "out", "locked"});
        EXPECT_EQ(l.status, 1);
        // When the only file fails, its message stands alone, without a closing "1 of 1".
        EXPECT_EQ(l.err, "seqrender: locked/x.ans: Permission denied\n");
    }
}

TEST_F(SeqrenderRun, AFolderThatCannotBeMadeIsTheFilesReason) {
    file("art/x/y.ans", "Y");
    file("art/z.ans", "Z");
    // art/x/y.ans needs out/x as a folder, and a file has taken that name. z.ans goes straight
    // into out and is not affected.
    file("out/x", "a file where a folder would go");
    const Ran r = go({"-o", "out", "art"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err,
              "seqrender: art/x/y.ans: Not a directory\n"
              "seqrender: 1 of 2 files not rendered\n");
    EXPECT_EQ(read_file(p("out/z.ans.png")), "png:Z");
    file("notdir", "");
    const Ran o = go({"-o", "notdir", "art"});
    EXPECT_EQ(o.status, 1);
    // Here the output folder itself is a file, so the run gives one message for all, with no line
    // for each input and no closing count.
    EXPECT_EQ(o.err, "seqrender: notdir: Not a directory\n");
}

TEST_F(SeqrenderRun, ProgressLineOnATerminalOnlyAndErasedAtTheEnd) {
    for (int i = 0; i < 6; i++) file("art/f" + std::to_string(i) + ".ans", "x");
    // Six renders of 120 ms one after another take at least 0.72 seconds, time enough for the line
    // to be drawn again with its rate.
    fake.delay_ms = 120;
    fake.fail = {"art/f2.ans"};
    const Ran r = go({"-j1", "-o", "out", "art"}, true, 60);
    EXPECT_EQ(r.status, 1);
    // "\r" goes back to the first column and "\x1b[K" erases from there to the end of the line, so
    // a shorter line leaves nothing of a longer one behind.
    EXPECT_EQ(r.err.rfind("\rseqrender: 0/6 files\x1b[K", 0), 0u) << r.err;
    // The comma comes only with the rate, which is missing from a line drawn very early, as the
    // case of 0.2 seconds in TheLine shows.
    EXPECT_NE(r.err.find("/6 files, "), std::string::npos) << r.err;
    // A message erases the line, then the line comes back under it.
    EXPECT_NE(r.err.find("\r\x1b[Kseqrender: art/f2.ans: cannot draw it\n\rseqrender: "),
              std::string::npos)
        << r.err;
    // Erased at the end, before the last notice.
    EXPECT_NE(r.err.find("\x1b[K\r\x1b[Kseqrender: 1 of 6 files not rendered\n"), std::string::npos)
        << r.err;
    // The notice is the last thing printed: no progress line is drawn again after it.
    EXPECT_EQ(r.err.substr(r.err.size() - 1), "\n");

    fake.delay_ms = 0;
    const Ran plain = go({"-o", "out", "art"}, false);
    EXPECT_EQ(plain.err.find('\r'), std::string::npos) << plain.err;
    // -q on a terminal drops the progress line as well as the notice.
    const Ran quiet = go({"-q", "-o", "out", "art"}, true);
    EXPECT_EQ(quiet.err, "seqrender: art/f2.ans: cannot draw it\n");
}

// The stop check set below captures nothing, so the flag has to live outside the test. It is
// atomic because a render may set it on another thread than the one that checks.
std::atomic<bool> g_stop{false};

TEST_F(SeqrenderRun, AStopBeginsNoNewFile) {
    for (int i = 0; i < 5; i++) file("art/f" + std::to_string(i) + ".ans", "x");
    g_stop = false;
    // The check holds for the whole process and is taken off again right after the run, or the
    // flag, still true, would stop the runs of later tests.
    out::set_stop_check([] { return g_stop.load(); });
    Fake stopper;
    // The second file rendered brings the stop.
    std::atomic<int> calls{0};
    sr::Args args;
    std::string err;
    // go() is not used here, so the current folder stays as it is and the paths are given in full.
    ASSERT_EQ(sr::parse_args({"-j1", "-o", p("out2"), p("art")}, args, err), sr::Parsed::Run);
    FILE* e = std::tmpfile();
    sr::Console c;
    c.err_fd = fileno(e);
    const int status = sr::run(
        args,
        [&](const sr::RenderJob& j) {
            // The flag goes up before the second render does its work, and that file is still
            // finished. The third is not begun, so 5 - 2 = 3 files are left. With more than one
            // job the count would not be certain.
            if (++calls == 2) g_stop = true;
            return stopper(j);
        },
        c);
    out::set_stop_check(nullptr);
    std::rewind(e);
    char buf[512] = {};
    const size_t n = std::fread(buf, 1, sizeof buf - 1, e);
    std::fclose(e);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(calls.load(), 2);
    EXPECT_EQ(std::string(buf, n),
              "seqrender: stopped: 3 files not rendered\n"
              "seqrender: 3 of 5 files not rendered\n");
}

TEST(SeqrenderProgress, TheLine) {
    struct Case {
        std::size_t done, total;
        double seconds;
        int cols;
        std::string want;
    };
    // The time left is the files left divided by the rate: 100 files in 2 seconds are 50 a second,
    // and the other 9900 take 198 seconds, 3:18. From an hour on there are three parts: 9999
    // seconds are 2:46:39. A rate below 10 has one decimal. With 21 columns the line is cut to 20
    // characters, which leaves the last column free.
    const std::vector<Case> cases = {
        {0, 10, 0, 80, "seqrender: 0/10 files"},
        {3, 10, 0.2, 80, "seqrender: 3/10 files"},
        {50, 100, 10, 80, "seqrender: 50/100 files, 5.0 a second, 0:10 left"},
        {100, 10000, 2, 80, "seqrender: 100/10000 files, 50 a second, 3:18 left"},
        {1, 10000, 1, 80, "seqrender: 1/10000 files, 1.0 a second, 2:46:39 left"},
        {10, 10, 1, 80, "seqrender: 10/10 files, 10 a second, 0:00 left"},
        {50, 100, 10, 21, "seqrender: 50/100 fi"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sr::progress_line(c.done, c.total, c.seconds, c.cols), c.want);
}

TEST(SeqrenderPack, MemberNames) {
    struct Case {
        std::string name;
        bool ok;
        std::string rel;
        bool hidden;
    };
    // A name is judged by its parts. "a/../x" is refused although it would end inside the folder,
    // while "..x/y" is fine because its first part only begins with two dots. Hidden names are
    // accepted and marked, which leaves it to the caller to drop them. "./" is refused because
    // nothing is left of it.
    const std::vector<Case> cases = {
        {"x/y.ans", true, "x/y.ans", false},
        {"./x//y.ans", true, "x/y.ans", false},
        {"a\\b.ans", true, "a/b.ans", false},
        {".git/x", true, ".git/x", true},
        {"a/.b", true, "a/.b", true},
        {"../x", false, "", false},
        {"a/../x", false, "", false},
        {"/etc/passwd", false, "", false},
        {"\\x", false, "", false},
        {"C:\\x.ans", false, "", false},
        {"a/..", false, "", false},
        {"", false, "", false},
        {"./", false, "", false},
        {"..x/y", true, "..x/y", true},
    };
    for (const Case& c : cases) {
        std::string rel;
        bool hidden = false;
        EXPECT_EQ(sr::member_rel(c.name, rel, hidden), c.ok) << c.name;
        // For a refused name the other two results are not looked at, so their values in the table
        // mean nothing there.
        if (c.ok) {
            EXPECT_EQ(rel, c.rel) << c.name;
            EXPECT_EQ(hidden, c.hidden) << c.name;
        }
    }
}

}  // namespace
