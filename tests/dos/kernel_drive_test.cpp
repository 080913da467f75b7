// The kernel over a drive in memory: what it makes of the entries and listings the drive
// gives, with no host file system under it.
#include <cerrno>
#include <cstring>

#include "dos/kernel_fixture.h"
#include "pc/host/hostdrive.h"
#include "support/memdrive.h"

namespace {

using V = std::vector<std::string>;

// C: is /c of a tree in memory; the host's drive comes back at the end.
class MemoryKernel : public ::testing::Test {
  protected:
    // The tree and the C: setting are in place before pc::init, so the kernel starts on them.
    // build and drive are virtual and are called from here, not from a constructor, where a
    // derived fixture's versions would not be reached yet.
    void SetUp() override {
        testutil::MemoryDrive& d = drive();
        d.folder("/c");
        build(d);
        pc::settings().drive_c = "/c";
        d.install();
        pc::init();
        answer_critical({});
        dos::set_dta(dta);
    }
    // The drive is a member of the fixture, so it has to be uninstalled before the fixture is
    // destroyed, or the kernel would be left holding a dead object.
    void TearDown() override { testutil::MemoryDrive::uninstall(); }
    virtual void build(testutil::MemoryDrive&) {}
    // A derived fixture returns its own drive here; SetUp both fills and installs whatever this
    // gives, so the two cannot differ.
    virtual testutil::MemoryDrive& drive() { return mem; }

    // Every name a search finds, with its attribute byte.
    V all(const char* pattern, u16 attr) {
        // The search record in the transfer area has the attribute at byte 21 and the zero-ended
        // name from byte 30. The code that ended the search goes to last, so a caller can tell a
        // search that ran out from one whose folder was missing.
        V out;
        dos::Res r = dos::find_first(pattern, attr);
        while (!r.cf) {
            out.push_back(std::string(reinterpret_cast<const char*>(dta + 30)) + " " +
                          std::to_string(dta[21]));
            r = dos::find_next();
        }
        last = r.ax;
        return out;
    }
    // The whole file as text, or "<error N>" when the open fails, so that one comparison covers
    // both outcomes.
    std::string read(const char* name) {
        dos::Res r = dos::open(name, 0);
        if (r.cf) return "<error " + std::to_string(r.ax) + ">";
        std::string s;
        char buf[256];
        // Ends on an error or on a count of zero, which is how DOS shows the end of a file. The
        // 70000 bytes of ro.dat take 273 full reads and one of 112.
        for (dos::Res n; !(n = dos::read(r.ax, buf, sizeof buf)).cf && n.ax;) s.append(buf, n.ax);
        dos::close(r.ax);
        return s;
    }

