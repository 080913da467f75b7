// Drives and names: DOS names resolved to host paths, case-insensitively; 8.3 names and
// aliases of host names; the directory services (0Eh, 19h, 39h, 3Bh, 41h, 47h, 56h, 4409h).
//
// C: is rooted at the start directory, Z: at the host root, A: is a floppy drive without a
// disk. Each drive keeps its current directory as an absolute host path. `..` works on host
// paths, so it may lead above C:'s root; a current directory that leaves C: that way is
// kept (and reported) as Z:'s, and Z: becomes the current drive when C: was. The host tree
// is reached through the drive seam (pc/dos/drive.h).
#include <algorithm>
#include <cstring>
#include <set>

#include "pc/dos/internal.h"
#include "pc/settings.h"

namespace pc::dos {

namespace k {

namespace {

// A drive letter: a host directory tree, or a floppy drive whose disk is never there.
struct Letter {
    enum class Kind : u8 { None, Host, NoDisk } kind = Kind::None;
    std::string root;  // a host drive: absolute host path, no trailing '/' (but the host root)
    std::string cwd;   // absolute host path at or below root
};
// Indexed by drive number, 0 for A:. g_c and g_z refer to elements of this array, so a reset
// overwrites the elements in place.
Letter g_drives[DRIVE_LETTERS];
Letter& g_c = g_drives[DRIVE_C];
Letter& g_z = g_drives[DRIVE_Z];
u8 g_cur = DRIVE_C;

constexpr char VALID83_PUNCT[] = "!#$%&'()-@^_`{}~";

bool is_sep(char c) {
    return c == '\\' || c == '/';
}
char upper(char c) {
    return c >= 'a' && c <= 'z' ? char(c - 0x20) : c;
}

bool ieq(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); i++)
        if (upper(a[i]) != upper(b[i])) return false;
    return true;
}

// Bytes from 80h up pass as they are, so each byte of a multi-byte character counts toward the 8
// and 3. The zero test is needed because strchr also finds the terminator.
bool valid83(char c) {
    u8 u = u8(c);
    if (u >= 0x80) return true;
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
    return c != 0 && std::strchr(VALID83_PUNCT, c) != nullptr;
}

std::string join(const std::string& dir, std::string_view name) {
    std::string s = dir;
    if (s.empty() || s.back() != '/') s += '/';
    s += name;
    return s;
}

// The parent of "/a" and of "/" is "/", so any number of ".." steps ends at the host root.
std::string parent(const std::string& p) {
    size_t i = p.rfind('/');
    if (i == std::string::npos || i == 0) return "/";
    return p.substr(0, i);
}

// The character after the prefix must end a component: with root "/home/ab", "/home/ab/c" is
// inside but "/home/abc" is not. This relies on a root without a trailing slash.
bool inside(const std::string& host, const std::string& root) {
    if (root == "/") return true;
    return host.compare(0, root.size(), root) == 0 &&
           (host.size() == root.size() || host[root.size()] == '/');
}

// Lexically normal absolute form: no empty, "." or ".." components, no trailing '/'.
std::string normal(const std::string& p) {
    // Works on the text alone, without asking the host: "/a/./b/../c/" becomes "/a/c".
    std::string out = "/";
    size_t i = 0;
    while (i < p.size()) {
        size_t j = p.find('/', i);
        if (j == std::string::npos) j = p.size();
        std::string_view c(p.data() + i, j - i);
        if (c == "..")
            out = parent(out);
        else if (!c.empty() && c != ".")
            out = join(out, c);
        i = j + 1;
    }
    return out;
}

// Null for A: as well as for letters not in use. A caller that must tell these apart asks
// drive_exists first.
Letter* drive_state(u8 d) {
    return d < DRIVE_LETTERS && g_drives[d].kind == Letter::Kind::Host ? &g_drives[d] : nullptr;
}

// A drive without a disk: every request meets "drive not ready" until the answer is other
// than Retry.
Err no_disk(u8 drive, bool write) {
    for (;;) {
        Err e = device_error(write, drive, CRIT_NOT_READY);
        if (e != Err::None) return e;
    }
}

// Upper case 8.3 characters of a part of a host name for an alias: dots and spaces go,
// characters DOS does not allow become '_'.
std::string alias_chars(std::string_view s) {
    std::string out;
    for (char c : s) {
        if (c == '.' || c == ' ') continue;
        out += valid83(c) ? upper(c) : '_';
    }
    return out;
}

// Gives every name that does not fit 8.3 an alias BASIS~N.EXT, unique in the directory.
// Entries are in byte order of their host names, so the aliases are the same on every
// listing of an unchanged directory.
void assign_aliases(std::vector<DirEntry>& entries) {
    // Two passes: names that already fit 8.3 are claimed first, so an alias made in the second
    // pass cannot take the name of a real file, wherever that file sorts.
    std::set<std::string> taken;
    for (DirEntry& e : entries) {
        e.dos = fit83(e.host);
        if (!e.dos.empty()) taken.insert(e.dos);
    }
    for (DirEntry& e : entries) {
        if (!e.dos.empty()) continue;
        // Leading dots go first, so that the name behind them is the basis and not an extension:
        // ".bashrc" becomes BASHRC~1.
        std::string_view s = e.host;
        while (!s.empty() && s.front() == '.') s.remove_prefix(1);
        size_t dot = s.rfind('.');
        std::string basis = alias_chars(s.substr(0, dot));
        std::string ext = dot == std::string_view::npos ? "" : alias_chars(s.substr(dot + 1));
        if (ext.size() > 3) ext.resize(3);
        if (basis.empty()) basis = "_";
        for (u32 n = 1;; n++) {
            std::string tail = "~" + std::to_string(n);
            // The tail takes its room from the basis: "longfilename.text" gives LONGFI~1.TEX, and
            // with n = 10 LONGF~10.TEX. The cap of 7 leaves at least one basis character.
            std::string cand = basis.substr(0, 8 - std::min<size_t>(tail.size(), 7)) + tail;
            if (!ext.empty()) cand += "." + ext;
            // insert reports false for a name already taken, and the next number is tried.
            if (taken.insert(cand).second) {
                e.dos = cand;
                break;
            }
        }
    }
}

}  // namespace

