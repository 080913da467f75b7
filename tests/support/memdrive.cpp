/*
 * Answers the kernel's drive and file calls from a map of normal absolute paths to nodes. Calls
 * that take a path bring it to its normal form first, so different spellings meet in one key.
 * Calls on an open file go by its descriptor to open_, which holds the node itself and a position.
 * Nodes are shared between the two maps, so a file removed or renamed while open can still be read
 * and written through its descriptor.
 */
#include "support/memdrive.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "pc/host/launcher.h"

namespace testutil {

using pc::dos::Entry;
using pc::dos::HostFile;
using pc::dos::HostIo;

namespace {

// Expects a normal path: "/a/b" gives "/a", and "/a" gives "/". The root is its own parent.
std::string parent_of(const std::string& p) {
    size_t i = p.rfind('/');
    return i == 0 || i == std::string::npos ? "/" : p.substr(0, i);
}

// True when p lies below folder (not folder itself).
bool below(const std::string& p, const std::string& folder) {
    if (folder == "/") return p != "/";
    // The test for the slash keeps "/ab" from counting as below "/a".
    return p.size() > folder.size() && p.compare(0, folder.size(), folder) == 0 &&
           p[folder.size()] == '/';
}

}  // namespace

// Treats the components as a stack: "a//b/./../c" pushes a and b, pops b at "..", pushes c and
// gives "/a/c". A ".." at the root is dropped, and a relative path counts from the root.
std::string normal_path(const std::string& path) {
    std::vector<std::string> parts;
    size_t i = 0;
    while (i <= path.size()) {
        size_t j = path.find('/', i);
        if (j == std::string::npos) j = path.size();
        std::string c = path.substr(i, j - i);
        if (c == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!c.empty() && c != ".") {
            parts.push_back(c);
        }
        i = j + 1;
    }
    std::string out;
    for (const std::string& c : parts) out += "/" + c;
    return out.empty() ? "/" : out;
}

// The root has to be there from the start, because open, make_folder and rename look up the parent
// before they add anything.
MemoryDrive::MemoryDrive() {
    add("/", true);
}

// Both seams get this object itself and the destructor does not undo that, so call uninstall()
// before the drive goes out of scope.
void MemoryDrive::install() {
    pc::dos::set_drive(this);
    pc::dos::set_hostfs(this);
}

void MemoryDrive::uninstall() {
    pc::host::install();
}

MemoryDrive::NodeRef MemoryDrive::find(const std::string& path) const {
    auto it = tree_.find(normal_path(path));
    return it == tree_.end() ? nullptr : it->second;
}

// Makes missing parents first, by recursion that ends at the root. An entry already there keeps
// its node, with its number, stamp and data; only its folder flag is set.
MemoryDrive::NodeRef MemoryDrive::add(const std::string& path, bool folder) {
    const std::string p = normal_path(path);
    if (p != "/" && !find(parent_of(p))) add(parent_of(p), true);
    NodeRef& n = tree_[p];
    if (!n) {
        n = std::make_shared<Node>();
        n->ino = next_ino_++;
        n->stamp = now;
    }
    n->folder = folder;
    return n;
}

void MemoryDrive::folder(const std::string& path) {
    add(path, true);
}

// Replacing the bytes of an existing file keeps its node, so descriptors open on it see the new
// bytes.
void MemoryDrive::file(const std::string& path, const std::string& bytes, bool writable) {
    NodeRef n = add(path, false);
    n->data = bytes;
    n->writable = writable;
}

void MemoryDrive::set_stamp(const std::string& path, const pc::dos::Stamp& stamp) {
    if (NodeRef n = find(path)) n->stamp = stamp;
}

bool MemoryDrive::exists(const std::string& path) const {
    return find(path) != nullptr;
}

bool MemoryDrive::is_folder(const std::string& path) const {
    NodeRef n = find(path);
    return n && n->folder;
}

// The marker tells a missing entry from an empty file, which gives an empty string.
std::string MemoryDrive::contents(const std::string& path) const {
    NodeRef n = find(path);
    return n ? n->data : "<none>";
}

// The order comes from the map's sorted keys. The below() test matters for the root: being its own
// parent, it would otherwise list itself.
std::vector<std::string> MemoryDrive::names(const std::string& folder) const {
    std::vector<std::string> out;
    const std::string f = normal_path(folder);
    for (const auto& entry : tree_)
        if (below(entry.first, f) && parent_of(entry.first) == f)
            out.push_back(entry.first.substr(entry.first.rfind('/') + 1));
    return out;
}

int MemoryDrive::stat(const std::string& path, Entry& e) {
    NodeRef n = find(path);
    if (!n) return ENOENT;
    e = Entry{};
    e.folder = n->folder;
    e.writable = n->writable;
    e.size = n->folder ? 0 : n->data.size();
    e.modified = n->stamp;
    e.dev = 1;
    e.ino = n->ino;
    return 0;
}

int MemoryDrive::lstat(const std::string& path, Entry& e) {
    return MemoryDrive::stat(path, e);
}

int MemoryDrive::list(const std::string& folder, std::vector<std::string>& names) {
    names.clear();
    const std::string f = normal_path(folder);
    NodeRef n = find(f);
    if (!n) return ENOENT;
    if (!n->folder) return ENOTDIR;
    // The parameter hides the method of the same name, hence the qualified call.
    names = MemoryDrive::names(f);
    return 0;
}

// Unlike folder(), this does not make missing parents. The parent is checked before the path
// itself, so ENOENT speaks of the parent.
int MemoryDrive::make_folder(const std::string& path) {
    NodeRef up = find(parent_of(normal_path(path)));
    if (!up) return ENOENT;
    if (!up->folder) return ENOTDIR;
    if (find(path)) return EEXIST;
    add(path, true);
    return 0;
}

int MemoryDrive::remove_folder(const std::string& path) {
    const std::string p = normal_path(path);
    NodeRef n = find(p);
    if (!n) return ENOENT;
    if (!n->folder) return ENOTDIR;
    if (p == "/") return EBUSY;
    for (const auto& entry : tree_)
        if (below(entry.first, p)) return ENOTEMPTY;
    tree_.erase(p);
    return 0;
}

int MemoryDrive::remove(const std::string& path) {
    NodeRef n = find(path);
    if (!n) return ENOENT;
    if (n->folder) return EISDIR;
    tree_.erase(normal_path(path));
    return 0;
}

// An existing target may be replaced if it is of the same kind and, for a folder, empty. The
// checks all come before the first change, so a refused rename leaves the tree as it was.
int MemoryDrive::rename(const std::string& from, const std::string& to) {
    const std::string a = normal_path(from), b = normal_path(to);
    NodeRef n = find(a);
    if (!n) return ENOENT;
    NodeRef up = find(parent_of(b));
    if (!up) return ENOENT;
    if (!up->folder) return ENOTDIR;
    if (a == b) return 0;
    // This also refuses to move the root, since every other path lies below it.
    if (below(b, a)) return EINVAL;  // a folder into itself
    if (NodeRef there = find(b)) {
        if (there->folder && !n->folder) return EISDIR;
        if (!there->folder && n->folder) return ENOTDIR;
        if (there->folder)
            for (const auto& entry : tree_)
                if (below(entry.first, b)) return ENOTEMPTY;
    }
    // The entry and everything below it move.
    std::map<std::string, NodeRef> moved;
    // Entries are collected in a second map, so that keys inserted under the new name cannot turn
    // up in this walk. With a "/x" and b "/y/z", "/x/f" becomes "/y/z/f". The nodes themselves
    // move, so their numbers and open descriptors stay valid.
    for (auto it = tree_.begin(); it != tree_.end();) {
        if (it->first == a || below(it->first, a)) {
            moved[b + it->first.substr(a.size())] = it->second;
            it = tree_.erase(it);
        } else {
            ++it;
        }
    }
    for (auto& [p, node] : moved) tree_[p] = node;
    return 0;
}

std::string MemoryDrive::real_path(const std::string& path) {
    const std::string p = normal_path(path);
    return find(p) ? p : std::string();
}

int MemoryDrive::open(HostFile& f, const std::string& path, const pc::dos::OpenHow& how) {
    f = HostFile{};
    NodeRef n = find(path);
    if (n && how.create && how.exclusive) return EEXIST;
    if (!n) {
        if (!how.create) return ENOENT;
        NodeRef up = find(parent_of(normal_path(path)));
        if (!up) return ENOENT;
        if (!up->folder) return ENOTDIR;
        n = add(path, false);
        // One write bit for anybody is enough: mode 0644 gives a writable file, 0444 a read-only
        // one.
        n->writable = (how.mode & 0222) != 0;
    } else if (n->folder && how.write) {
        return EISDIR;
    }
    if (how.truncate && !n->folder) n->data.clear();
    f.kind = n->folder ? pc::dos::Obj::Directory : pc::dos::Obj::Regular;
    // One number serves for reading and writing, so both share a position. It is only a key of
    // open_, not a descriptor of the system.
    f.fd = f.wfd = next_fd_++;
    f.owned = true;
    f.dev = 1;
    f.ino = n->ino;
    open_[f.fd] = Open{n, 0};
    return 0;
}

HostIo MemoryDrive::read(HostFile& f, u8* p, u32 n) {
    auto it = open_.find(f.fd);
    if (it == open_.end()) return HostIo{0, EBADF, false};
    Open& o = it->second;
    const std::string& d = o.node->data;
    // At or past the end this is 0, which means end of file. With 10 bytes, position 7 and n 8, it
    // is 3.
    u32 k = o.pos >= d.size() ? 0 : u32(std::min<std::uint64_t>(n, d.size() - o.pos));
    for (u32 i = 0; i < k; i++) p[i] = u8(d[o.pos + i]);
    o.pos += k;
    return HostIo{k, 0, false};
}

HostIo MemoryDrive::write(HostFile& f, const u8* p, u32 n) {
    auto it = open_.find(f.fd);
    if (it == open_.end()) return HostIo{0, EBADF, false};
    Open& o = it->second;
    std::string& d = o.node->data;
    // Writing past the end fills the gap with zeros: 3 bytes, position 5 and n 2 make a file of 7
    // bytes, with bytes 3 and 4 zero.
    if (d.size() < o.pos + n) d.resize(o.pos + n, '\0');
    for (u32 i = 0; i < n; i++) d[o.pos + i] = char(p[i]);
    o.pos += n;
    o.node->stamp = now;
    return HostIo{n, 0, false};
}

int MemoryDrive::close(HostFile& f) {
    open_.erase(f.fd);
    // Numbers are given out from 1000 up, so -1 is not in open_ and later reads or writes fail
    // with EBADF.
    f.fd = f.wfd = -1;
    return 0;
}

// Reports failure as -1 with errno set, not as a returned error number. A position past the end is
// allowed and does not grow the file by itself.
std::int64_t MemoryDrive::seek(HostFile& f, std::int64_t offset, int whence) {
    auto it = open_.find(f.fd);
    if (it == open_.end()) {
        errno = EBADF;
        return -1;
    }
    Open& o = it->second;
    std::int64_t base = whence == SEEK_SET   ? 0
                        : whence == SEEK_CUR ? std::int64_t(o.pos)
                                             : std::int64_t(o.node->data.size());
    if (base + offset < 0) {
        errno = EINVAL;
        return -1;
    }
    o.pos = std::uint64_t(base + offset);
    return std::int64_t(o.pos);
}

int MemoryDrive::truncate_here(HostFile& f) {
    auto it = open_.find(f.fd);
    if (it == open_.end()) return EBADF;
    // Cuts the file at the position or, if that lies past the end, extends it with zeros.
    it->second.node->data.resize(it->second.pos, '\0');
    return 0;
}

int MemoryDrive::set_dos_attr(const std::string& path, u8 bits) {
    NodeRef n = find(path);
    if (!n) return ENOENT;
    n->bits = bits;
    return 0;
}

int MemoryDrive::get_dos_attr(const std::string& path, u8& bits) {
    NodeRef n = find(path);
    if (!n) return ENOENT;
    // The field is an int so that -1 stays apart from the byte values 0 to 255; bits set to 0 are
    // still bits kept.
    if (n->bits < 0) return ENODATA;
    bits = u8(n->bits);
    return 0;
}

}  // namespace testutil
