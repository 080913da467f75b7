/*
 * Expands the arguments into a flat list of inputs, then fetches the bytes of one input at a time
 * under a common size limit. walk hands each argument to a Walker, which goes down through
 * folders, lists the members of packs and adds everything to one shared Walk; a failure is noted
 * there and the walk goes on. The bytes come later, from read_input for files and standard input,
 * and from PackReader for members, which finds a member again by the place counted during the
 * walk. Both end in read_limited, which enforces INPUT_LIMIT.
 */
#include "seqrender/inputs.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>

#include "seqrender/packlib.h"

namespace sr {

namespace {

std::string join(const std::string& dir, const std::string& name) {
    if (dir.empty()) return name;
    return dir.back() == '/' ? dir + name : dir + "/" + name;
}

std::string base_name(const std::string& path) {
    std::string p = path;
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    const size_t slash = p.rfind('/');
    return slash == std::string::npos ? p : p.substr(slash + 1);
}

// Takes a bare name or a whole path, since only the last four characters count: "old/ART.ZIP" is a
// pack.
bool is_zip(const std::string& name) {
    if (name.size() < 4) return false;
    std::string ext = name.substr(name.size() - 4);
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext == ".zip";
}

// Device and inode identify a file whatever path or link led to it, which the loop check and the
// skipped folder rely on.
out::FileKey key_of(const struct stat& st) {
    return {st.st_dev, st.st_ino};
}

const char NOT_REGULAR[] = "not a regular file";

// On success the caller owns the archive and must hand it to read_free. On failure the result is
// null, err is set and nothing is left to free.
struct archive* open_pack(const std::string& path, std::string& err) {
    const PackLib& la = pack_lib();
    if (!la.loaded()) {
        err = la.why;
        return nullptr;
    }
    struct archive* ar = la.read_new();
    la.support_zip(ar);
    if (la.open_filename(ar, path.c_str(), 1 << 16) != ARCHIVE_OK) {
        const char* why = la.error_string(ar);
        // The text is copied into err before read_free, because the message belongs to the
        // archive.
        err = why ? why : "cannot be read as a ZIP pack";
        la.read_free(ar);
        return nullptr;
    }
    return ar;
}

std::string archive_reason(struct archive* ar) {
    const char* why = pack_lib().error_string(ar);
    return why ? why : "cannot be read";
}

class Walker {
  public:
    Walker(Walk& w, const out::FileKey* skip) : w_(w), skip_(skip) {}

    void argument(const std::string& arg) {
        // Tested before stat, so a file really called "-" has to be named "./-".
        if (arg == "-") {
            struct stat st;
            if (fstat(0, &st) == 0 && S_ISREG(st.st_mode)) w_.read.push_back(key_of(st));
            w_.inputs.push_back({Input::Source::Stdin, "-", "", "stdin", 0});
            return;
        }
        struct stat st;
        if (stat(arg.c_str(), &st) != 0) return error(arg, std::strerror(errno));
        // The empty prefix keeps the named folder out of the outputs' names: for "art", the file
        // art/sub/x.ans gets rel "sub/x.ans". skip_ is not compared here, so a folder named
        // directly is walked even when it is the output folder.
        if (S_ISDIR(st.st_mode)) return folder(arg, "", st);
        if (S_ISREG(st.st_mode) && is_zip(arg)) return pack(arg, "", st);
        if (!S_ISREG(st.st_mode) && !S_ISFIFO(st.st_mode) && !S_ISCHR(st.st_mode))
            return error(arg, NOT_REGULAR);
        // Only regular files are recorded as read; a FIFO or a character device becomes an input
        // without a key.
        if (S_ISREG(st.st_mode)) w_.read.push_back(key_of(st));
        w_.inputs.push_back({Input::Source::File, arg, arg, base_name(arg), 0});
    }

  private:
    void error(const std::string& name, const std::string& why) {
        w_.errors.push_back(name + ": " + why);
    }
    void notice(const std::string& name, const std::string& why) {
        w_.notices.push_back(name + ": " + why);
    }

