// Drives, names and directories of the DOS kernel, on real host directories.
#include <unistd.h>

#include <cstring>

#include "dos/kernel_fixture.h"

namespace {

using Names = KernelTest;

// Returns a drive's current directory as the kernel reports it, or the error code in angle
// brackets so that a failure shows in a comparison. Drives count from 1 here, with 0 for the
// current one: 3 is C: and 26 is Z:. select_drive and current_drive count from 0 instead, so the
// same two are 2 and 25. The text has neither drive letter nor leading backslash, and a root gives
// an empty string.
std::string cwd(u8 drive = 0) {
    char buf[64];
    dos::Res r = dos::getcwd(drive, buf);
    return r.cf ? "<error " + std::to_string(r.ax) + ">" : std::string(buf);
}

// C: is a directory "c" inside the temporary directory, so that names can leave it.
class AboveRoot : public KernelTest {
  protected:
    // KernelTest::SetUp calls this before it starts the machine, so the directory is made here, in
    // time to become drive C:.
    std::string root() override {
        std::string c = tmp.path() + "/c";
        ::mkdir(c.c_str(), 0777);
        return c;
    }
};

TEST_F(Names, EveryFormOfANameReachesTheFile) {
    ::mkdir(host("Sub").c_str(), 0777);
    ::mkdir(host("Sub/deep").c_str(), 0777);
    put("Sub/deep/File.Txt", "found");
    put("top.txt", "top");
    // A full host path, which the kernel must accept beside the DOS forms even though it starts
    // with a slash like a name from C:'s root.
    std::string abs = host("Sub/deep/File.Txt");
    const char* names[] = {
        "sub\\deep\\file.txt",     "SUB/DEEP/FILE.TXT",
        "c:\\sub\\deep\\file.txt", "C:/Sub/deep/File.Txt",
        "\\SUB\\DEEP\\FILE.TXT",   "sub\\.\\deep\\..\\deep\\file.txt",
        "sub//deep\\\\file.txt",   abs.c_str(),
    };
    for (const char* n : names) EXPECT_EQ(contents(n), "found") << n;
    // From inside a directory: relative, up, and from the drive's root.
    ASSERT_FALSE(dos::chdir("sub\\deep").cf);
    EXPECT_EQ(contents("file.txt"), "found");
    EXPECT_EQ(contents("..\\..\\top.txt"), "top");
    EXPECT_EQ(contents("\\top.txt"), "top");
    // A drive letter without a backslash means that drive's current directory, now sub\deep, which
    // has no top.txt.
    EXPECT_EQ(contents("C:top.txt"), "<error 2>");
    // Z: starts at the host's root, so a host path after the letter is already complete.
    std::string on_z = "Z:" + abs;
    EXPECT_EQ(contents(on_z.c_str()), "found");
}

TEST_F(Names, AnExactMatchWinsOverOtherCases) {
    // The three names must be separate files, which takes a host file system that tells case
    // apart. In byte order capitals come first: ABC.TXT, Abc.Txt, abc.txt.
    put("abc.txt", "lower");
    put("ABC.TXT", "upper");
    put("Abc.Txt", "mixed");
    struct Case {
        const char* name;
        const char* want;
    };
    const Case cases[] = {
        {"abc.txt", "lower"},
        {"ABC.TXT", "upper"},
        {"Abc.Txt", "mixed"},
        {"aBC.txt", "upper"},  // no exact match: the smallest in byte order
    };
    for (const Case& c : cases) EXPECT_EQ(contents(c.name), c.want) << c.name;
}

TEST_F(AboveRoot, DotDotLeavesDriveCForTheHostDirectoryAbove) {
    testutil::write_file(tmp.path() + "/x.asc", "parent");
    EXPECT_EQ(contents("../x.asc"), "parent");
    EXPECT_EQ(contents("..\\X.ASC"), "parent");
    // Going up from the drive's root is not cut off there, as the leading backslash shows.
    EXPECT_EQ(contents("\\..\\x.asc"), "parent");

    // A current directory above C:'s root belongs to Z:, which becomes current.
    ASSERT_FALSE(dos::chdir("..").cf);
    EXPECT_EQ(dos::current_drive().ax, 25);
    EXPECT_EQ(contents("x.asc"), "parent");
    std::string z = cwd();
    ASSERT_EQ(z.find('<'), std::string::npos) << z;
    EXPECT_EQ(z.find('/'), std::string::npos) << z;
    EXPECT_EQ(cwd(3), "") << "C: stays at its root";
    // Its DOS form leads back to it.
    ASSERT_FALSE(dos::chdir("C:\\").cf);
    // cwd() leaves out the drive and the first backslash, so both are put back to make a full
    // name.
    ASSERT_FALSE(dos::chdir(("Z:\\" + z).c_str()).cf);
    EXPECT_EQ(cwd(), z);
    EXPECT_EQ(contents("c\\..\\x.asc"), "parent");
    // This directory is C:'s own root on the host, but it is reached through Z: and stays there.
    ASSERT_FALSE(dos::chdir("c").cf);
    EXPECT_EQ(dos::current_drive().ax, 25) << "chdir never changes the drive back";
}

TEST_F(Names, CurrentDirectoryForms) {
    ::mkdir(host("sub").c_str(), 0777);
    ::mkdir(host("sub/Long Directory Name").c_str(), 0777);
    EXPECT_EQ(cwd(), "");
    EXPECT_EQ(cwd(3), "");
    ASSERT_FALSE(dos::chdir("SUB").cf);
    EXPECT_EQ(cwd(), "SUB");
    ASSERT_FALSE(dos::chdir("long directory name").cf);
    // The reported path is in upper case and uses aliases, whichever spelling chdir was given. The
    // space is dropped before the six letters are taken, which gives LONGDI.
    EXPECT_EQ(cwd(), "SUB\\LONGDI~1");
    ASSERT_FALSE(dos::chdir("\\").cf);
    ASSERT_FALSE(dos::chdir("sub\\longdi~1").cf) << "the alias leads there too";
    EXPECT_EQ(cwd(), "SUB\\LONGDI~1");
    EXPECT_EQ(cwd(1), "") << "A: answers without its disk";
    EXPECT_EQ(cwd(2), "<error 15>");
    EXPECT_EQ(cwd(4), "<error 15>");
    EXPECT_EQ(cwd(26), "") << "Z: is at the host root";
}

TEST_F(Names, ACurrentDirectoryTooLongForDosFailsCleanly) {
    std::string path;
    for (int i = 0; i < 8; i++) {
        path += (i ? "/" : "") + std::string("dir") + char('0' + i) + "abcd";  // 8.3: 8 chars
        ::mkdir(host(path).c_str(), 0777);
    }
    ASSERT_FALSE(dos::chdir(path.c_str()).cf);
    // getcwd may fill 64 bytes; the other 16 are there to show an overrun.
    char buf[80];
    std::memset(buf, '#', sizeof buf);
    // chdir accepts the deep directory; only reporting it fails, as eight names of 8 characters
    // and seven separators make 71.
    dos::Res r = dos::getcwd(0, buf);
    EXPECT_TRUE(r.cf);  // 71 bytes with the separators
    EXPECT_EQ(buf[0], 0);
    for (int i = 64; i < 80; i++) ASSERT_EQ(buf[i], '#');
    ASSERT_FALSE(dos::chdir("..").cf);
    r = dos::getcwd(0, buf);
    EXPECT_FALSE(r.cf);
    // One level up leaves 7 * 8 + 6 = 62 characters, which fit in 64 bytes with the terminator.
    EXPECT_EQ(std::strlen(buf), 62u);
}

TEST_F(Names, DrivesAtoZ) {
    // 0Eh always reports 26 letters; drives that do not exist leave the current one.
    for (u8 d : {0, 1, 3, 24, 26, 200}) {
        // Back to C: each time, since choosing A: does take effect and would carry over into the
        // next round.
        dos::select_drive(2);
        EXPECT_EQ(dos::select_drive(d).ax, 26);
        EXPECT_EQ(dos::current_drive().ax, d == 0 ? 0 : 2) << int(d);
    }
    dos::select_drive(2);
    // The ioctl calls count drives as getcwd does: 0 is the current drive, 3 is C:, 26 is Z: and 2
    // is the absent B:.
    EXPECT_FALSE(dos::ioctl_is_remote(0).cf);
    EXPECT_EQ(dos::ioctl_is_remote(3).dx & 0x1000, 0);
    EXPECT_FALSE(dos::ioctl_is_remote(26).cf);
    EXPECT_EQ(dos::ioctl_is_remote(2).ax, u16(dos::Err::BadDrive));
    // A: is a floppy drive without a disk; B: and D: do not exist.
    struct Case {
        const char* name;
        u16 code;
    };
    // 21 means the drive exists but is not ready, 15 that there is no such drive. A digit before
    // the colon is taken as a drive too, not as part of a file name.
    const Case cases[] = {{"A:X", 21}, {"a:\\x", 21}, {"B:\\x", 15}, {"d:x", 15}, {"1:x", 15}};
    for (const Case& c : cases) {
        // A: raises the critical error, and the empty script set by the fixture answers Fail, so
        // the call returns with its code instead of trying again.
        EXPECT_EQ(dos::open(c.name, 0).ax, c.code) << c.name;
        EXPECT_EQ(dos::create(c.name, 0).ax, c.code) << c.name;
        EXPECT_EQ(dos::find_first(c.name, 0x20).ax, c.code) << c.name;
        EXPECT_EQ(dos::chdir(c.name).ax, c.code) << c.name;
    }
    // With A: current, a relative name is a request to A:.
    dos::select_drive(0);
    EXPECT_EQ(dos::open("x", 0).ax, 21);
    EXPECT_EQ(dos::mkdir("x").ax, 21);
}

TEST_F(Names, NamesLongerThanDosAllowsFailCleanly) {
    std::string ok(120, 'a');
    dos::Res r = dos::create(ok.c_str(), 0);
    EXPECT_FALSE(r.cf) << "a long host name is fine within DOS's length";
    dos::close(r.ax);
    // 128 and 200 characters would still be legal for a single name on common host file systems,
    // so the refusal has to come from the DOS limit. 5000 is far beyond both.
    for (size_t n : {128u, 200u, 5000u}) {
        std::string name(n, 'b');
        EXPECT_EQ(dos::create(name.c_str(), 0).ax, u16(dos::Err::PathNotFound)) << n;
        EXPECT_EQ(dos::open(name.c_str(), 0).ax, u16(dos::Err::PathNotFound)) << n;
        EXPECT_EQ(dos::chdir(name.c_str()).ax, u16(dos::Err::PathNotFound)) << n;
        EXPECT_EQ(dos::mkdir(name.c_str()).ax, u16(dos::Err::PathNotFound)) << n;
        EXPECT_TRUE(dos::find_first(name.c_str(), 0x20).cf) << n;
    }
    // An empty name counts as a missing file, not as a bad path.
    EXPECT_EQ(dos::open("", 0).ax, u16(dos::Err::FileNotFound));
}

TEST_F(Names, MakeChangeDeleteRename) {
    EXPECT_FALSE(dos::mkdir("New Dir").cf);
    struct stat st {};
    EXPECT_EQ(stat(host("New Dir").c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    // The existing directory is found whatever the case, so no second one is made beside it.
    EXPECT_EQ(dos::mkdir("NEW DIR").ax, u16(dos::Err::AccessDenied));
    EXPECT_EQ(dos::mkdir("no\\sub").ax, u16(dos::Err::PathNotFound));
    EXPECT_EQ(dos::chdir("nodir").ax, u16(dos::Err::PathNotFound));
    put("file", "x");
    EXPECT_EQ(dos::chdir("file").ax, u16(dos::Err::PathNotFound));

    put("a.txt", "A");
    put("b.txt", "B");
    // A rename never replaces another file: b.txt exists, so a.txt stays where it is.
    EXPECT_EQ(dos::rename("A.TXT", "b.txt").ax, u16(dos::Err::AccessDenied));
    EXPECT_EQ(dos::rename("none", "c").ax, u16(dos::Err::FileNotFound));
    EXPECT_EQ(dos::rename("a.txt", "nodir\\c").ax, u16(dos::Err::PathNotFound));
    // Renaming can also move a file. The directory is matched without regard to case, while the
    // new file name keeps the case it was given.
    EXPECT_FALSE(dos::rename("A.TXT", "new dir\\C.txt").cf);
    EXPECT_EQ(get("New Dir/C.txt"), "A");
    // Here the target name matches the source file itself, which must not count as a name already
    // taken.
    EXPECT_FALSE(dos::rename("b.txt", "B.TXT").cf) << "a change of case only";
    EXPECT_EQ(get("B.TXT"), "B");
    EXPECT_FALSE(testutil::file_exists(host("b.txt")));

    EXPECT_FALSE(dos::unlink("B.txt").cf);
    EXPECT_FALSE(testutil::file_exists(host("B.TXT")));
    EXPECT_EQ(dos::unlink("B.txt").ax, u16(dos::Err::FileNotFound));
    // No .txt file is left in the root by now, as C.txt lies in New Dir, and the pattern gives the
    // same error as a missing name.
    EXPECT_EQ(dos::unlink("*.txt").ax, u16(dos::Err::FileNotFound));
}

}  // namespace
