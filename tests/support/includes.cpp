/*
 * Walks the chosen folders and reads their C++ files line by line, turning #include lines into
 * records sorted by file and line. Each line goes through include_of, which picks out the name,
 * and then resolve, which looks for that name on disk. An empty path from resolve means no file of
 * the tree was found, and the record is then kept only if the caller asked for outside names.
 * Nothing is preprocessed, so an include under a false #if counts too.
 */
#include "support/includes.h"

#include <algorithm>
#include <fstream>

namespace testutil {

namespace fs = std::filesystem;

namespace {

// The name an #include line names, and whether it is quoted; false for any other line.
bool include_of(const std::string& line, std::string& inc, bool& quoted) {
    size_t i = line.find_first_not_of(" \t");
    if (i == std::string::npos || line[i] != '#') return false;
    i = line.find_first_not_of(" \t", i + 1);
    if (i == std::string::npos || line.compare(i, 7, "include") != 0) return false;
    i = line.find_first_not_of(" \t", i + 7);
    // What follows the word must open a quoted or bracketed name, so "#include_next <x>" and an
    // include of a macro's name are turned down here.
    if (i == std::string::npos || (line[i] != '"' && line[i] != '<')) return false;
    quoted = line[i] == '"';
    const size_t end = line.find(quoted ? '"' : '>', i + 1);
    if (end == std::string::npos) return false;
    inc = line.substr(i + 1, end - i - 1);
    return true;
}

fs::path resolve(const fs::path& root, const fs::path& file, const std::string& inc, bool quoted) {
    std::vector<fs::path> bases;
    if (quoted) bases.push_back(file.parent_path());
    bases.push_back(root);
    bases.push_back(root / "tests");
    for (const fs::path& base : bases) {
        const fs::path p = (base / inc).lexically_normal();
        if (!fs::exists(p)) continue;
        const fs::path rel = p.lexically_relative(root);
        // With root /src, "../x.h" named in /src/a.cpp gives the relative path "../x.h", which is
        // outside. The first base that has the file decides, so later bases are not tried.
        if (rel.empty() || *rel.begin() == "..") return {};
        return rel;
    }
    return {};
}

}  // namespace

std::vector<Include> tree_includes(const fs::path& root, const std::vector<std::string>& tops,
                                   bool outside) {
    static const std::vector<std::string> EXTENSIONS = {".h", ".hpp", ".cpp", ".cc", ".cxx"};
    std::vector<Include> out;
    for (const std::string& top : tops) {
        if (!fs::exists(root / top)) continue;
        for (const auto& entry : fs::recursive_directory_iterator(root / top)) {
            if (!entry.is_regular_file()) continue;
            const fs::path& file = entry.path();
            if (std::find(EXTENSIONS.begin(), EXTENSIONS.end(), file.extension().string()) ==
                EXTENSIONS.end())
                continue;
            std::ifstream in(file);
            std::string text;
            int line = 0;
            while (std::getline(in, text)) {
                line++;
                std::string inc;
                bool quoted = false;
                if (!include_of(text, inc, quoted)) continue;
                const fs::path target = resolve(root, file, inc, quoted);
                if (!target.empty() || outside)
                    out.push_back({file.lexically_relative(root), line, inc, quoted, target});
            }
        }
    }
    // Directory iteration has no set order; sorting makes the result repeatable.
    std::sort(out.begin(), out.end(), [](const Include& a, const Include& b) {
        return a.file != b.file ? a.file < b.file : a.line < b.line;
    });
    return out;
}

}  // namespace testutil
