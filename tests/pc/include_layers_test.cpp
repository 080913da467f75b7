// Every #include of the tree runs down the layers: programs -> lib -> machine, host ->
// machine and outputs, outputs -> nothing of ours; tests and benchmarks may include anything. An
// include is resolved as the compiler resolves it (the including file's folder first, then the
// source root and tests/), so a relative path that climbs into another layer is caught too.
// What runs on the virtual PC (the machine, the library, the programs) includes none of the
// system's headers for files, descriptors and terminals: only the host and the outputs talk to
// Linux.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/includes.h"
#include "support/testutil.h"

namespace {

namespace fs = std::filesystem;

// Anything stands for tests and benchmarks; Outside is a path under none of the known top folders,
// and it is also the default in Violation.
enum class Layer { Machine, Host, Out, Lib, Vrk, Seqfilter, Seqrender, Anything, Outside };

// The text goes into report(), which the tests compare word for word, so a changed name here
// changes their expected strings. Outside leaves the switch and shares the final return.
const char* name(Layer l) {
    switch (l) {
        case Layer::Machine:
            return "machine";
        case Layer::Host:
            return "host";
        case Layer::Out:
            return "out";
        case Layer::Lib:
            return "lib";
        case Layer::Vrk:
            return "vrk";
        case Layer::Seqfilter:
            return "seqfilter";
        case Layer::Seqrender:
            return "seqrender";
        case Layer::Anything:
            return "tests";
        case Layer::Outside:
            break;
    }
    return "outside";
}

// The layer of a path relative to the source root.
Layer layer_of(const fs::path& rel) {
    // Iterating a path gives its components one by one, so only whole folder names count; an empty
    // path has none and is Outside.
    auto it = rel.begin();
    if (it == rel.end()) return Layer::Outside;
    const std::string top = it->string();
    if (top == "pc") {
        ++it;
        // Only the second component "host" makes the host layer. Any other path under pc is the
        // machine: for pc/memory.h the second component is "memory.h", and for pc alone there is
        // none.
        return it != rel.end() && it->string() == "host" ? Layer::Host : Layer::Machine;
    }
    if (top == "out") return Layer::Out;
    if (top == "lib") return Layer::Lib;
    if (top == "vrk") return Layer::Vrk;
    if (top == "seqfilter") return Layer::Seqfilter;
    if (top == "seqrender") return Layer::Seqrender;
    if (top == "tests" || top == "bench") return Layer::Anything;
    return Layer::Outside;
}

// Tells whether a file of one layer may include a file of another. It looks at a single include,
// not at chains: vrk may include both lib and the machine because both are listed, not because lib
// includes the machine.
bool allowed(Layer from, Layer to) {
    // These cases hold for every layer and are settled first, so the switch below lists only the
    // crossings between two different layers.
    if (to == Layer::Outside || from == Layer::Anything || from == to) return true;
    switch (from) {
        case Layer::Host:
            return to == Layer::Machine || to == Layer::Out;
        case Layer::Lib:
            return to == Layer::Machine;
        case Layer::Seqrender:
            return to == Layer::Out;
        case Layer::Vrk:
        case Layer::Seqfilter:
            return to == Layer::Lib || to == Layer::Machine;
        // Machine and Out end here: neither may include another layer. The same goes for a file
        // from Outside that includes a known layer.
        default:
            return false;
    }
}

// One forbidden include. When system is true, the layer in "to" has no meaning and report() prints
// the header's name in angle brackets instead.
struct Violation {
    std::string file;
    int line = 0;
    std::string include;
    Layer from = Layer::Outside, to = Layer::Outside;
    bool system = false;  // a system header the layer may not include
};

// The system's headers of files, folders, descriptors and terminals: <sys/...> and these.
bool posix_header(const std::string& inc) {
    // The names must match whole, as written between the brackets; the list is built once, on the
    // first call.
    static const std::vector<std::string> NAMES = {"dirent.h",  "unistd.h",  "fcntl.h",
                                                   "poll.h",    "termios.h", "glob.h",
                                                   "fnmatch.h", "pwd.h",     "ftw.h"};
    // The slash is part of the prefix, so "sys/stat.h" matches and "systemd.h" does not. A name
    // shorter than four characters simply compares unequal.
    return inc.compare(0, 4, "sys/") == 0 ||
           std::find(NAMES.begin(), NAMES.end(), inc) != NAMES.end();
}

// The layers that run on the virtual PC, which reach the host only through its seams.
bool on_the_pc(Layer l) {
    // Host and Out are left out because they talk to Linux; seqrender is not held to this rule
    // either.
    return l == Layer::Machine || l == Layer::Lib || l == Layer::Vrk || l == Layer::Seqfilter;
}

// Judges each include found under the source folders, in the order tree_includes() gives them, and
// adds at most one violation for each.
std::vector<Violation> scan(const fs::path& root) {
    std::vector<Violation> out;
    for (const testutil::Include& inc : testutil::tree_includes(
             root, {"pc", "out", "lib", "vrk", "seqfilter", "seqrender"}, true)) {
        const Layer from = layer_of(inc.file);
        // This comes before the check for an empty target, which would otherwise drop a system
        // header that resolves to no file of the tree. Quoted includes are left to the layer check
        // below.
        if (!inc.quoted && on_the_pc(from) && posix_header(inc.name)) {
            out.push_back({inc.file.string(), inc.line, inc.name, from, Layer::Outside, true});
            continue;
        }
        // An include without a target has no layer to judge. layer_of() would call it Outside,
        // which allowed() accepts, so skipping it changes no result.
        if (inc.target.empty()) continue;
        // The layer comes from the resolved target, not from the text of the include:
        // "../../pc/host/display.h" written in lib/str counts as host.
        const Layer to = layer_of(inc.target);
        if (!allowed(from, to)) out.push_back({inc.file.string(), inc.line, inc.name, from, to});
    }
    return out;
}

// One line for each violation, in the order of scan(), such as "pc/cpu.cpp:3: machine includes
// host (host/display.h)"; no violations give an empty string.
std::string report(const std::vector<Violation>& v) {
    std::string s;
    for (const Violation& x : v)
        s += x.file + ":" + std::to_string(x.line) + ": " + name(x.from) + " includes " +
             (x.system ? "<" + x.include + ">" : std::string(name(x.to)) + " (" + x.include + ")") +
             "\n";
    return s;
}

// Checks the rules on their own, without files. A new layer or a changed direction in allowed()
// needs its cases here too.
TEST(IncludeLayers, DirectionsRunDownTheLayers) {
    EXPECT_TRUE(allowed(Layer::Lib, Layer::Machine));
    EXPECT_TRUE(allowed(Layer::Host, Layer::Machine));
    EXPECT_TRUE(allowed(Layer::Vrk, Layer::Lib));
    EXPECT_TRUE(allowed(Layer::Seqfilter, Layer::Machine));
    EXPECT_TRUE(allowed(Layer::Anything, Layer::Host));
    EXPECT_FALSE(allowed(Layer::Machine, Layer::Host));
    EXPECT_FALSE(allowed(Layer::Machine, Layer::Lib));
    EXPECT_FALSE(allowed(Layer::Lib, Layer::Host));
    EXPECT_FALSE(allowed(Layer::Lib, Layer::Vrk));
    EXPECT_FALSE(allowed(Layer::Host, Layer::Lib));
    EXPECT_FALSE(allowed(Layer::Vrk, Layer::Seqfilter));
    EXPECT_FALSE(allowed(Layer::Seqfilter, Layer::Host));
    EXPECT_FALSE(allowed(Layer::Lib, Layer::Anything));
    EXPECT_TRUE(allowed(Layer::Host, Layer::Out));
    EXPECT_FALSE(allowed(Layer::Out, Layer::Machine));
    EXPECT_FALSE(allowed(Layer::Out, Layer::Host));
    EXPECT_FALSE(allowed(Layer::Machine, Layer::Out));
    EXPECT_FALSE(allowed(Layer::Lib, Layer::Out));
    EXPECT_TRUE(allowed(Layer::Seqrender, Layer::Out));
    EXPECT_FALSE(allowed(Layer::Seqrender, Layer::Machine));
    EXPECT_FALSE(allowed(Layer::Seqrender, Layer::Host));
    EXPECT_FALSE(allowed(Layer::Seqrender, Layer::Lib));
    // layer_of() looks only at the text of the path, so these files need not exist.
    EXPECT_EQ(layer_of("pc/host/display.h"), Layer::Host);
    EXPECT_EQ(layer_of("pc/bios/video.h"), Layer::Machine);
    EXPECT_EQ(layer_of("tests/support/testutil.h"), Layer::Anything);
}

TEST(IncludeLayers, UpwardIncludesAreFoundHoweverTheyAreWritten) {
    testutil::TempDir tmp;
    const fs::path root = tmp.path();
    for (const char* dir : {"pc/host", "lib/str", "vrk"}) fs::create_directories(root / dir);
    testutil::write_file(tmp.file("pc/host/display.h"), "");
    testutil::write_file(tmp.file("pc/memory.h"), "");
    // Lib may include the machine, so this header must not show up in the report.
    testutil::write_file(tmp.file("lib/str/str.h"), "#include \"pc/memory.h\"\n");
    testutil::write_file(tmp.file("vrk/vrk.h"), "");
    testutil::write_file(tmp.file("pc/cpu.cpp"),
                         "#include \"pc/memory.h\"\n"
                         "#include <vector>\n"
                         "  #  include \"host/display.h\"\n"  // beside it, in pc/
                         "#include <lib/str/str.h>\n");
    testutil::write_file(tmp.file("lib/str/str.cpp"),
                         "#include \"../../pc/host/display.h\"\n"
                         "#include \"vrk/vrk.h\"\n"
                         "#include \"str.h\"\n");
    const std::vector<Violation> v = scan(root);
    // The whole text is compared, so an allowed include reported by mistake fails the test as well
    // as a missed one, and so does a change of order.
    EXPECT_EQ(report(v),
              "lib/str/str.cpp:1: lib includes host (../../pc/host/display.h)\n"
              "lib/str/str.cpp:2: lib includes vrk (vrk/vrk.h)\n"
              "pc/cpu.cpp:3: machine includes host (host/display.h)\n"
              "pc/cpu.cpp:4: machine includes lib (lib/str/str.h)\n");
}

TEST(IncludeLayers, SystemHeadersOfFilesStayInTheHost) {
    for (const char* inc : {"dirent.h", "unistd.h", "fcntl.h", "sys/stat.h", "sys/types.h"})
        EXPECT_TRUE(posix_header(inc)) << inc;
    // C++ headers such as cerrno and cstdio pass, and "systemd.h" guards the slash in the "sys/"
    // prefix.
    for (const char* inc : {"cerrno", "cstdio", "string", "emmintrin.h", "systemd.h"})
        EXPECT_FALSE(posix_header(inc)) << inc;
    testutil::TempDir tmp;
    const fs::path root = tmp.path();
    for (const char* dir : {"pc/dos", "pc/host", "lib/dos", "out", "vrk", "tests/dos"})
        fs::create_directories(root / dir);
    testutil::write_file(tmp.file("pc/dos/names.cpp"),
                         "#include <algorithm>\n"
                         "#include <dirent.h>\n"
                         "#include <cerrno>\n"
                         "  # include <sys/stat.h>\n");
    testutil::write_file(tmp.file("pc/dos/drive.h"), "#include <string>\n");
    // The host may use all three headers, so none of them is expected below; the same holds for
    // fcntl.h in out.
    testutil::write_file(tmp.file("pc/host/hostdrive.cpp"),
                         "#include <dirent.h>\n#include <sys/stat.h>\n#include <unistd.h>\n");
    testutil::write_file(tmp.file("lib/dos/dir.cpp"), "#include <cstring>\n#include <unistd.h>\n");
    testutil::write_file(tmp.file("out/outfile.cpp"), "#include <fcntl.h>\n");
    testutil::write_file(tmp.file("vrk/table.cpp"), "#include <fcntl.h>\n");
    // tests is not among the folders scan() asks for, so this include is not judged at all.
    testutil::write_file(tmp.file("tests/dos/t.cpp"), "#include <unistd.h>\n");
    EXPECT_EQ(report(scan(root)),
              "lib/dos/dir.cpp:2: lib includes <unistd.h>\n"
              "pc/dos/names.cpp:2: machine includes <dirent.h>\n"
              "pc/dos/names.cpp:4: machine includes <sys/stat.h>\n"
              "vrk/table.cpp:1: vrk includes <fcntl.h>\n");
}

TEST(IncludeLayers, NoIncludeRunsUpward) {
    // The real tree is checked here. For a path that ends in a slash, parent_path() drops just the
    // slash and names the same folder.
    const std::vector<Violation> v = scan(fs::path(testutil::source_path("")).parent_path());
    // On failure the message lists each offending include with its file and line.
    EXPECT_TRUE(v.empty()) << report(v);
}

}  // namespace
