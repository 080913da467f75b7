/*
 * Finds libarchive's functions by name at run time, so the program can start where the library is
 * not installed. load_pack_lib() opens it and has find() fill a table of pointers; one missing
 * name rejects the whole table. pack_lib() keeps the result of a single load, and callers must
 * test loaded() first, as the pointers are null after a failure.
 */
#include "seqrender/packlib.h"

#include <dlfcn.h>

namespace sr {

namespace {

template <class F>
void find(void* handle, const char* name, F& f, bool& ok) {
    f = reinterpret_cast<F>(dlsym(handle, name));
    // ok is carried from call to call, so a name found later cannot hide one that was missing.
    ok = ok && f != nullptr;
}

}  // namespace

// The ABI of the libarchive 3 header this is built with.
const char PACK_LIBRARY[] = "libarchive.so.13";
const char PACK_PACKAGE[] = "libarchive13";

PackLib load_pack_lib(const char* file) {
    PackLib l;
    const std::string need = std::string("ZIP packs are read with ") + file +
                             " (the Debian package " + PACK_PACKAGE + "): ";
    void* handle = dlopen(file, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* e = dlerror();
        l.why = need + (e ? e : "it could not be loaded");
        return l;
    }
    bool ok = true;
    find(handle, "archive_read_new", l.read_new, ok);
    find(handle, "archive_read_support_format_zip", l.support_zip, ok);
    find(handle, "archive_read_open_filename", l.open_filename, ok);
    find(handle, "archive_error_string", l.error_string, ok);
    find(handle, "archive_read_free", l.read_free, ok);
    find(handle, "archive_read_next_header", l.next_header, ok);
    find(handle, "archive_read_data", l.read_data, ok);
    find(handle, "archive_entry_pathname", l.pathname, ok);
    find(handle, "archive_entry_filetype", l.filetype, ok);
    find(handle, "archive_entry_size", l.size, ok);
    find(handle, "archive_entry_size_is_set", l.size_is_set, ok);
    if (!ok) {
        dlclose(handle);
        // l may hold pointers into the library just closed, and loaded() looks at read_new alone,
        // so a fresh, empty PackLib carries the reason.
        PackLib none;
        none.why = need + "the one installed lacks a function it needs";
        return none;
    }
    return l;
}

const PackLib& pack_lib() {
    // A failed load is kept too: later calls give the same reason and do not try again.
    static const PackLib lib = load_pack_lib(PACK_LIBRARY);
    return lib;
}

}  // namespace sr