    testutil::MemoryDrive mem;
    // The kernel writes search results here; a DOS search record takes 43 bytes, so 64 is enough.
    u8 dta[64] = {};
    u16 last = 0;
};

// Names in mixed case, one too long for 8.3, one with a leading dot, and files with the read-only,
// system and hidden attributes: each is there for a rule that the tests below check.
class InMemory : public MemoryKernel {
    void build(testutil::MemoryDrive& mem) override {
        mem.file("/c/a.txt", "1");
        mem.file("/c/B.TXT", "22");
        mem.file("/c/readme", "333");
        mem.file("/c/Long File Name.text", "long");
        // 70000 does not fit in 16 bits, so the size in a search record is right only if its high
        // word is filled in too.
        mem.file("/c/ro.dat", std::string(70000, 'x'), false);
        // The seconds are even because a DOS time stores them halved: 58 is kept as 29.
        mem.set_stamp("/c/ro.dat", {1999, 12, 31, 23, 59, 58});
        // No attribute is set on this one, yet the searches expect it as hidden (34 is 0x22): the
        // leading dot is enough.
        mem.file("/c/.profile", "");
        mem.file("/c/sys.bin", "");
        mem.set_dos_attr("/c/sys.bin", 0x04);
        mem.file("/c/hid.txt", "");
        mem.set_dos_attr("/c/hid.txt", 0x02);
        mem.folder("/c/sub");
        mem.folder("/c/sub.dir");
        mem.file("/c/sub/inner.txt", "in");
    }
};

// Results come in byte order of the host names, capitals before small letters, so B.TXT and "Long
// File Name.text" precede a.txt although the DOS names are all in capitals.
TEST_F(InMemory, WildCardsAndAttributesChooseTheEntries) {
    struct Case {
        const char* pattern;
        u16 attr;
        V want;  // name and attribute byte, in byte order of the host names
    };
    // The search attribute adds to the plain files: 0x02 lets in hidden ones, 0x04 system ones,
    // 0x10 folders, and 0x16 all three. 0x08 alone, the volume label, finds nothing, not even
    // plain files. The number after each name is the entry's own attribute: 33 is 0x21, archive
    // and read-only.
    const Case cases[] = {
        {"*.*", 0x20, {"B.TXT 32", "LONGFI~1.TEX 32", "A.TXT 32", "README 32", "RO.DAT 33"}},
        {"*.txt", 0x20, {"B.TXT 32", "A.TXT 32"}},
        {"?.*", 0x20, {"B.TXT 32", "A.TXT 32"}},
        {"*.", 0x20, {"README 32"}},
        {"*.*",
         0x02,
         {"PROFIL~1 34", "B.TXT 32", "LONGFI~1.TEX 32", "A.TXT 32", "HID.TXT 34", "README 32",
          "RO.DAT 33"}},
        {"*.bin", 0x20, {}},
        {"*.bin", 0x04, {"SYS.BIN 36"}},
        {"s*.*", 0x10, {"SUB 16", "SUB.DIR 16"}},
        {"s*.*", 0x16, {"SUB 16", "SUB.DIR 16", "SYS.BIN 36"}},
        {"sub\\*.*", 0x20, {"INNER.TXT 32"}},
        {"C:\\SUB\\I*.*", 0x20, {"INNER.TXT 32"}},
        {"C:\\SUB\\I*", 0x20, {}},  // no extension
        {"long file name.text", 0x20, {"LONGFI~1.TEX 32"}},
        {"LONGFI~1.TEX", 0x20, {"LONGFI~1.TEX 32"}},
        {"*.*", 0x08, {}},
        {"sub", 0x20, {}},
        {"sub", 0x10, {"SUB 16"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " " + std::to_string(c.attr));
        EXPECT_EQ(all(c.pattern, c.attr), c.want);
        // A search that matches nothing ends with the same code as one that runs out after some
        // names; only a missing folder, below, gives a different one.
        EXPECT_EQ(last, u16(dos::Err::NoMoreFiles));
    }
    EXPECT_EQ(all("none\\*.*", 0x20), V{});
    EXPECT_EQ(last, u16(dos::Err::PathNotFound));
}

// Time and date are packed words, low byte first: hours, minutes and halved seconds in one; years
// since 1980, month and day in the other. For ro.dat, 23:59:58 gives 0xBF7D.
TEST_F(InMemory, TheTransferAreaHasTheEntrysSizeAndTime) {
    ASSERT_FALSE(dos::find_first("ro.dat", 0x20).cf);
    EXPECT_EQ(dta[21], 0x21) << "archive, read-only";
    EXPECT_EQ(dta[22] | dta[23] << 8, (23 << 11) | (59 << 5) | 29);
    EXPECT_EQ(dta[24] | dta[25] << 8, (19 << 9) | (12 << 5) | 31);
    // 70000 is 0x11170, so the four bytes are 70, 11, 01 and 00 in hex.
    EXPECT_EQ(u32(dta[26] | dta[27] << 8 | dta[28] << 16 | dta[29] << 24), 70000u);
    // A file the kernel writes has the drive's time and its size.
    dos::Res h = dos::create("new.txt", 0);
    ASSERT_FALSE(h.cf);
    // The contents are looked at only after the close, because a small write may still be held in
    // the kernel until then.
    EXPECT_EQ(dos::write(h.ax, "hello", 5).ax, 5);
    EXPECT_FALSE(dos::close(h.ax).cf);
    EXPECT_EQ(mem.contents("/c/new.txt"), "hello");
    ASSERT_FALSE(dos::find_first("NEW.TXT", 0x20).cf);
    // Year field 44, month 6, day 1 come from the drive in memory and not from the host's clock,
    // so the expected value stays fixed.
    EXPECT_EQ(dta[24] | dta[25] << 8, (44 << 9) | (6 << 5) | 1);
    EXPECT_EQ(dta[26], 5);
}

// Reading is allowed; opening for writing (1), for both (2), creating over the file and deleting
// it are all refused. The last two lines show that a plain file does go, so the refusals are not
// the drive's general answer.
TEST_F(InMemory, ReadOnlyIsTheKernelsOwnRule) {
    EXPECT_EQ(read("RO.DAT").size(), 70000u);
    EXPECT_EQ(dos::open("ro.dat", 1).ax, u16(dos::Err::AccessDenied));
    EXPECT_EQ(dos::open("ro.dat", 2).ax, u16(dos::Err::AccessDenied));
    EXPECT_EQ(dos::create("ro.dat", 0).ax, u16(dos::Err::AccessDenied));
    EXPECT_EQ(dos::unlink("ro.dat").ax, u16(dos::Err::AccessDenied));
    EXPECT_TRUE(mem.exists("/c/ro.dat"));
    EXPECT_EQ(dos::unlink("sub").ax, u16(dos::Err::AccessDenied)) << "a folder";
    EXPECT_FALSE(dos::unlink("a.txt").cf);
    EXPECT_FALSE(mem.exists("/c/a.txt"));
}

TEST_F(InMemory, DrivesDevicesAndFoldersOnTheTree) {
    EXPECT_EQ(read("Z:\\c\\sub\\inner.txt"), "in") << "Z: is the root of the tree";
    EXPECT_EQ(read("\\SUB\\INNER.TXT"), "in");
    EXPECT_EQ(read("sub\\..\\b.txt"), "22");
    EXPECT_EQ(read("A:x"), "<error 21>") << "no disk in A:";
    // Devices in every folder, never entries of the tree.
    for (const char* name : {"NUL", "sub\\nul.txt", "Z:\\c\\sub\\Nul"}) {
        // A device name counts with a folder before it, an extension after it and in any case. The
        // create must succeed and the write take all three bytes, while the folder gains no entry.
        dos::Res r = dos::create(name, 0);
        ASSERT_FALSE(r.cf) << name;
        EXPECT_EQ(dos::write(r.ax, "abc", 3).ax, 3) << name;
        dos::close(r.ax);
    }
    EXPECT_EQ(mem.names("/c/sub"), V{"inner.txt"});
    // The current folder, by its DOS names.
    ASSERT_FALSE(dos::mkdir("sub\\A Long Folder").cf);
    EXPECT_TRUE(mem.is_folder("/c/sub/A Long Folder"));
    // The alias drops the spaces, takes six characters and adds ~1: "A Long Folder" becomes
    // ALONGF~1.
    ASSERT_FALSE(dos::chdir("sub\\alongf~1").cf);
    char cwd[64];
    ASSERT_FALSE(dos::getcwd(0, cwd).cf);
    // The answer has neither the drive letter nor a leading backslash.
    EXPECT_STREQ(cwd, "SUB\\ALONGF~1");
    // Seen from the new current folder, ".." is SUB, which already holds this name in another
    // case; the comparison ignores case, so it counts as taken.
    EXPECT_EQ(dos::mkdir("..\\A LONG FOLDER").ax, u16(dos::Err::AccessDenied)) << "exists";
}

TEST_F(InMemory, RenameMovesAndRefuses) {
    struct Case {
        const char* from;
        const char* to;
        dos::Err err;
        const char* gone;  // host paths after the call: gone (empty: none), there
        const char* there;
    };
    // The cases run in order on one tree, and later ones use names that earlier ones made, so they
    // cannot be shuffled. In the second, ".." climbs from the root of C: to the root of the tree
    // and "c" leads back. Changing only the case of a name is no clash with itself, but README
    // clashes with readme.
    const Case cases[] = {
        {"a.txt", "sub\\moved.txt", dos::Err::None, "/c/a.txt", "/c/sub/moved.txt"},
        {"sub\\moved.txt", "..\\c\\back.txt", dos::Err::None, "/c/sub/moved.txt", "/c/back.txt"},
        {"back.txt", "BACK.TXT", dos::Err::None, "/c/back.txt", "/c/BACK.TXT"},
        {"longfi~1.tex", "short.txt", dos::Err::None, "/c/Long File Name.text", "/c/short.txt"},
        {"sub.dir", "folder", dos::Err::None, "/c/sub.dir", "/c/folder"},
        {"sub", "folder\\sub", dos::Err::None, "/c/sub", "/c/folder/sub/inner.txt"},
        {"b.txt", "readme", dos::Err::AccessDenied, "", "/c/B.TXT"},  // taken
        {"b.txt", "README", dos::Err::AccessDenied, "", "/c/readme"},
        {"none", "x", dos::Err::FileNotFound, "", ""},
        {"b.txt", "nodir\\x", dos::Err::PathNotFound, "", "/c/B.TXT"},
        {"b.txt", "*.txt", dos::Err::AccessDenied, "", "/c/B.TXT"},
        {"b.txt", "nul", dos::Err::AccessDenied, "", "/c/B.TXT"},
        {"b.txt", "A:\\b.txt", dos::Err::DriveNotReady, "", "/c/B.TXT"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.from) + " -> " + c.to);
        dos::Res r = dos::rename(c.from, c.to);
        // ax holds an error code only when the carry is set, so it is not looked at after a
        // success.
        EXPECT_EQ(r.cf ? dos::Err(r.ax) : dos::Err::None, c.err);
        if (*c.gone) {
            EXPECT_FALSE(mem.exists(c.gone));
        }
        if (*c.there) {
            EXPECT_TRUE(mem.exists(c.there));
        }
    }
    // Moving a folder takes its contents along.
    EXPECT_EQ(read("folder\\sub\\inner.txt"), "in");
    EXPECT_EQ(all("*.*", 0x10), (V{"B.TXT 32", "BACK.TXT 32", "FOLDER 16", "README 32", "RO.DAT 33",
                                   "SHORT.TXT 32"}));
}

// A drive whose changes fail with a given host error: the DOS code is the kernel's table's.
struct Refusing : testutil::MemoryDrive {
    // Set by the test before each call. Only the three changing operations are replaced: lookups
    // still work, so the kernel gets as far as asking the drive for the change.
    int err = 0;
    int make_folder(const std::string&) override { return err; }
    int remove(const std::string&) override { return err; }
    int rename(const std::string&, const std::string&) override { return err; }
};

class HostErrors : public MemoryKernel {
    void build(testutil::MemoryDrive& d) override { d.file("/c/f.txt", "f"); }
    // The base fixture then fills and installs the refusing drive. Filling it works because adding
    // a file directly is not one of the refused operations.
    testutil::MemoryDrive& drive() override { return refusing; }