bool has_wild(std::string_view s) {
    return s.find_first_of("*?") != std::string_view::npos;
}

// True for A: too, although it has no disk and so no host directory.
bool drive_exists(u8 d) {
    return d < DRIVE_LETTERS && g_drives[d].kind != Letter::Kind::None;
}

Device device_named(std::string_view comp) {
    // The extension plays no part: "nul.txt" is the device NUL, while "null" is an ordinary name.
    std::string_view base = comp.substr(0, comp.find('.'));
    if (base.size() < 3 || base.size() > 4) return Device::None;
    std::string u;
    for (char c : base) u += upper(c);
    if (u == "NUL") return Device::Nul;
    if (u == "CON") return Device::Con;
    if (u == "AUX" || u == "PRN") return Device::Absent;
    if (u.size() == 4 && (u.compare(0, 3, "COM") == 0 || u.compare(0, 3, "LPT") == 0)) {
        char n = u[3];
        if (n >= '1' && n <= (u[0] == 'C' ? '4' : '3')) return Device::Absent;
    }
    return Device::None;
}
u8 current_drive_number() {
    return g_cur;
}

// Tells whether a name fits without changing more than its case; nothing is shortened. A leading
// dot, a second dot, a character outside valid83 or a part that is too long gives an empty string,
// which callers take as the sign that an alias is needed.
std::string fit83(std::string_view n) {
    if (n.empty() || n.front() == '.') return {};
    size_t dot = n.find('.');
    if (dot != std::string_view::npos && n.find('.', dot + 1) != std::string_view::npos) return {};
    std::string_view base = n.substr(0, dot);
    std::string_view ext = dot == std::string_view::npos ? "" : n.substr(dot + 1);
    if (base.empty() || base.size() > 8 || ext.size() > 3) return {};
    // "NAME." is refused because its 8.3 form could not be told from that of "NAME".
    if (dot != std::string_view::npos && ext.empty()) return {};
    std::string out;
    for (char c : base) {
        if (!valid83(c)) return {};
        out += upper(c);
    }
    if (!ext.empty()) out += '.';
    for (char c : ext) {
        if (!valid83(c)) return {};
        out += upper(c);
    }
    return out;
}

// On failure the result is false and out is left empty, since it is cleared before the host is
// asked.
bool list_dir(const std::string& dir, std::vector<DirEntry>& out) {
    out.clear();
    std::vector<std::string> names;
    if (drive().list(dir, names) != 0) return false;
    out.reserve(names.size());
    for (std::string& n : names)
        if (n != "." && n != "..") out.push_back({std::move(n), {}});
    // Sorting must come before the aliases are given: the numbers after '~' follow the order of
    // the entries.
    std::sort(out.begin(), out.end(),
              [](const DirEntry& a, const DirEntry& b) { return a.host < b.host; });
    assign_aliases(out);
    return true;
}

