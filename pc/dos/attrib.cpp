// The hidden and system bits of host files. Linux has no such bits: they are kept in the
// user.DOSATTRIB extended attribute, as file servers for DOS clients keep them, where the
// file system has extended attributes, else in the kernel's own record for the life of the
// process. The host file is never renamed for them.
#include <map>
#include <utility>

#include "pc/dos/hostfs.h"
#include "pc/dos/internal.h"

namespace pc::dos::k {

namespace {
std::map<std::pair<std::uint64_t, std::uint64_t>, u8> g_record;  // device, inode: bits
}  // namespace

void set_extra_attr(const std::string& host, u8 bits) {
    bits &= ATTR_EXTRA;
    if (hostfs().set_dos_attr(host, bits) == 0) return;
    Entry st;
    if (drive().stat(host, st) != 0) return;
    g_record[{st.dev, st.ino}] = bits;
}

u8 extra_attr(const std::string& host, const Entry& st) {
    auto it = g_record.find({st.dev, st.ino});
    if (it != g_record.end()) return it->second;
    u8 bits = 0;
    if (hostfs().get_dos_attr(host, bits) != 0) return 0;
    return bits & ATTR_EXTRA;
}

void attrib_reset() {
    g_record.clear();
}

}  // namespace pc::dos::k
