// libarchive, loaded when the first pack is read: most runs read none, and it brings a dozen
// libraries of its own that every start would otherwise map and link.
#pragma once
#include <archive.h>
#include <archive_entry.h>

#include <string>

namespace sr {

// The functions of libarchive a pack is read with; all set, or none and the reason in why.
struct PackLib {
    decltype(&::archive_read_new) read_new = nullptr;
    decltype(&::archive_read_support_format_zip) support_zip = nullptr;
    decltype(&::archive_read_open_filename) open_filename = nullptr;
    decltype(&::archive_error_string) error_string = nullptr;
    decltype(&::archive_read_free) read_free = nullptr;
    decltype(&::archive_read_next_header) next_header = nullptr;
    decltype(&::archive_read_data) read_data = nullptr;
    decltype(&::archive_entry_pathname) pathname = nullptr;
    decltype(&::archive_entry_filetype) filetype = nullptr;
    decltype(&::archive_entry_size) size = nullptr;
    decltype(&::archive_entry_size_is_set) size_is_set = nullptr;
    std::string why;

    bool loaded() const { return read_new != nullptr; }
};

// The shared library that this build reads packs with, and its Debian package.
extern const char PACK_LIBRARY[];
extern const char PACK_PACKAGE[];

// The library of that file name, loaded (kept loaded for the process); when it cannot be,
// why names the package that holds it.
PackLib load_pack_lib(const char* file);

// PACK_LIBRARY, loaded at the first call and kept.
const PackLib& pack_lib();

}  // namespace sr
