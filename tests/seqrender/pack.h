// ZIP packs for the tests, written with libarchive: each member a name and its bytes, or a
// folder when the name ends with '/'.
#pragma once
#include <archive.h>
#include <archive_entry.h>

#include <string>
#include <utility>
#include <vector>

namespace srtest {

using Members = std::vector<std::pair<std::string, std::string>>;

// True when the pack was written.
inline bool write_zip(const std::string& path, const Members& members) {
    struct archive* ar = archive_write_new();
    archive_write_set_format_zip(ar);
    bool ok = archive_write_open_filename(ar, path.c_str()) == ARCHIVE_OK;
    for (const auto& [name, bytes] : members) {
        if (!ok) break;
        struct archive_entry* e = archive_entry_new();
        archive_entry_set_pathname(e, name.c_str());
        const bool folder = !name.empty() && name.back() == '/';
        archive_entry_set_filetype(e, folder ? AE_IFDIR : AE_IFREG);
        archive_entry_set_perm(e, folder ? 0755 : 0644);
        archive_entry_set_size(e, folder ? 0 : static_cast<la_int64_t>(bytes.size()));
        ok = archive_write_header(ar, e) == ARCHIVE_OK;
        if (ok && !folder)
            ok = archive_write_data(ar, bytes.data(), bytes.size()) ==
                 static_cast<la_ssize_t>(bytes.size());
        archive_entry_free(e);
    }
    ok = archive_write_close(ar) == ARCHIVE_OK && ok;
    archive_write_free(ar);
    return ok;
}

}  // namespace srtest
