// The #include lines of a source tree, resolved as the compiler resolves them: a quoted
// name from the including file's folder first, then from the source root and tests/; a
// bracketed one from the root and tests/ only. Names that resolve outside the tree (the
// standard library, system headers) are left out.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

namespace testutil {

struct Include {
    std::filesystem::path file;  // relative to the root
    int line = 0;
    std::string name;              // as written
    std::filesystem::path target;  // relative to the root
};

// Every include of the C++ sources and headers under the folders `tops` of root.
std::vector<Include> tree_includes(const std::filesystem::path& root,
                                   const std::vector<std::string>& tops);

}  // namespace testutil
