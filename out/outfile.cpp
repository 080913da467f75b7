// A first form of the output file: written in place. The safe form replaces this.
#include "out/outfile.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

namespace out {

namespace {
bool (*g_stopped)() = nullptr;
constexpr size_t BUFFER = 64 * 1024;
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

std::string check_outputs(const std::vector<std::string>&, const std::vector<std::string>&) {
    return {};
}

OutputFile::~OutputFile() {
    if (fd_ >= 0) abandon();
}

bool OutputFile::open(const std::string& path, std::string& err) {
    path_ = target_ = path;
    fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd_ < 0) {
        err = path + ": " + std::strerror(errno);
        return false;
    }
    buf_.reserve(BUFFER);
    return true;
}

bool OutputFile::write_out(const char* p, size_t n) {
    while (n > 0) {
        const ssize_t w = ::write(fd_, p, n);
        if (w > 0) {
            p += w;
            n -= size_t(w);
        } else if (!(w < 0 && errno == EINTR)) {
            error_ = w < 0 ? errno : ENOSPC;
            failed_ = true;
            return false;
        }
    }
    return true;
}

bool OutputFile::flush() {
    if (failed_ || buf_.empty()) return !failed_;
    const bool ok = write_out(buf_.data(), buf_.size());
    buf_.clear();
    return ok;
}

bool OutputFile::put(const char* p, size_t n) {
    if (fd_ < 0 || failed_ || cut_short_) return false;
    if (stop_requested()) {
        cut_short_ = true;
        return false;
    }
    size_ += n;
    if (buf_.size() + n > BUFFER && !flush()) return false;
    if (n >= BUFFER) return write_out(p, n);
    buf_.insert(buf_.end(), p, p + n);
    return true;
}

bool OutputFile::commit(std::string& err) {
    if (fd_ < 0) {
        err = path_ + ": not open";
        return false;
    }
    bool ok = flush();
    if (::close(fd_) != 0 && ok) {
        ok = false;
        error_ = errno;
    }
    fd_ = -1;
    if (!ok) err = path_ + ": " + std::strerror(error_);
    return ok;
}

void OutputFile::abandon() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    buf_.clear();
}

}  // namespace out