// A name that fits is answered without reading the directory. The others need the whole listing,
// because the number in an alias depends on the neighbours.
std::string dos_name_in(const std::string& dir, const std::string& host_name) {
    std::string f = fit83(host_name);
    if (!f.empty()) return f;
    std::vector<DirEntry> entries;
    if (!list_dir(dir, entries)) entries.push_back({host_name, {}});
    auto it = std::find_if(entries.begin(), entries.end(),
                           [&](const DirEntry& e) { return e.host == host_name; });
    if (it == entries.end()) {
        // The name is not in the listing, so it gets the alias it would have if it stood alone.
        entries = {{host_name, {}}};
        assign_aliases(entries);
        it = entries.begin();
    }
    return it->dos;
}

// The steps go from cheap to costly. An exact name is answered without a listing and wins over
// names that differ only in case.
std::string lookup(const std::string& dir, std::string_view comp) {
    if (comp.empty() || comp.size() > MAX_COMPONENT) return {};
    Entry st;
    if (drive().lstat(join(dir, comp), st) == 0) return std::string(comp);
    std::string best;
    bool found = false;
    std::vector<std::string> names;
    if (drive().list(dir, names) == 0) {
        for (const std::string& n : names) {
            if (n == "." || n == ".." || !ieq(n, comp)) continue;
            // Keeping the smallest match makes the answer independent of the order in which the
            // host lists names.
            if (!found || n < best) best = n;
            found = true;
        }
    }
    if (found) return best;
    // Each generated alias contains a '~', so a name without one needs no second listing.
    if (comp.find('~') == std::string_view::npos) return {};
    std::vector<DirEntry> entries;
    if (!list_dir(dir, entries)) return {};
    for (const DirEntry& e : entries)
        if (ieq(e.dos, comp)) return e.host;
    return {};
}

// Takes off the drive letter, chooses a starting directory, then walks the components through
// lookup one at a time. The name must not be null, so callers pass "" instead. Whether `last`
// exists is not checked here; that is left to the caller.
Result<Resolved> resolve_parent(const char* name, bool write, std::string& last) {
    // The scan stops after 128 bytes, so a buffer without a terminator is not read beyond that and
    // is refused as too long.
    size_t len = strnlen(name, MAX_NAME + 1);
    if (len > MAX_NAME) return Err::PathNotFound;
    std::string_view s(name, len);
    Resolved r;
    r.drive = g_cur;
    bool explicit_drive = false;
    if (s.size() >= 2 && s[1] == ':') {
        char c = upper(s[0]);
        if (c < 'A' || c > 'Z') return Err::BadDrive;
        r.drive = u8(c - 'A');
        explicit_drive = true;
        s.remove_prefix(2);
    }
    if (!drive_exists(r.drive)) return Err::BadDrive;
    const Letter* dp = drive_state(r.drive);
    if (!dp) return no_disk(r.drive, write);
    // An injected fault is raised once the drive is known to be a host drive, and before the host
    // is asked about any component.
    if (Err e = take_fault(write, r.drive); e != Err::None) return e;

    const Letter& d = *dp;
    std::string cur;
    // With C: rooted at "/home/u/games", "/etc/x" starts at the host root, but "\etc\x" and
    // "C:/etc/x" start at "/home/u/games". r.drive stays the current drive even for a host path.
    if (!s.empty() && s.front() == '/' && !explicit_drive)
        cur = "/";  // a host path
    else if (!s.empty() && is_sep(s.front()))
        cur = d.root;
    else
        cur = d.cwd;

    std::vector<std::string_view> comps;
    size_t i = 0;
    // Runs of separators count as one. The pieces are views into the caller's name, which must
    // stay unchanged during the walk.
    while (i < s.size()) {
        size_t j = i;
        while (j < s.size() && !is_sep(s[j])) j++;
        if (j > i) comps.push_back(s.substr(i, j - i));
        i = j + 1;
    }
    last.clear();
    // With a separator at the end, all components are directories to walk and `last` stays empty.
    if (!comps.empty() && !is_sep(s.back())) {
        last = comps.back();
        comps.pop_back();
    }
    for (std::string_view c : comps) {
        if (c == ".") continue;
        // Steps up in the path text and does not stop at the drive's root, only at "/".
        if (c == "..") {
            cur = parent(cur);
            continue;
        }
        if (has_wild(c)) return Err::PathNotFound;
        std::string e = lookup(cur, c);
        if (e.empty()) return Err::PathNotFound;
        std::string next = join(cur, e);
        Entry st;
        // Each step on the way must be an existing folder, so a file in the middle of a path gives
        // PathNotFound.
        if (drive().stat(next, st) != 0 || !st.folder) return Err::PathNotFound;
        cur = std::move(next);
    }
    r.dir = std::move(cur);
    return r;
}

