/*
 * Keeps the one pointer through which callers reach the host's tree, falling back to a drive that
 * refuses each change and finds nothing.
 */
#include "pc/dos/drive.h"

#include <cerrno>

namespace pc::dos {

namespace {

// No host: an empty tree that nothing can change.
class NoDrive : public Drive {
  public:
    int stat(const std::string&, Entry&) override { return ENOENT; }
    int lstat(const std::string&, Entry&) override { return ENOENT; }
    int list(const std::string&, std::vector<std::string>&) override { return ENOENT; }
    // EROFS becomes AccessDenied in the kernel's errno table, where ENOENT would become
    // FileNotFound.
    int make_folder(const std::string&) override { return EROFS; }
    int remove_folder(const std::string&) override { return ENOENT; }
    int remove(const std::string&) override { return ENOENT; }
    int rename(const std::string&, const std::string&) override { return ENOENT; }
    std::string real_path(const std::string&) override { return {}; }
    std::string current_folder() override { return "/"; }
};

NoDrive g_none;
// Never null, so drive() dereferences it unchecked.
Drive* g_drive = &g_none;

}  // namespace

Drive& drive() {
    return *g_drive;
}

// Ownership stays with the caller: d must outlive its time as the installed drive.
void set_drive(Drive* d) {
    g_drive = d ? d : &g_none;
}

}  // namespace pc::dos
