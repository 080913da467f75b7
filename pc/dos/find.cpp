// File search (4Eh, 4Fh) and the transfer area (1Ah, 2Fh).
//
// Find first collects every match of the pattern at once, in byte order of the host names,
// and keeps the list in one of a few search slots. The 21 reserved bytes of the transfer
// area name the slot and the position in it, so find next goes on from whatever area the
// caller hands back; an area that names no live search has no more files.
#include <algorithm>
#include <cstring>

#include "pc/dos/internal.h"

namespace pc::dos {

namespace k {

namespace {

// Layout of the transfer area.
constexpr int DTA_DRIVE = 0;    // drive of the search, 1 = A
constexpr int DTA_PATTERN = 1;  // 11 bytes, the pattern as NAME____EXT
constexpr int DTA_SATTR = 12;   // search attribute
constexpr int DTA_INDEX = 13;   // dword: the next entry of the slot
constexpr int DTA_ID = 17;      // dword: the search
constexpr int DTA_ATTR = 21;
constexpr int DTA_TIME = 22;
constexpr int DTA_DATE = 24;
constexpr int DTA_SIZE = 26;
constexpr int DTA_NAME = 30;
constexpr int DTA_NAME_LEN = 13;

constexpr u8 ATTR_READ_ONLY = 0x01;
constexpr u8 ATTR_HIDDEN = 0x02;
constexpr u8 ATTR_SYSTEM = 0x04;
constexpr u8 ATTR_LABEL = 0x08;
constexpr u8 ATTR_DIR = 0x10;
constexpr u8 ATTR_ARCHIVE = 0x20;

struct Found {
    char name[DTA_NAME_LEN];
    u8 attr;
    u16 time, date;
    u32 size;
};

struct Search {
    u32 id = 0;
    std::vector<Found> items;
};
constexpr int SLOTS = 16;
Search g_searches[SLOTS];
u32 g_next_id = 1;

u8 g_default_dta[128];
u8* g_dta = g_default_dta;

u8* dta() {
    return g_dta ? g_dta : g_default_dta;
}

void put16(u8* p, u16 v) {
    p[0] = u8(v);
    p[1] = u8(v >> 8);
}
void put32(u8* p, u32 v) {
    put16(p, u16(v));
    put16(p + 2, u16(v >> 16));
}
u32 get32(const u8* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (u32(p[3]) << 24);
}

char upper(char c) {
    return c >= 'a' && c <= 'z' ? char(c - 0x20) : c;
}

// NAME.EXT (or a pattern) as the 11 characters of a directory entry: '*' fills its part
// with '?', characters past 8 and 3 are dropped, as DOS does.
void to_fcb(std::string_view s, char out[11]) {
    std::memset(out, ' ', 11);
    size_t p = 0;
    for (int i = 0; p < s.size() && s[p] != '.'; p++) {
        if (s[p] == '*') {
            for (; i < 8; i++) out[i] = '?';
        } else if (i < 8) {
            out[i++] = upper(s[p]);
        }
    }
    if (p < s.size()) p++;  // the dot
    for (int i = 8; p < s.size(); p++) {
        if (s[p] == '*') {
            for (; i < 11; i++) out[i] = '?';
        } else if (i < 11) {
            out[i++] = upper(s[p]);
        }
    }
}

bool fcb_match(const char pat[11], std::string_view dos_name) {
    char n[11];
    to_fcb(dos_name, n);
    for (int i = 0; i < 11; i++)
        if (pat[i] != '?' && pat[i] != n[i]) return false;
    return true;
}

// DOS packed date and time of a local time, kept within what they can hold.
void dos_stamp(const Stamp& t, u16& time, u16& date) {
    const int year = t.year;
    if (year < 1980) {
        time = 0;
        date = (1 << 5) | 1;
        return;
    }
    if (year > 2107) {
        time = u16((23 << 11) | (59 << 5) | 29);
        date = u16((127 << 9) | (12 << 5) | 31);
        return;
    }
    time = u16((t.hour << 11) | (t.minute << 5) | (t.second / 2));
    date = u16(((year - 1980) << 9) | (t.month << 5) | t.day);
}

// The entry as a search reports it, when the search attribute lets it through.
bool make_found(const std::string& dir, const std::string& host, const std::string& dos, u8 sattr,
                Found& f) {
    Entry st;
    std::string path = dir == "/" ? "/" + host : dir + "/" + host;
    if (drive().stat(path, st) != 0) return false;
    f.attr = st.folder ? ATTR_DIR : ATTR_ARCHIVE;
    if (!st.writable) f.attr |= ATTR_READ_ONLY;
    if (host[0] == '.') f.attr |= ATTR_HIDDEN;
    f.attr |= extra_attr(path, st);
    if ((f.attr & ATTR_DIR) && !(sattr & ATTR_DIR)) return false;
    if ((f.attr & ATTR_HIDDEN) && !(sattr & ATTR_HIDDEN)) return false;
    if ((f.attr & ATTR_SYSTEM) && !(sattr & ATTR_SYSTEM)) return false;
    dos_stamp(st.modified, f.time, f.date);
    f.size = st.folder ? 0 : st.size > 0xFFFFFFFFu ? 0xFFFFFFFFu : u32(st.size);
    std::memset(f.name, 0, sizeof f.name);
    std::memcpy(f.name, dos.data(), std::min<size_t>(dos.size(), DTA_NAME_LEN - 1));
    return true;
}

void report(u8* d, const Found& f) {
    d[DTA_ATTR] = f.attr;
    put16(d + DTA_TIME, f.time);
    put16(d + DTA_DATE, f.date);
    put32(d + DTA_SIZE, f.size);
    std::memcpy(d + DTA_NAME, f.name, DTA_NAME_LEN);
}

Err do_find_first(const char* pattern, u16 attr) {
    std::string last;
    Result<Resolved> r = resolve_parent(pattern ? pattern : "", false, last);
    if (!r.ok()) return r.err;
    const std::string& dir = r.value.dir;
    u8 sattr = u8(attr);
    std::vector<Found> items;
    Found f;
    if (sattr == ATTR_LABEL || last.empty() || last == "." || last == "..") {
        // no volume labels; a bare directory matches no file
    } else if (!has_wild(last)) {
        // A plain name: the file it opens, long host names included.
        std::string host = lookup(dir, last);
        if (!host.empty() && make_found(dir, host, dos_name_in(dir, host), sattr, f))
            items.push_back(f);
    } else {
        std::vector<DirEntry> entries;
        if (!list_dir(dir, entries)) return Err::PathNotFound;
        char pat[11];
        to_fcb(last, pat);
        for (const DirEntry& e : entries)
            if (fcb_match(pat, e.dos) && make_found(dir, e.host, e.dos, sattr, f))
                items.push_back(f);
    }
    if (items.empty()) return Err::NoMoreFiles;

    u32 id = g_next_id++;
    if (g_next_id == 0) g_next_id = 1;
    Search& s = g_searches[id % SLOTS];
    s.id = id;
    s.items = std::move(items);

    u8* d = dta();
    std::memset(d, 0, DTA_ATTR);
    d[DTA_DRIVE] = u8(r.value.drive + 1);
    to_fcb(last, reinterpret_cast<char*>(d + DTA_PATTERN));
    d[DTA_SATTR] = sattr;
    put32(d + DTA_INDEX, 1);
    put32(d + DTA_ID, id);
    report(d, s.items[0]);
    if (s.items.size() == 1) s.items = {};
    return Err::None;
}

Err do_find_next() {
    u8* d = dta();
    u32 id = get32(d + DTA_ID);
    u32 index = get32(d + DTA_INDEX);
    Search& s = g_searches[id % SLOTS];
    if (id == 0 || s.id != id || index >= s.items.size()) return Err::NoMoreFiles;
    u8 drive = u8(d[DTA_DRIVE] - 1);
    if (Err e = take_fault(false, drive); e != Err::None) return e;
    report(d, s.items[index]);
    put32(d + DTA_INDEX, index + 1);
    if (index + 1 == s.items.size()) s.items = {};  // done: the list goes
    return Err::None;
}

}  // namespace

void find_reset() {
    for (Search& s : g_searches) s = Search{};
    g_next_id = 1;
    std::memset(g_default_dta, 0, sizeof g_default_dta);
    g_dta = g_default_dta;
}

}  // namespace k

using namespace k;

void set_dta(u8* d) {
    g_dta = d;
}
u8* get_dta() {
    return g_dta;
}

Res find_first(const char* pattern, u16 attr) {
    return reply(do_find_first(pattern, attr));
}
Res find_next() {
    return reply(do_find_next());
}

}  // namespace pc::dos