// A missing entry is not an error: the result is ok with exists false, and the caller decides.
// Errors are kept for bad drives, bad folders, wild cards and empty names.
Result<Resolved> resolve(const char* name, bool write) {
    if (!name || !*name) return Err::FileNotFound;
    {
        std::string_view s(name, strnlen(name, MAX_NAME + 1));
        // Devices are recognised before drive and folders are looked at, so "C:\NOWHERE\NUL" is
        // NUL even when there is no such folder.
        size_t cut = s.find_last_of("\\/:");
        Device dev = device_named(cut == std::string_view::npos ? s : s.substr(cut + 1));
        if (dev != Device::None) {
            Resolved r;
            r.drive = g_cur;
            r.device = dev;
            return r;
        }
    }
    std::string last;
    Result<Resolved> p = resolve_parent(name, write, last);
    if (!p.ok()) return p;
    Resolved& r = p.value;
    // The name denotes a directory itself. r.name stays empty, which mkdir uses to refuse such
    // names.
    if (last.empty() || last == "." || last == "..") {
        if (last == "..") r.dir = parent(r.dir);
        r.host = r.dir;
        r.exists = drive().stat(r.host, r.st) == 0;
        return p;
    }
    if (has_wild(last)) return Err::FileNotFound;
    std::string e = lookup(r.dir, last);
    // A missing entry keeps the spelling the caller gave, so a file or folder created from r.host
    // gets that case.
    r.name = e.empty() ? last : e;
    r.host = join(r.dir, r.name);
    r.exists = !e.empty() && drive().stat(r.host, r.st) == 0;
    return p;
}

std::string drive_root(u8 drive) {
    const Letter* d = drive_state(drive);
    return d ? d->root : std::string();
}

void drives_reset() {
    std::string start = pc::settings().drive_c;
    if (start.empty()) start = drive().current_folder();
    if (start.empty()) start = "/";
    // When the host gives no real path, a relative start is made absolute against the current
    // folder; normal() below then removes dots and a trailing slash, which inside() and getcwd()
    // depend on.
    if (std::string real = drive().real_path(start); !real.empty())
        start = std::move(real);
    else if (start.front() != '/')
        start = drive().current_folder() + "/" + start;
    for (Letter& d : g_drives) d = Letter{};
    g_drives[DRIVE_A].kind = Letter::Kind::NoDisk;
    g_c.kind = g_z.kind = Letter::Kind::Host;
    g_c.root = g_c.cwd = normal(start);
    g_z.root = g_z.cwd = "/";
    g_cur = DRIVE_C;
}

}  // namespace k

using namespace k;

// An unknown drive is ignored without an error; the answer is the number of letters either way, so
// a caller has to ask current_drive to see whether the change took place.
Res select_drive(u8 drive) {
    if (drive_exists(drive)) g_cur = drive;
    return Res{false, DRIVE_LETTERS};
}

Res current_drive() {
    return Res{false, g_cur};
}

Res mkdir(const char* path) {
    Result<Resolved> r = resolve(path, true);
    if (!r.ok()) return fail(r.err);
    if (r.value.device != Device::None) return fail(Err::AccessDenied);
    if (r.value.exists || r.value.name.empty()) return fail(Err::AccessDenied);
    if (int e = drive().make_folder(r.value.host); e != 0) return fail(from_errno(e));
    return Res{};
}

