// The DOS short form of a host path: a name by which the kernel finds the entry the host
// path names, each component that does not fit 8.3 given as its alias. The launcher hands
// it to a program whose command line cannot hold the name as typed.
#include <string>
#include <string_view>
#include <vector>

#include "pc/dos/internal.h"

namespace pc::dos {

namespace {

using namespace k;
using Comps = std::vector<std::string>;

Comps split(std::string_view p) {
    Comps out;
    size_t i = 0;
    while (i < p.size()) {
        size_t j = p.find('/', i);
        if (j == std::string_view::npos) j = p.size();
        if (j > i) out.emplace_back(p.substr(i, j - i));
        i = j + 1;
    }
    return out;
}

std::string join(const std::string& dir, const std::string& name) {
    return dir == "/" ? "/" + name : dir + "/" + name;
}

std::string parent(const std::string& p) {
    size_t i = p.rfind('/');
    return i == 0 || i == std::string::npos ? "/" : p.substr(0, i);
}

std::string real(const std::string& p) {
    return drive().real_path(p);
}

// The entry a host path names: its directory through realpath, its last component as
// given (empty for the host root).
struct Target {
    std::string dir, name;
    Entry dir_st;
    Entry st;
    bool exists = false;
};

Err locate(const std::string& path, const std::string& base, Target& t) {
    std::string abs = path.front() == '/' ? path : base + "/" + path;
    Comps c = split(abs);
    if (c.empty() || abs.back() == '/' || c.back() == "." || c.back() == "..") {
        std::string r = real(abs);
        if (r.empty()) return Err::PathNotFound;
        t.dir = parent(r);
        t.name = r == "/" ? "" : r.substr(r.rfind('/') + 1);
    } else {
        size_t cut = abs.rfind('/');
        t.dir = real(cut == 0 ? "/" : abs.substr(0, cut));
        t.name = c.back();
    }
    if (t.dir.empty() || drive().stat(t.dir, t.dir_st) != 0 || !t.dir_st.folder)
        return Err::PathNotFound;
    t.exists = drive().stat(t.name.empty() ? t.dir : join(t.dir, t.name), t.st) == 0;
    return t.exists ? Err::None : Err::FileNotFound;
}

// A name from the host directory `cur` through the components: "." is dropped, ".." goes
// up as the kernel takes it (on the path, not the link), and an existing component that
// does not fit 8.3 becomes its alias in its directory. A last component that does not
// exist stays as given.
std::string route(std::string out, std::string cur, const Comps& comps) {
    for (const std::string& c : comps) {
        if (c == ".") continue;
        std::string part = c;
        if (c == "..") {
            cur = parent(cur);
        } else {
            std::string host = join(cur, c);
            Entry st;
            if (fit83(c).empty() && drive().lstat(host, st) == 0) part = dos_name_in(cur, c);
            cur = std::move(host);
        }
        if (!out.empty() && out.back() != '/') out += '/';
        out += part;
    }
    return out.empty() ? "." : out;
}

// True when the kernel, given the name, finds the target: the same file, or for a new
// file the same directory and the last component as given (which the kernel then matches
// as it matches any name there).
bool finds(const std::string& name, const Target& t) {
    if (name.size() > MAX_NAME) return false;
    if (t.exists) {
        Result<Resolved> r = resolve(name.c_str(), false);
        return r.ok() && r.value.exists && same_entry(r.value.st, t.st);
    }
    std::string last;
    Result<Resolved> r = resolve_parent(name.c_str(), false, last);
    Entry d;
    return r.ok() && last == t.name && drive().stat(r.value.dir, d) == 0 && same_entry(d, t.dir_st);
}

}  // namespace

ShortForm short_form(const std::string& host_path) {
    ShortForm f;
    if (host_path.empty()) {
        f.err = Err::FileNotFound;
        return f;
    }
    // Relative names start in C:'s current directory, as the kernel takes them.
    Result<Resolved> c = resolve("C:.", false);
    if (!c.ok()) {
        f.err = c.err;
        return f;
    }
    const std::string& base = c.value.host;
    Target t;
    f.err = locate(host_path, base, t);
    if (f.err == Err::PathNotFound) return f;

    Comps whole = split(t.dir);
    if (!t.name.empty()) whole.push_back(t.name);
    Comps from = split(base);
    size_t common = 0;
    while (common < from.size() && common < whole.size() && from[common] == whole[common]) common++;
    Comps rel(from.size() - common, "..");
    rel.insert(rel.end(), whole.begin() + long(common), whole.end());
    bool absolute = host_path.front() == '/';

    // The path as typed (through its links), from C:'s directory, from the host root: the
    // shortest that the kernel resolves to the target wins, the earlier on a tie.
    const std::string routes[] = {
        route(absolute ? "/" : "", absolute ? "/" : base, split(host_path)),
        route("", base, rel),
        route("/", "/", whole),
    };
    for (const std::string& n : routes)
        if ((f.name.empty() || n.size() < f.name.size()) && finds(n, t)) f.name = n;
    return f;
}

}  // namespace pc::dos
