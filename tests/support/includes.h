// The #include lines of a source tree, resolved as the compiler resolves them: a quoted
// name from the including file's folder first, then from the source root and tests/; a
// bracketed one from the root and tests/ only. A name that resolves outside the tree (the
// standard library, a system header) has no target.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

namespace testutil {

struct Include {
    std::filesystem::path file;  // relative to the root
    int line = 0;
    std::string name;              // as written
    bool quoted = false;           // "name" rather than <name>
    std::filesystem::path target;  // relative to the root; empty outside the tree
};

// Every include of the C++ sources and headers under the folders `tops` of root; with
// outside, also those that name no file of the tree.
std::vector<Include> tree_includes(const std::filesystem::path& root,
                                   const std::vector<std::string>& tops, bool outside = false);

}  // namespace testutil