    void folder(const std::string& path, const std::string& prefix, const struct stat& st) {
        DIR* d = opendir(path.c_str());
        if (!d) return error(path, std::strerror(errno));
        std::vector<std::string> names;
        // readdir returns null both at the end and on an error, and errno alone tells them apart.
        // It is cleared again after each entry because storing the name may change it.
        errno = 0;
        while (const dirent* e = readdir(d)) {
            if (e->d_name[0] != '.') names.emplace_back(e->d_name);
            errno = 0;
        }
        // Saved before closedir, which may set errno itself. After a read error the names found so
        // far are still walked.
        const int read_errno = errno;
        closedir(d);
        if (read_errno != 0) error(path, std::strerror(read_errno));
        std::sort(names.begin(), names.end());
        // The folder is on the stack before its entries are looked at, so a link to the folder
        // itself is caught too. Only the folders now being walked are compared: two links to one
        // folder elsewhere are both followed.
        stack_.push_back(key_of(st));
        for (const std::string& n : names) {
            const std::string child = join(path, n);
            const std::string rel = prefix.empty() ? n : prefix + "/" + n;
            struct stat cs;
            if (stat(child.c_str(), &cs) != 0) {
                error(child, std::strerror(errno));
            } else if (S_ISDIR(cs.st_mode)) {
                // Left out silently, with neither an error nor a notice.
                if (skip_ && key_of(cs) == *skip_) continue;
                if (std::find(stack_.begin(), stack_.end(), key_of(cs)) != stack_.end())
                    notice(child, "left out: a link to a folder it is in");
                else
                    folder(child, rel, cs);
            } else if (S_ISREG(cs.st_mode) && is_zip(n)) {
                // A pack in a folder: its members below a folder of the pack's name.
                pack(child, rel.substr(0, rel.size() - 4) + "/", cs);
            } else if (S_ISREG(cs.st_mode)) {
                w_.read.push_back(key_of(cs));
                w_.inputs.push_back({Input::Source::File, child, child, rel, 0});
            } else {
                error(child, NOT_REGULAR);
            }
        }
        stack_.pop_back();
    }

    // The prefix goes in front of each member's name. A pack found as old/art.zip comes with
    // "old/art/", so its member x/y.ans gets rel "old/art/x/y.ans"; a pack named directly has an
    // empty prefix.
    void pack(const std::string& path, const std::string& prefix, const struct stat& st) {
        w_.read.push_back(key_of(st));
        std::string why;
        struct archive* ar = open_pack(path, why);
        if (!ar) return error(path, why);
        const PackLib& la = pack_lib();
        struct archive_entry* e = nullptr;
        // Counts every header, also those of folders, hidden and refused members, because
        // PackReader::read counts headers the same way. With a folder entry first, the file after
        // it has place 1.
        for (std::size_t place = 0;; place++) {
            const int r = la.next_header(ar, &e);
            if (r == ARCHIVE_EOF) break;
            // An entry that comes with a mere warning is still used. A worse result ends the pack,
            // but the members already listed stay inputs.
            if (r < ARCHIVE_WARN) {
                error(path, archive_reason(ar));
                break;
            }
            const char* mname = la.pathname(e);
            if (!mname) {
                error(path + ":#" + std::to_string(place + 1), "a member without a name");
                continue;
            }
            const std::string name = path + ":" + mname;
            if (la.filetype(e) == AE_IFDIR) continue;
            std::string rel;
            bool hidden = false;
            // A refusal comes before the hidden test, so a name such as ".a/../b" is an error and
            // not silently left out.
            if (!member_rel(mname, rel, hidden)) {
                error(name, "refused: its name leads out of the output folder");
                continue;
            }
            if (hidden) continue;
            if (la.filetype(e) != AE_IFREG) {
                error(name, NOT_REGULAR);
                continue;
            }
            w_.inputs.push_back({Input::Source::Member, name, path, prefix + rel, place});
        }
        la.read_free(ar);
    }

