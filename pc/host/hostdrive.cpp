/*
 * Turns the DOS kernel's requests on host folders into Linux file-system calls. The methods that
 * return int give 0 or the errno of the failed call; those that return a path give an empty string
 * on failure. Both stat forms fill their Entry through entry_of, and LinuxDrive adds no state of
 * its own.
 */
#include "pc/host/hostdrive.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace pc::host {

using dos::Entry;

namespace {

Entry entry_of(const struct stat& st) {
    Entry e;
    e.folder = S_ISDIR(st.st_mode);
    // One write bit of the three is enough: 0444 gives false, 0644 true, whoever owns the file.
    e.writable = (st.st_mode & 0222) != 0;
    e.size = S_ISREG(st.st_mode) && st.st_size > 0 ? std::uint64_t(st.st_size) : 0;
    struct tm tm {};
    const time_t t = st.st_mtime;
    if (localtime_r(&t, &tm)) {
        // tm counts years from 1900 and months from 0, so 124 and 0 become 2024 and 1.
        e.modified = {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                      tm.tm_hour,        tm.tm_min,     tm.tm_sec};
    }
    e.dev = std::uint64_t(st.st_dev);
    e.ino = std::uint64_t(st.st_ino);
    return e;
}

class LinuxDrive : public dos::Drive {
  public:
    int stat(const std::string& path, Entry& e) override {
        struct stat st;
        if (::stat(path.c_str(), &st) != 0) return errno;
        e = entry_of(st);
        return 0;
    }
    int lstat(const std::string& path, Entry& e) override {
        struct stat st;
        // A symbolic link is described itself, not its target.
        if (::lstat(path.c_str(), &st) != 0) return errno;
        e = entry_of(st);
        return 0;
    }
    int list(const std::string& folder, std::vector<std::string>& names) override {
        names.clear();
        DIR* d = ::opendir(folder.c_str());
        if (!d) return errno;
        while (dirent* e = ::readdir(d)) {
            const char* n = e->d_name;
            // Skips "." and ".." alone; names such as ".x" or "..a" stay.
            if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0))) continue;
            names.emplace_back(n);
        }
        ::closedir(d);
        return 0;
    }
    int make_folder(const std::string& path) override {
        // The umask narrows this: 022 leaves 0755.
        return ::mkdir(path.c_str(), 0777) == 0 ? 0 : errno;
    }
    int remove_folder(const std::string& path) override {
        return ::rmdir(path.c_str()) == 0 ? 0 : errno;
    }
    int remove(const std::string& path) override { return ::unlink(path.c_str()) == 0 ? 0 : errno; }
    int rename(const std::string& from, const std::string& to) override {
        return std::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
    }
    std::string real_path(const std::string& path) override {
        // Given no buffer, realpath allocates the result, so it is freed once copied.
        char* r = ::realpath(path.c_str(), nullptr);
        if (!r) return {};
        std::string s = r;
        std::free(r);
        return s;
    }
    std::string current_folder() override {
        char buf[PATH_MAX];
        return ::getcwd(buf, sizeof buf) ? buf : "";
    }
};
LinuxDrive g_drive;

}  // namespace

dos::Drive& host_drive() {
    return g_drive;
}

}  // namespace pc::host
