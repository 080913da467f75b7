// The bytes of a set of globals, to compare them with what they held when the program was
// loaded.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

namespace testutil {

struct Global {
    const char* name;
    const void* at;
    size_t size;
};
#define TESTUTIL_GLOBAL(g) \
    testutil::Global {     \
#g, &g, sizeof g   \
    }

inline std::string bytes_of(const Global& g) {
    return std::string(static_cast<const char*>(g.at), g.size);
}

// The bytes of each global now; called before any test runs, it takes their values at load.
template <size_t N>
std::vector<std::string> snapshot(const Global (&globals)[N]) {
    std::vector<std::string> v;
    for (const Global& g : globals) v.push_back(bytes_of(g));
    return v;
}

// The names of the globals whose bytes differ from the snapshot.
template <size_t N>
std::vector<std::string> changed(const Global (&globals)[N], const std::vector<std::string>& was) {
    std::vector<std::string> out;
    for (size_t i = 0; i < N; i++)
        if (bytes_of(globals[i]) != was[i]) out.push_back(globals[i].name);
    return out;
}

}  // namespace testutil