Res chdir(const char* path) {
    Result<Resolved> r = resolve(path, false);
    // resolve reports an empty name or a wild card as FileNotFound; for a directory change that
    // becomes PathNotFound.
    if (!r.ok()) return fail(r.err == Err::FileNotFound ? Err::PathNotFound : r.err);
    if (r.value.device != Device::None) return fail(Err::PathNotFound);
    if (!r.value.exists || !r.value.st.folder) return fail(Err::PathNotFound);
    const std::string& h = r.value.host;
    // Z: is rooted at "/", so any host directory can be its current one. For C: the directory must
    // lie inside the root, because getcwd cuts the root's length off the front of cwd.
    if (r.value.drive == DRIVE_Z) {
        g_z.cwd = h;
    } else if (inside(h, g_c.root)) {
        g_c.cwd = h;
    } else {
        // Above C:'s root: the directory is Z:'s.
        g_z.cwd = h;
        // With C: rooted at "/home/u/games", "C:\.." sets Z:'s directory to "/home/u". The current
        // drive moves only if it was C:; a program working on another drive stays there.
        if (g_cur == DRIVE_C) g_cur = DRIVE_Z;
    }
    return Res{};
}

Res unlink(const char* path) {
    Result<Resolved> r = resolve(path, true);
    if (!r.ok()) return fail(r.err);
    const Resolved& f = r.value;
    if (f.device != Device::None) return fail(Err::AccessDenied);
    if (!f.exists) return fail(Err::FileNotFound);
    // A read-only file is refused here, since a POSIX host goes by the permissions of the folder
    // and could delete it.
    if (f.st.folder || !f.st.writable) return fail(Err::AccessDenied);
    if (int e = drive().remove(f.host); e != 0) return fail(from_errno(e));
    return Res{};
}

Res rename(const char* from, const char* to) {
    Result<Resolved> a = resolve(from, true);
    if (!a.ok()) return fail(a.err);
    if (a.value.device != Device::None) return fail(Err::AccessDenied);
    if (!a.value.exists) return fail(Err::FileNotFound);
    std::string given;
    // Only the parent of the new name is resolved: the last component normally does not exist yet,
    // and its spelling is needed as given.
    Result<Resolved> b = resolve_parent(to ? to : "", true, given);
    if (!b.ok()) return fail(b.err);
    if (given.empty() || given == "." || given == ".." || has_wild(given) ||
        device_named(given) != Device::None)
        return fail(Err::AccessDenied);
    std::string target = join(b.value.dir, given);
    // Renaming "readme.txt" to "README.TXT" finds "readme.txt", the source itself, and goes on;
    // finding any other entry ends in AccessDenied.
    std::string found = lookup(b.value.dir, given);
    // An existing name is refused, except the file itself under another case.
    if (!found.empty() && join(b.value.dir, found) != a.value.host) return fail(Err::AccessDenied);
    if (int e = drive().rename(a.value.host, target); e != 0) return fail(from_errno(e));
    return Res{};
}

Res getcwd(u8 drive, char* buf) {
    // Here 0 means the current drive and 1 means A:, while the rest of the code counts from 0 for
    // A:.
    u8 d = drive == 0 ? g_cur : u8(drive - 1);
    if (!drive_exists(d)) return fail(Err::BadDrive);
    constexpr size_t ROOM = 64;  // bytes DOS writes, the zero included
    std::string out;
    // A: has no state, so its directory comes back as an empty string, the same as for a root.
    if (const Letter* st = drive_state(d)) {
        std::string dir = st->root;
        // What is left is "/src" for root "/home/u" and cwd "/home/u/src", but "usr/lib" for root
        // "/", whose own slash is cut off. The loop therefore strips a leading slash only when
        // there is one.
        std::string_view rest = std::string_view(st->cwd).substr(st->root.size());
        while (!rest.empty()) {
            if (rest.front() == '/') rest.remove_prefix(1);
            size_t j = rest.find('/');
            std::string comp(rest.substr(0, j));
            rest = j == std::string_view::npos ? "" : rest.substr(j);
            if (!out.empty()) out += '\\';
            out += dos_name_in(dir, comp);
            // dir follows in host names while out grows in DOS names, because an alias can only be
            // worked out in the host folder that holds the component.
            dir = join(dir, comp);
            if (out.size() >= ROOM) break;
        }
    }
    // At most 63 characters fit beside the terminator. A longer path fails with an empty string in
    // the buffer, not a shortened path.
    if (out.size() >= ROOM) {
        buf[0] = 0;
        return fail(Err::PathNotFound);
    }
    std::memcpy(buf, out.c_str(), out.size() + 1);
    return Res{};
}

Res ioctl_is_remote(u8 drive) {
    u8 d = drive == 0 ? g_cur : u8(drive - 1);
    if (!drive_exists(d)) return fail(Err::BadDrive);
    Res r;
    r.dx = 0;  // a local block device: bit 12 (remote) clear
    return r;
}

}  // namespace pc::dos