  protected:
    Refusing refusing;
};

TEST_F(HostErrors, BecomeDosCodesInOneTable) {
    struct Case {
        int host;
        dos::Err dos;
    };
    // Several host errors share a DOS code: no permission, a read-only file system and a busy
    // entry are all AccessDenied, while EIO and ENOTSUP both end as GeneralFailure.
    const Case cases[] = {
        {EACCES, dos::Err::AccessDenied}, {EROFS, dos::Err::AccessDenied},
        {EBUSY, dos::Err::AccessDenied},  {EXDEV, dos::Err::NotSameDevice},
        {ENOSPC, dos::Err::WriteFault},   {ENAMETOOLONG, dos::Err::PathNotFound},
        {EIO, dos::Err::GeneralFailure},  {ENOTSUP, dos::Err::GeneralFailure},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::strerror(c.host));
        refusing.err = c.host;
        EXPECT_EQ(dos::Err(dos::mkdir("new").ax), c.dos);
        EXPECT_EQ(dos::Err(dos::unlink("f.txt").ax), c.dos);
        // g.txt does not exist, so the kernel has no reason of its own to refuse and the code can
        // only come from the drive.
        EXPECT_EQ(dos::Err(dos::rename("f.txt", "g.txt").ax), c.dos);
        EXPECT_EQ(dos::Err(dos::ext_error().ax), c.dos);
    }
    // The refused remove and rename never reach the tree, so the file outlives every case.
    EXPECT_TRUE(refusing.exists("/c/f.txt"));
}

