// The short form of a host path: the name the kernel finds the same entry by.
#include <unistd.h>

#include "dos/kernel_fixture.h"

namespace {

// C: is a directory "c" inside the temporary directory, so that paths can leave it.
class ShortNames : public KernelTest {
  protected:
    std::string root() override {
        std::string c = tmp.path() + "/c";
        ::mkdir(c.c_str(), 0777);
        return c;
    }
    void mkdir(const std::string& under_tmp) { ::mkdir(tmp.file(under_tmp).c_str(), 0777); }
    void file(const std::string& under_tmp) {
        testutil::write_file(tmp.file(under_tmp), under_tmp);
    }
};

TEST_F(ShortNames, AnExistingEntryIsFoundByItsShortForm) {
    mkdir("c/my dir");
    mkdir("c/Sub");
    mkdir("out side");
    mkdir("far away");
    for (const char* f :
         {"c/x y.txt", "c/my dir/in.cap", "c/Sub/x y.txt", "out side/f.txt", "far away/x y.txt",
          "c/ab cdefghij 1.txt", "c/ab cdefghij 2.txt", "c/fits.txt", "c/session.capture"})
        file(f);
    ASSERT_EQ(symlink(tmp.file("far away").c_str(), tmp.file("c/ln").c_str()), 0);
    struct Case {
        std::string path;     // the host path
        std::string name;     // its short form
        std::string content;  // what the kernel reads under it (empty: a folder)
    };
    const Case cases[] = {
        {"x y.txt", "XY~1.TXT", "c/x y.txt"},
        {tmp.file("c/x y.txt"), "XY~1.TXT", "c/x y.txt"},  // relative to C: is shorter
        {"./my dir/../x y.txt", "XY~1.TXT", "c/x y.txt"},
        {"my dir/in.cap", "MYDIR~1/in.cap", "c/my dir/in.cap"},
        {"Sub/x y.txt", "Sub/XY~1.TXT", "c/Sub/x y.txt"},  // a name that fits keeps its case
        {"session.capture", "SESSIO~1.CAP", "c/session.capture"},
        {"fits.txt", "fits.txt", "c/fits.txt"},
        // The kernel's own aliases: the two names share their first six characters.
        {"ab cdefghij 1.txt", "ABCDEF~1.TXT", "c/ab cdefghij 1.txt"},
        {"ab cdefghij 2.txt", "ABCDEF~2.TXT", "c/ab cdefghij 2.txt"},
        {"../out side/f.txt", "../OUTSID~1/f.txt", "out side/f.txt"},
        // Through the link as typed: shorter than the way to its target.
        {"ln/x y.txt", "ln/XY~1.TXT", "far away/x y.txt"},
        {"my dir", "MYDIR~1", ""},
        {"my dir/", "MYDIR~1", ""},
        {".", ".", ""},
        {"/", "/", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        dos::ShortForm f = dos::short_form(c.path);
        EXPECT_EQ(f.err, dos::Err::None);
        EXPECT_EQ(f.name, c.name);
        if (!c.content.empty()) {
            EXPECT_EQ(contents(f.name.c_str()), c.content);
        }
    }
}

TEST_F(ShortNames, OutsideCTheHostPathIsUsedWhenShorter) {
    // Deep below C:, the way up from its current directory is longer than from the root.
    std::string deep = "c", dos_deep;
    for (int i = 0; i < 12; i++) {
        deep += "/d" + std::to_string(i);
        dos_deep += "d" + std::to_string(i) + "\\";
        mkdir(deep);
    }
    ASSERT_FALSE(dos::chdir(dos_deep.c_str()).cf);
    mkdir("out side");
    file("out side/f.txt");
    dos::ShortForm f = dos::short_form(tmp.file("out side/f.txt"));
    EXPECT_EQ(f.err, dos::Err::None);
    EXPECT_EQ(f.name.substr(0, 1), "/");
    EXPECT_NE(f.name.find("/OUTSID~1/f.txt"), std::string::npos) << f.name;
    EXPECT_EQ(contents(f.name.c_str()), "out side/f.txt");
}

TEST_F(ShortNames, ANewFileKeepsItsNameInTheShortenedDirectory) {
    mkdir("c/my dir");
    mkdir("c/sub");
    struct Case {
        std::string path;
        dos::Err err;
        std::string name;
        std::string created;  // where the kernel's create puts it (under the temporary dir)
    };
    const Case cases[] = {
        {"my dir/new.txt", dos::Err::FileNotFound, "MYDIR~1/new.txt", "c/my dir/new.txt"},
        {"my dir/notes.txt.clean", dos::Err::FileNotFound, "MYDIR~1/notes.txt.clean",
         "c/my dir/notes.txt.clean"},
        // A name that cannot be carried is kept all the same; the caller decides.
        {"sub/new name.txt", dos::Err::FileNotFound, "sub/new name.txt", "c/sub/new name.txt"},
        {"no dir/new.txt", dos::Err::PathNotFound, "", ""},
        {"sub/no dir/new.txt", dos::Err::PathNotFound, "", ""},
        {"", dos::Err::FileNotFound, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        dos::ShortForm f = dos::short_form(c.path);
        EXPECT_EQ(f.err, c.err);
        EXPECT_EQ(f.name, c.name);
        if (c.created.empty()) continue;
        dos::Res r = dos::create(f.name.c_str(), 0);
        ASSERT_FALSE(r.cf);
        dos::close(r.ax);
        EXPECT_TRUE(testutil::file_exists(tmp.file(c.created)));
    }
}

TEST_F(ShortNames, NoFormLongerThanTheKernelTakes) {
    // Sixteen folders of seven characters: every way to the file is longer than 127.
    std::string deep = "c", rel;
    for (int i = 0; i < 16; i++) {
        deep += "/level" + std::to_string(10 + i);
        rel += "level" + std::to_string(10 + i) + "/";
        mkdir(deep);
    }
    file(deep + "/f.txt");
    dos::ShortForm f = dos::short_form(rel + "f.txt");
    EXPECT_EQ(f.err, dos::Err::None);
    EXPECT_EQ(f.name, "");
}

}  // namespace
