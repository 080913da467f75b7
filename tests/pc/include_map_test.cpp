// The map of the tree's files by their "..." includes, a .h and a .cpp of the same stem in
// one folder counting as one module: no module reaches itself through includes. A.cpp
// including b.h while b.cpp includes a.h is such a circle, though no file includes itself.
// The rooms are the folders (a header beside a folder of its own name, like pc/bios.h, is
// that folder's front door); the map of which room includes which is printed for the log.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "support/includes.h"
#include "support/testutil.h"

namespace {

namespace fs = std::filesystem;

const std::vector<std::string> TREE = {"pc", "out", "lib", "vrk", "seqfilter", "seqrender"};

std::string module_of(const fs::path& rel) {
    return (rel.parent_path() / rel.stem()).generic_string();
}

std::string room_of(const fs::path& root, const fs::path& rel) {
    if (rel.extension() == ".h" && fs::is_directory(root / rel.parent_path() / rel.stem()))
        return (rel.parent_path() / rel.stem()).generic_string();
    return rel.parent_path().generic_string();
}

struct IncludeMap {
    std::map<std::string, std::set<std::string>> modules;  // module -> modules it includes
    std::map<std::string, std::string> room;               // module -> its room
    std::map<std::string, std::set<std::string>> rooms;    // room -> other rooms it includes
};

IncludeMap map_of(const fs::path& root) {
    IncludeMap m;
    for (const testutil::Include& inc : testutil::tree_includes(root, TREE)) {
        const std::string from = module_of(inc.file), to = module_of(inc.target);
        m.room[from] = room_of(root, inc.file);
        m.room.emplace(to, room_of(root, inc.target));
        m.modules[to];
        if (from == to) continue;
        m.modules[from].insert(to);
        const std::string rf = room_of(root, inc.file), rt = room_of(root, inc.target);
        if (rf != rt) m.rooms[rf].insert(rt);
    }
    return m;
}

// The circles of modules: each group of modules that reach one another, as one path from
// its first module round to itself ("a -> b -> a").
std::vector<std::vector<std::string>> circles(const IncludeMap& m) {
    // Tarjan's strongly connected components.
    std::map<std::string, int> index, low;
    std::set<std::string> on_stack;
    std::vector<std::string> stack;
    std::vector<std::set<std::string>> groups;
    int next = 0;
    std::function<void(const std::string&)> visit = [&](const std::string& v) {
        index[v] = low[v] = next++;
        stack.push_back(v);
        on_stack.insert(v);
        for (const std::string& w : m.modules.at(v)) {
            if (!index.count(w)) {
                visit(w);
                low[v] = std::min(low[v], low[w]);
            } else if (on_stack.count(w)) {
                low[v] = std::min(low[v], index[w]);
            }
        }
        if (low[v] != index[v]) return;
        std::set<std::string> g;
        std::string w;
        do {
            w = stack.back();
            stack.pop_back();
            on_stack.erase(w);
            g.insert(w);
        } while (w != v);
        if (g.size() > 1) groups.push_back(g);
    };
    for (const auto& [v, _] : m.modules)
        if (!index.count(v)) visit(v);
    std::vector<std::vector<std::string>> out;
    for (const std::set<std::string>& g : groups) {
        // The shortest way round from the group's first module, inside the group.
        const std::string start = *g.begin();
        std::map<std::string, std::string> came_from;
        std::vector<std::string> queue = {start};
        for (size_t i = 0; i < queue.size() && !came_from.count(start); ++i)
            for (const std::string& w : m.modules.at(queue[i]))
                if (g.count(w) && !came_from.count(w)) {
                    came_from[w] = queue[i];
                    queue.push_back(w);
                }
        std::vector<std::string> path = {start};
        for (std::string at = came_from.at(start); at != start; at = came_from.at(at))
            path.push_back(at);
        path.push_back(start);
        std::reverse(path.begin() + 1, path.end() - 1);
        out.push_back(path);
    }
    return out;
}

std::string join(const std::vector<std::string>& path) {
    std::string s;
    for (const std::string& p : path) s += (s.empty() ? "" : " -> ") + p;
    return s;
}

// The circles that touch a room outside `pending`, one a line.
std::string circles_outside(const IncludeMap& m, const std::set<std::string>& pending) {
    std::string s;
    for (const std::vector<std::string>& c : circles(m)) {
        const bool in_pending = std::all_of(c.begin(), c.end(), [&](const std::string& mod) {
            return pending.count(m.room.at(mod)) != 0;
        });
        if (!in_pending) s += join(c) + "\n";
    }
    return s;
}

std::string rooms_report(const IncludeMap& m) {
    std::string s;
    for (const auto& [room, to] : m.rooms) {
        s += room + " ->";
        for (const std::string& t : to) s += " " + t;
        s += "\n";
    }
    return s;
}

class IncludeMapFixture : public ::testing::Test {
  protected:
    void write(const std::string& rel, const std::string& text) {
        fs::create_directories(fs::path(tmp_.file(rel)).parent_path());
        testutil::write_file(tmp_.file(rel), text);
    }
    fs::path root() const { return tmp_.path(); }
    testutil::TempDir tmp_;
};

TEST_F(IncludeMapFixture, APairOfModulesThatIncludeEachOtherIsACircle) {
    // No file includes itself or a file that includes it back: the circle is of modules.
    write("lib/a/a.h", "");
    write("lib/a/a.cpp", "#include \"lib/a/a.h\"\n#include \"lib/b/b.h\"\n");
    write("lib/b/b.h", "#include <vector>\n");
    write("lib/b/b.cpp", "#include \"lib/b/b.h\"\n#include \"../a/a.h\"\n");
    // Clean: c includes a, nothing includes c.
    write("lib/c/c.cpp", "#include \"lib/a/a.h\"\n");
    const IncludeMap m = map_of(root());
    EXPECT_EQ(circles_outside(m, {}), "lib/a/a -> lib/b/b -> lib/a/a\n");
    EXPECT_EQ(circles_outside(m, {"lib/a", "lib/b"}), "");
    EXPECT_EQ(rooms_report(m), "lib/a -> lib/b\nlib/b -> lib/a\nlib/c -> lib/a\n");
}

TEST_F(IncludeMapFixture, ALongerCircleThroughHeadersAndAFrontDoor) {
    // pc/bios.h is the front door of pc/bios/; the circle runs through three modules.
    write("pc/bios.h", "#include \"pc/cpu.h\"\n");
    write("pc/bios/video.cpp", "#include \"pc/bios.h\"\n");
    write("pc/cpu.h", "");
    write("pc/cpu.cpp", "#include \"pc/cpu.h\"\n#include \"pc/pic.h\"\n");
    write("pc/pic.h", "");
    write("pc/pic.cpp", "#include \"pc/pic.h\"\n#include \"pc/bios.h\"\n");
    const IncludeMap m = map_of(root());
    EXPECT_EQ(circles_outside(m, {}), "pc/bios -> pc/cpu -> pc/pic -> pc/bios\n");
    EXPECT_EQ(rooms_report(m), "pc -> pc/bios\npc/bios -> pc\n");
}

TEST_F(IncludeMapFixture, ATreeWithoutCirclesHasNone) {
    write("pc/types.h", "");
    write("pc/memory.h", "#include \"pc/types.h\"\n");
    write("pc/memory.cpp", "#include \"pc/memory.h\"\n");
    write("lib/str/str.cpp", "#include \"pc/memory.h\"\n#include \"str.h\"\n");
    write("lib/str/str.h", "#include \"pc/types.h\"\n");
    const IncludeMap m = map_of(root());
    EXPECT_TRUE(circles(m).empty());
    EXPECT_EQ(rooms_report(m), "lib/str -> pc\n");
}

TEST(IncludeMap, NoModuleReachesItself) {
    const IncludeMap m = map_of(fs::path(testutil::source_path("")).parent_path());
    EXPECT_EQ(circles_outside(m, {}), "");
    std::printf("%s", rooms_report(m).c_str());
}

}  // namespace