// The host's own files under a listing the test makes up: what the kernel lists, aliases
// and finds comes from the listing; what it says of each entry, from the host.
struct FakeListing : pc::dos::Drive {
    std::string folder;  // the folder whose listing is made up
    std::vector<std::string> names;
    int err = 0;
    // Taken from the host's drive itself and not from whichever drive is installed, so the calls
    // passed on cannot come back here.
    pc::dos::Drive& host = pc::host::host_drive();
    int stat(const std::string& p, pc::dos::Entry& e) override { return host.stat(p, e); }
    int lstat(const std::string& p, pc::dos::Entry& e) override { return host.lstat(p, e); }
    int list(const std::string& f, std::vector<std::string>& out) override {
        // An exact string comparison: the made-up names stand in for this one folder, and every
        // other folder is listed by the host.
        if (f != folder) return host.list(f, out);
        out = names;
        return err;
    }
    int make_folder(const std::string& p) override { return host.make_folder(p); }
    int remove_folder(const std::string& p) override { return host.remove_folder(p); }
    int remove(const std::string& p) override { return host.remove(p); }
    int rename(const std::string& a, const std::string& b) override { return host.rename(a, b); }
    std::string real_path(const std::string& p) override { return host.real_path(p); }
    std::string current_folder() override { return host.current_folder(); }
};