    Walk& w_;
    const out::FileKey* skip_;
    std::vector<out::FileKey> stack_;  // the folders being walked, outermost first
};

// Reads into buf with read(p, n) (the bytes taken, 0 at the end, below 0 with err set), buf
// first `first` bytes long and grown as it fills: at most INPUT_LIMIT bytes.
template <class Read>
bool read_limited(std::vector<std::uint8_t>& buf, std::uint64_t first, Read read,
                  std::string& err) {
    // first must be above 0: an empty buffer would double to 0 and the read of no bytes would pass
    // for the end.
    buf.resize(first);
    size_t n = 0;
    for (;;) {
        if (n == buf.size()) {
            if (n > INPUT_LIMIT) break;
            // The cap is one byte above the limit, so that an input of exactly 64 MiB can be told
            // from a larger one. From 64 KiB, ten doublings reach 67108864 bytes; if those fill
            // up, the buffer grows by a single byte, and a byte landing there means too large.
            buf.resize(std::min<std::uint64_t>(buf.size() * 2, INPUT_LIMIT + 1));
        }
        const long long r = read(buf.data() + n, buf.size() - n);
        if (r < 0) return false;
        if (r == 0) break;
        n += static_cast<size_t>(r);
    }
    if (n > INPUT_LIMIT) {
        err = too_large();
        return false;
    }
    buf.resize(n);
    return true;
}

// Reads fd to its end into buf, at most INPUT_LIMIT bytes; `hint` is the size it may have
// (0: not known).
bool read_fd(int fd, std::uint64_t hint, std::vector<std::uint8_t>& buf, std::string& err) {
    // Refuses a file by its size before any buffer is allocated for it.
    if (hint > INPUT_LIMIT) {
        err = too_large();
        return false;
    }
    // One byte more than the size, so that the end is seen in the next read; a pipe's bytes
    // in reads of 64 KiB.
    return read_limited(
        buf, hint > 0 ? hint + 1 : std::uint64_t(1) << 16,
        [&](std::uint8_t* p, size_t n) -> long long {
            for (;;) {
                const ssize_t r = ::read(fd, p, n);
                if (r >= 0) return r;
                // A read broken off by a signal is tried again, unless a stop was requested.
                if (errno == EINTR && !out::stop_requested()) continue;
                err = errno == EINTR ? "stopped" : std::strerror(errno);
                return -1;
            }
        },
        err);
}

}  // namespace

// The 64 is written out here and has to follow INPUT_LIMIT.
std::string too_large() {
    return "larger than 64 MiB, the most an input may have";
}

bool member_rel(const std::string& name, std::string& rel, bool& hidden) {
    rel.clear();
    hidden = false;
    std::string n = name;
    std::replace(n.begin(), n.end(), '\\', '/');
    // Absolute, or a drive's letter in front ("C:...").
    if (n.empty() || n[0] == '/' || (n.size() >= 2 && n[1] == ':')) return false;
    size_t start = 0;
    // The bound includes n.size(), so a name ending in '/' gives one last empty part, which is
    // dropped. ".\art//x.ans" becomes "art/x.ans".
    while (start <= n.size()) {
        size_t slash = n.find('/', start);
        if (slash == std::string::npos) slash = n.size();
        const std::string part = n.substr(start, slash - start);
        start = slash + 1;
        if (part.empty() || part == ".") continue;
        if (part == "..") return false;
        // The loop goes on after a hidden part, since a later ".." must still refuse the name.
        if (part[0] == '.') hidden = true;
        rel += rel.empty() ? part : "/" + part;
    }
    // A name made only of "." and empty parts leaves nothing to name an output with, and is
    // refused too.
    return !rel.empty();
}

Walk walk(const std::vector<std::string>& args, const out::FileKey* skip) {
    Walk w;
    Walker walker(w, skip);
    // An argument given twice is listed twice; nothing here removes repeats.
    for (const std::string& a : args) walker.argument(a);
    return w;
}

// For Source::File and Source::Stdin. A member's path is that of its pack, so opening it here
// would give the pack's own bytes.
bool read_input(const Input& in, std::vector<std::uint8_t>& buf, std::string& err) {
    if (in.source == Input::Source::Stdin) return read_fd(0, 0, buf, err);
    int fd;
    // A FIFO named on the command line waits here for its writer; a stop ends the wait.
    while ((fd = ::open(in.path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY)) < 0) {
        if (errno == EINTR && !out::stop_requested()) continue;
        err = errno == EINTR ? "stopped" : std::strerror(errno);
        return false;
    }
    struct stat st;
    std::uint64_t hint = 0;
    // The size is asked of the open descriptor, not kept from the walk. It stays 0 for a FIFO or a
    // device, which read_fd takes as not known.
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) hint = static_cast<std::uint64_t>(st.st_size);
    const bool ok = read_fd(fd, hint, buf, err);
    ::close(fd);
    return ok;
}

PackReader::~PackReader() {
    close();
}

void PackReader::close() {
    if (ar_) pack_lib().read_free(ar_);
    ar_ = nullptr;
    // Goes back to 0 together with the archive, as the next one opened starts at its first entry.
    next_ = 0;
}

bool PackReader::read(const std::string& path, std::size_t member, std::vector<std::uint8_t>& buf,
                      std::string& err) {
    // Entries can only be passed going forward. After member 2, asking for 5 skips 3 and 4 in the
    // open archive, while asking for 1 opens the pack again from the start.
    if (!ar_ || path != path_ || member < next_) {
        close();
        path_ = path;
        ar_ = open_pack(path, err);
        if (!ar_) return false;
    }
    const PackLib& la = pack_lib();
    struct archive_entry* e = nullptr;
    for (;;) {
        const int r = la.next_header(ar_, &e);
        if (r == ARCHIVE_EOF || r < ARCHIVE_WARN) {
            err = r == ARCHIVE_EOF ? "the pack changed while it was read" : archive_reason(ar_);
            close();
            return false;
        }
        // next_ moves on for the wanted entry too, so it ends at member + 1 and asking for the
        // same member again reopens the pack.
        if (next_++ == member) break;
    }
    // Returns with the archive still open, so the members after this one can be read without
    // starting over.
    if (la.size_is_set(e) && static_cast<std::uint64_t>(la.size(e)) > INPUT_LIMIT) {
        err = too_large();
        return false;
    }
    // The bytes as they come, whatever size the header says: at most one more than the limit.
    return read_limited(
        buf,
        la.size_is_set(e) ? static_cast<std::uint64_t>(la.size(e)) + 1 : std::uint64_t(1) << 16,
        [&](std::uint8_t* p, size_t n) -> long long {
            const la_ssize_t r = la.read_data(ar_, p, n);
            if (r < 0) {
                err = archive_reason(ar_);
                // A failed read drops the archive, and the next call opens the pack afresh.
                close();
            }
            return r;
        },
        err);
}

}  // namespace sr
