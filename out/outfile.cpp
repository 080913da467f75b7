// The output file. A regular file is written to a temporary file beside it and renamed over
// it at the commit; a FIFO or a character device is written without blocking, in short
// waits that watch for a stop.
#include "out/outfile.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cstring>
#include <random>

namespace out {

namespace {

bool (*g_stopped)() = nullptr;
constexpr size_t BUFFER = 64 * 1024;
constexpr int SLICE_MS = 20;       // a wait looks for a stop this often
constexpr int MAX_LINKS = 40;      // symbolic links followed, as the kernel's own limit
constexpr size_t TEMP_BASE = 200;  // of the name, in the temporary file's name
constexpr int TEMP_TRIES = 100;

std::string reason(int e) {
    return std::strerror(e);
}

std::string folder_of(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string base_of(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Where a name leads: symbolic links followed to the name that is not one (which may not
// exist yet: exists false). False with errno when the name cannot be followed.
bool follow_links(const std::string& path, std::string& target, struct stat& st, bool& exists) {
    target = path;
    for (int hops = 0;; hops++) {
        if (::lstat(target.c_str(), &st) != 0) {
            if (errno != ENOENT) return false;
            exists = false;
            return true;
        }
        if (!S_ISLNK(st.st_mode)) {
            exists = true;
            return true;
        }
        if (hops == MAX_LINKS) {
            errno = ELOOP;
            return false;
        }
        std::string link(size_t(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
        const ssize_t n = ::readlink(target.c_str(), link.data(), link.size());
        if (n < 0) return false;
        if (size_t(n) >= link.size()) continue;  // it grew: read it again
        link.resize(size_t(n));
        target = link[0] == '/' ? link : folder_of(target) + "/" + link;
    }
}

// The kernel's read-only rule: a file without any write permission, also for root.
bool read_only(const struct stat& st) {
    return (st.st_mode & 0222) == 0;
}

bool writable(const std::string& path) {
    return ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0;
}

// A new file beside target, O_EXCL, with mode (less the umask). -1 with errno when none
// could be made.
int make_temp(const std::string& target, mode_t mode, std::string& temp) {
    thread_local std::mt19937_64 rng(std::random_device{}() ^ std::uint64_t(::getpid()) << 32 ^
                                     std::uint64_t(::time(nullptr)));
    static constexpr char DIGITS[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    const std::string stem = folder_of(target) + "/." + base_of(target).substr(0, TEMP_BASE) + ".";
    for (int i = 0; i < TEMP_TRIES; i++) {
        temp = stem;
        std::uint64_t r = rng();
        for (int k = 0; k < 8; k++, r /= 36) temp += DIGITS[r % 36];
        int fd;
        do fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, mode);
        while (fd < 0 && errno == EINTR);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

const char NOT_A_FILE[] = "is not a file, a FIFO or a character device";

// Two names of one file: an existing file is its key; a new file is its folder's key and
// its name there.
struct Identity {
    bool known = false;
    bool device = false;  // a character device: never refused as the same file
    FileKey key;
    std::string name;
    bool operator==(const Identity& o) const {
        return known && o.known && key == o.key && name == o.name;
    }
};

Identity identify(const std::string& path) {
    Identity id;
    std::string target;
    struct stat st;
    bool exists = false;
    if (!follow_links(path, target, st, exists)) return id;
    if (exists) {
        id.device = S_ISCHR(st.st_mode);
        id.key = {st.st_dev, st.st_ino};
    } else {
        if (::stat(folder_of(target).c_str(), &st) != 0) return id;
        id.key = {st.st_dev, st.st_ino};
        id.name = base_of(target);
    }
    id.known = true;
    return id;
}

// Why the output may not be written, or empty.
std::string refusal(const std::string& path) {
    std::string target;
    struct stat st;
    bool exists = false;
    if (!follow_links(path, target, st, exists)) return reason(errno);
    if (exists) {
        if (S_ISDIR(st.st_mode)) return reason(EISDIR);
        if (!S_ISREG(st.st_mode) && !S_ISFIFO(st.st_mode) && !S_ISCHR(st.st_mode))
            return NOT_A_FILE;
        if (S_ISREG(st.st_mode) && read_only(st)) return reason(EACCES);
        if (!writable(target)) return reason(errno);
        if (!S_ISREG(st.st_mode)) return {};
    } else if (base_of(target).empty()) {
        return reason(EISDIR);
    }
    // A folder that cannot take the file is told when the output is opened, as any other
    // failure to write it: the run itself goes on.
    return {};
}

// A write to a FIFO whose reader has gone fails with EPIPE rather than ending the process.
ssize_t write_no_sigpipe(int fd, const char* p, size_t n) {
    sigset_t pipe, old, pending;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, &old);
    sigpending(&pending);
    const bool was_pending = sigismember(&pending, SIGPIPE);
    const ssize_t w = ::write(fd, p, n);
    const int e = errno;
    if (w < 0 && e == EPIPE && !was_pending) {
        const timespec zero{};
        while (sigtimedwait(&pipe, nullptr, &zero) < 0 && errno == EINTR) {
        }
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    errno = e;
    return w;
}

void pause_slice() {
    const timespec ts{0, SLICE_MS * 1000000L};
    ::nanosleep(&ts, nullptr);
}

}  // namespace

void set_stop_check(bool (*stopped)()) {
    g_stopped = stopped;
}

bool stop_requested() {
    return g_stopped && g_stopped();
}

bool file_key(const std::string& path, FileKey& key) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return false;
    key = {st.st_dev, st.st_ino};
    return true;
}

std::string check_outputs(const std::vector<std::string>& outputs,
                          const std::vector<std::string>& others) {
    std::vector<Identity> out_ids, other_ids;
    for (const std::string& o : outputs) out_ids.push_back(identify(o));
    for (const std::string& o : others) other_ids.push_back(identify(o));
    for (size_t i = 0; i < outputs.size(); i++) {
        if (std::string why = refusal(outputs[i]); !why.empty()) return outputs[i] + ": " + why;
        if (out_ids[i].device) continue;
        for (size_t j = 0; j < others.size(); j++)
            if (out_ids[i] == other_ids[j])
                return outputs[i] + ": is the same file as " + others[j];
        for (size_t j = 0; j < outputs.size(); j++)
            if (j != i && out_ids[i] == out_ids[j])
                return outputs[i] + ": is the same file as " + outputs[j];
    }
    return {};
}

OutputFile::~OutputFile() {
    abandon();
}

bool OutputFile::open(const std::string& path, std::string& err) {
    abandon();
    path_ = path;
    temp_.clear();
    failed_ = cut_short_ = false;
    error_ = 0;
    size_ = 0;
    struct stat st;
    bool exists = false;
    auto fail = [&](const std::string& why) {
        err = path_ + ": " + why;
        return false;
    };
    if (!follow_links(path, target_, st, exists)) return fail(reason(errno));
    if (exists && S_ISDIR(st.st_mode)) return fail(reason(EISDIR));
    if (!exists && base_of(target_).empty()) return fail(reason(EISDIR));
    if (exists && (S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode))) {
        // Opened without blocking and kept so; a FIFO waits here for its reader.
        for (;;) {
            fd_ = ::open(target_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
            if (fd_ >= 0) break;
            if (errno == EINTR) continue;
            if (errno != ENXIO || !S_ISFIFO(st.st_mode)) return fail(reason(errno));
            if (stop_requested()) {
                cut_short_ = true;
                return fail("stopped while waiting for a reader");
            }
            pause_slice();
        }
    } else if (exists && !S_ISREG(st.st_mode)) {
        return fail(NOT_A_FILE);
    } else {
        if (exists && (read_only(st) || !writable(target_))) return fail(reason(EACCES));
        fd_ = make_temp(target_, exists ? 0600 : 0666, temp_);
        if (fd_ < 0) {
            temp_.clear();
            return fail(reason(errno));
        }
        if (exists) {
            // The file keeps its permissions, and its owner where the system lets us.
            struct stat mine;
            if (::fstat(fd_, &mine) == 0 && (mine.st_uid != st.st_uid || mine.st_gid != st.st_gid))
                (void)!::fchown(fd_, st.st_uid, st.st_gid);
            ::fchmod(fd_, st.st_mode & 0777);
        }
    }
    buf_.reserve(BUFFER);
    return true;
}

bool OutputFile::write_out(const char* p, size_t n) {
    const bool stream = temp_.empty();
    while (n > 0) {
        const ssize_t w = stream ? write_no_sigpipe(fd_, p, n) : ::write(fd_, p, n);
        if (w > 0) {
            p += w;
            n -= size_t(w);
            continue;
        }
        if (w < 0 && errno == EINTR) continue;
        if (w < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // A reader that does not read: wait in slices while no stop comes (once cut
            // short, no more waits).
            if (cut_short_ || stop_requested()) {
                cut_short_ = true;
                return false;
            }
            pollfd pf{fd_, POLLOUT, 0};
            ::poll(&pf, 1, SLICE_MS);
            continue;
        }
        error_ = w < 0 ? errno : ENOSPC;
        failed_ = true;
        return false;
    }
    return true;
}

bool OutputFile::flush() {
    if (failed_) return false;
    if (buf_.empty()) return true;
    const bool ok = write_out(buf_.data(), buf_.size());
    buf_.clear();
    return ok;
}

bool OutputFile::put(const char* p, size_t n) {
    if (fd_ < 0 || failed_ || cut_short_) return false;
    // A stop is looked for when bytes go out, not for each put: the rows of a run that a
    // stop ended still reach the buffer, and the end's writing of them sees a stop of its own.
    if ((buf_.size() + n > BUFFER || n >= BUFFER) && stop_requested()) {
        cut_short_ = true;
        return false;
    }
    if (buf_.size() + n > BUFFER && !flush()) return false;
    if (n >= BUFFER) {
        if (!write_out(p, n)) return false;
    } else {
        buf_.insert(buf_.end(), p, p + n);
    }
    size_ += n;
    return true;
}

bool OutputFile::commit(std::string& err) {
    if (fd_ < 0) {
        err = path_ + ": not open";
        return false;
    }
    // A stop that came while the output was made cuts it at what went out before it.
    if (!cut_short_ && !buf_.empty() && stop_requested()) cut_short_ = true;
    if (!cut_short_) flush();
    bool ok = !failed_;
    if (::close(fd_) != 0 && ok && errno != EINTR) {
        ok = false;
        error_ = errno;
    }
    fd_ = -1;
    buf_.clear();
    if (!temp_.empty()) {
        if (ok && ::rename(temp_.c_str(), target_.c_str()) != 0) {
            ok = false;
            error_ = errno;
        }
        if (!ok) ::unlink(temp_.c_str());
        temp_.clear();
    }
    if (!ok) err = path_ + ": " + reason(error_);
    return ok;
}

void OutputFile::abandon() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!temp_.empty()) ::unlink(temp_.c_str());
    temp_.clear();
    buf_.clear();
}

}  // namespace out