class Listing : public KernelTest {
  protected:
    void SetUp() override {
        KernelTest::SetUp();
        for (const char* f : {"longfilename1.txt", "longfilename2.txt", "a.txt", "Mixed.Txt"})
            put(f, f);
        // Given as the real path because list compares strings; a path through a symbolic link
        // would not match and the host's own listing would be used.
        listing.folder = pc::host::host_drive().real_path(root_path());
        pc::dos::set_drive(&listing);
        dos::set_dta(dta);
    }
    void TearDown() override { pc::dos::set_drive(&pc::host::host_drive()); }
    V found(const char* pattern) {
        V out;
        for (dos::Res r = dos::find_first(pattern, 0x20); !r.cf; r = dos::find_next())
            out.push_back(reinterpret_cast<const char*>(dta + 30));
        return out;
    }
    FakeListing listing;
    u8 dta[64] = {};
};

// Each file holds its own name as text, so the contents show which host file a DOS name led to.
TEST_F(Listing, NamesComeFromTheListingInAnyOrder) {
    // Out of order, with an entry that is gone by the time it is looked at.
    listing.names = {"longfilename2.txt", "vanished.txt", "Mixed.Txt",
                     "longfilename1.txt", "a.txt",        "longfilename0.txt"};
    // vanished.txt and longfilename0.txt are listed but fail when their entries are looked up on
    // the host, so the search passes over them without stopping.
    EXPECT_EQ(found("*.*"), (V{"MIXED.TXT", "A.TXT", "LONGFI~2.TXT", "LONGFI~3.TXT"}));
    // The aliases follow the byte order of the listing's names, whatever order it came in:
    // longfilename0.txt, which is not there, still holds ~1.
    EXPECT_EQ(contents("LONGFI~2.TXT"), "longfilename1.txt");
    EXPECT_EQ(contents("longfi~3.txt"), "longfilename2.txt");
    EXPECT_EQ(contents("mixed.txt"), "Mixed.Txt") << "found in the listing, in any case";
    // A file the listing leaves out is still opened by its exact name, but no other.
    listing.names = {"a.txt"};
    // The exact name is found by asking the host directly. The same name in capitals can only be
    // matched through the listing, which no longer has it, so it gives error 2, file not found.
    EXPECT_EQ(contents("Mixed.Txt"), "Mixed.Txt");
    EXPECT_EQ(contents("MIXED.TXT"), "<error 2>");
    EXPECT_EQ(found("*.txt"), V{"A.TXT"});
}

TEST_F(Listing, AFolderThatCannotBeListed) {
    listing.err = EACCES;
    EXPECT_EQ(dos::find_first("*.*", 0x20).ax, u16(dos::Err::PathNotFound));
    EXPECT_EQ(contents("a.txt"), "a.txt") << "an exact name needs no listing";
    // The failed listing shows up as a missing file, not as a refused access.
    EXPECT_EQ(contents("A.TXT"), "<error 2>");
}

// Without a drive nothing exists and nothing can be made; the machine still starts.
TEST(NoDrive, NothingIsThere) {
    pc::dos::set_drive(nullptr);
    pc::settings().drive_c = "/anywhere";
    pc::init();
    EXPECT_EQ(dos::Err(dos::open("a.txt", 0).ax), dos::Err::FileNotFound);
    EXPECT_EQ(dos::Err(dos::open("sub\\a.txt", 0).ax), dos::Err::PathNotFound);
    EXPECT_EQ(dos::Err(dos::mkdir("d").ax), dos::Err::AccessDenied);
    EXPECT_EQ(dos::Err(dos::find_first("*.*", 0x20).ax), dos::Err::PathNotFound);
    EXPECT_FALSE(dos::open("NUL", 2).cf) << "devices need no drive";
    // Called here although no drive in memory was installed: it puts the host's drive back for the
    // tests that run after this one in the same process.
    testutil::MemoryDrive::uninstall();
}

}  // namespace
