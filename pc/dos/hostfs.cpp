/*
 * Keeps the one pointer through which the kernel reaches host files, with a built-in host that
 * refuses them behind it. The installed object is borrowed, so it must outlive its use. A null
 * restores the built-in host, so the pointer can be followed without a check.
 */
#include "pc/dos/hostfs.h"

#include <cerrno>

namespace pc::dos {

namespace {

// No host: nothing opens, and the standard descriptors are closed.
class NoHostFs : public HostFs {
  public:
    int open(HostFile&, const std::string&, const OpenHow&) override { return ENOSYS; }
    bool adopt(HostFile&, int) override { return false; }
    HostIo read(HostFile&, u8*, u32) override { return HostIo{0, ENOSYS, false}; }
    HostIo write(HostFile&, const u8*, u32) override { return HostIo{0, ENOSYS, false}; }
    int close(HostFile& f) override {
        f.fd = f.wfd = -1;
        return 0;
    }
    // Failure goes through errno here, unlike the calls that return the code.
    std::int64_t seek(HostFile&, std::int64_t, int) override {
        errno = ENOSYS;
        return -1;
    }
    int truncate_here(HostFile&) override { return ENOSYS; }
    int reserve(HostFile&, u32) override { return ENOSYS; }
    int set_dos_attr(const std::string&, u8) override { return ENOTSUP; }
    int get_dos_attr(const std::string&, u8&) override { return ENOTSUP; }
};

NoHostFs g_none;
HostFs* g_fs = &g_none;

}  // namespace

HostFs& hostfs() {
    return *g_fs;
}

void set_hostfs(HostFs* fs) {
    g_fs = fs ? fs : &g_none;
}

}  // namespace pc::dos
