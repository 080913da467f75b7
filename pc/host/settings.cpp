// The settings of the virtual PC from the environment: one table of the ULVERIN_* variables,
// each with the values it takes and its reader. A value a setting does not take, or a
// ULVERIN_* name that is no setting, is refused rather than run with the default: a typo
// would otherwise pass unseen.
#include "pc/host/settings.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "out/snapshot.h"
#include "out/textform.h"
#include "out/transcript.h"

namespace pc::host {

namespace {

// Entries without this prefix are skipped unread, so a name in SETTINGS must start with it to be
// found.
constexpr std::string_view PREFIX = "ULVERIN_";

bool is(const char* v, const char* word) {
    return std::strcmp(v, word) == 0;
}

// A decimal number of at most max_digits digits, nothing else.
bool number(const char*& p, unsigned long& n, int max_digits) {
    int digits = 0;
    n = 0;
    for (; *p >= '0' && *p <= '9'; p++) {
        // Gives up before the digit over the limit is added, so n stays below 10 to the power
        // max_digits and cannot overflow. Leading zeros count as digits.
        if (++digits > max_digits) return false;
        n = n * 10 + unsigned(*p - '0');
    }
    // False when p does not start with a digit. On success p stands on the first character after
    // the number, and the caller must check what follows.
    return digits > 0;
}

bool apply_display(const char* v, SettingRecords& r) {
    HostOptions& s = r.host;
    if (is(v, "auto"))
        s.display = DisplayMode::Auto;
    else if (is(v, "tty"))
        s.display = DisplayMode::Tty;
    else if (is(v, "none"))
        s.display = DisplayMode::None;
    else
        return false;
    return true;
}

// A file name, taken when its extension is one the setting knows.
bool take_file(const char* v, bool known, std::string& field) {
    // The field is written only for a known extension, so a refused name leaves the earlier value
    // in place.
    if (known) field = v;
    return known;
}

bool apply_snapshot(const char* v, SettingRecords& r) {
    return take_file(v, out::snapshot_format(v) != out::SnapshotFormat::Unknown, r.host.snapshot);
}

bool apply_rows(const char* v, SettingRecords& r) {
    Settings& s = r.machine;
    for (int rows : {25, 28, 43, 50}) {
        // The whole text is compared, so "50" matches while "050" or "50 " is refused.
        if (is(v, std::to_string(rows).c_str())) {
            s.rows = rows;
            return true;
        }
    }
    return false;
}

bool apply_video(const char* v, SettingRecords& r) {
    Settings& s = r.machine;
    if (is(v, "color") || is(v, "colour"))
        s.mono = false;
    else if (is(v, "mono"))
        s.mono = true;
    else
        return false;
    return true;
}

bool apply_xms(const char* v, SettingRecords& r) {
    Settings& s = r.machine;
    unsigned long kb;
    // Five digits still allow 99999, hence the range check. The test of *v runs after number() has
    // moved v past the digits, and refuses a tail such as the K in "640K".
    if (!number(v, kb, 5) || *v || kb > 65535) return false;
    s.xms_kb = u32(kb);
    return true;
}

// major.minor, the minor as DOS writes it, in hundredths: 5.00, 3.30 (also 3.3), 2.11.
bool apply_dosver(const char* v, SettingRecords& r) {
    Settings& s = r.machine;
    unsigned long major, minor = 0;
    // Both parts must fit a byte, as they are stored in u8 fields. The minor needs no range check:
    // two digits end at 99.
    if (!number(v, major, 3) || major < 1 || major > 255) return false;
    if (*v == '.') {
        // Remembers where the minor starts, since number() moves v and the count of digits decides
        // its worth. A point with no digit after it, as in "5.", is refused.
        const char* digits = ++v;
        if (!number(v, minor, 2)) return false;
        // One digit means tenths: "3.3" gives 3, then 30, the same as "3.30", while "3.03" has two
        // digits and stays 3. Without a point the minor is 0.
        if (v - digits == 1) minor *= 10;
    }
    if (*v) return false;
    s.dos_major = u8(major);
    s.dos_minor = u8(minor);
    return true;
}

// 0 or 1 into the field of the machine's record or the host's.
template <auto Field>
bool apply_flag(const char* v, SettingRecords& r) {
    if (!is(v, "0") && !is(v, "1")) return false;
    // Chosen at compile time: the test holds when Field is a member of the machine's record, so
    // &Settings::desqview goes there and &HostOptions::ice to the host's. The branch not taken is
    // discarded, which it must be, as it would not compile for that Field.
    if constexpr (requires { r.machine.*Field; })
        r.machine.*Field = is(v, "1");
    else
        r.host.*Field = is(v, "1");
    return true;
}

bool apply_dots(const char* v, SettingRecords& r) {
    if (!is(v, "8") && !is(v, "9")) return false;
    r.host.dots = is(v, "8") ? 8 : 9;
    return true;
}

bool apply_transcript(const char* v, SettingRecords& r) {
    // The extension is judged by the transcript's own list of formats, which differs from the
    // snapshot's: the table offers .bin only there.
    return take_file(v, out::transcript_format(v) != out::TranscriptFormat::Unknown,
                     r.host.transcript);
}

// The rates of modems and serial lines.
constexpr u32 BAUD_RATES[] = {300,   600,   1200,  2400,  4800,  9600,  14400,
                              19200, 28800, 33600, 38400, 57600, 115200};

bool apply_baud(const char* v, SettingRecords& r) {
    HostOptions& s = r.host;
    // Zero is tested apart because it means no pacing and is not in BAUD_RATES. A rate must be
    // written exactly as the table's number prints, so "09600" is refused.
    if (is(v, "0")) {
        s.baud = 0;
        return true;
    }
    for (u32 rate : BAUD_RATES) {
        if (is(v, std::to_string(rate).c_str())) {
            s.baud = rate;
            return true;
        }
    }
    return false;
}

bool apply_record(const char* v, SettingRecords& r) {
    return take_file(v, out::form_extension(v) == "gif", r.host.record);
}

// Lookup, refusals and --help all read this table, so a new setting needs just a reader and a row
// here. The values text is written by hand and must be kept in step with what the reader accepts.
// Names must differ, as the lookup takes the last match.
const SettingInfo SETTINGS[] = {
    {"ULVERIN_DISPLAY", "auto, tty or none", "auto",
     "where the screen is shown: auto on standard output when it is a terminal, else on "
     "/dev/tty when there is one; tty always; none never",
     apply_display},
    {"ULVERIN_SNAPSHOT", "a file name ending in .bin, .txt, .ans, .html, .htm or .png", "none",
     "the file that receives the final screen: the raw cells, text, text with colours, a "
     "web page or a picture",
     apply_snapshot},
    {"ULVERIN_ROWS", "25, 28, 43 or 50", "25", "the screen's rows", apply_rows},
    {"ULVERIN_VIDEO", "color, colour or mono", "color",
     "a colour adapter (text mode 3) or a monochrome one (mode 7)", apply_video},
    {"ULVERIN_XMS", "a number from 0 to 65535", "16384",
     "KiB of extended memory; 0 for no XMS driver", apply_xms},
    {"ULVERIN_DOSVER", "a version from 1.00 to 255.99, such as 3.30", "5.00",
     "the DOS version the program is told", apply_dosver},
    {"ULVERIN_DESQVIEW", "0 or 1", "0",
     "1 answers as the DESQview multitasker, with its shadow buffer",
     apply_flag<&Settings::desqview>},
    {"ULVERIN_TRANSCRIPT", "a file name ending in .txt, .ans, .html, .htm or .png", "none",
     "the file that receives every row of the window as it leaves the screen, then the "
     "window as it ends",
     apply_transcript},
    {"ULVERIN_ICE", "0 or 1", "0, or what a SAUCE record says",
     "1 draws blinking cells in the pictures with a bright background instead (iCE colours)",
     apply_flag<&HostOptions::ice>},
    {"ULVERIN_DOTS", "8 or 9", "9, or what a SAUCE record says",
     "the width of a character cell in the pictures, in dots", apply_dots},
    {"ULVERIN_CURSOR", "0 or 1", "0", "1 draws the hardware cursor in the pictures when it shows",
     apply_flag<&HostOptions::cursor>},
    {"ULVERIN_BAUD",
     "0 or a line's rate: 300, 600, 1200, 2400, 4800, 9600, 14400, 19200, 28800, 33600, 38400, "
     "57600 or 115200",
     "0",
     "the input reaches the program at that many bits a second, 10 a byte (0: as fast as it goes)",
     apply_baud, "0 (as fast as it goes) or a line's rate from 300 to 115200"},
    {"ULVERIN_RECORD", "a file name ending in .gif", "none",
     "the file that receives the screen as an animation while the program runs", apply_record},
};

}  // namespace

// A name or value as the message shows it: control bytes escaped, a long one cut.
std::string shown(std::string_view s) {
    // Counts bytes of the input, not of the result: an escaped byte grows to four characters, so
    // 64 control bytes give 256.
    constexpr size_t MAX = 64;
    std::string out;
    for (size_t i = 0; i < s.size() && i < MAX; i++) {
        // Unsigned, because a plain char may be negative from 80h up and would then pass for a
        // control byte. As it is, the bytes of UTF-8 text go through unchanged.
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c < 0x20 || c == 0x7F) {
            // Room for the backslash, the x, two hex digits and the closing zero.
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02X", unsigned(c));
            out += hex;
        } else {
            out += char(c);
        }
    }
    if (s.size() > MAX) out += "...";
    return out;
}

namespace {

std::string known_names() {
    std::string out;
    for (const SettingInfo& k : SETTINGS) {
        // The separator goes before each name but the first, so none trails at the end.
        if (!out.empty()) out += ", ";
        out += k.name;
    }
    return out;
}

}  // namespace

std::span<const SettingInfo> setting_table() {
    return SETTINGS;
}

std::vector<std::string> load_settings(const char* const* env, Settings& machine,
                                       HostOptions& host) {
    // The reset comes before the check of env, so a null env still leaves both records at their
    // defaults.
    machine = Settings{};
    host = HostOptions{};
    // Holds references, so the readers write straight into the caller's records.
    SettingRecords s{machine, host};
    std::vector<std::string> refusals;
    if (!env) return refusals;
    // The first entry of a name counts, as getenv() finds it.
    std::vector<std::string_view> seen;
    for (const char* const* e = env; *e; e++) {
        std::string_view entry = *e;
        if (!entry.starts_with(PREFIX)) continue;
        size_t eq = entry.find('=');
        if (eq == std::string_view::npos) continue;
        std::string_view name = entry.substr(0, eq);
        // Points into the environment string itself, whose closing zero also ends the value. A
        // further '=' belongs to the value, as the search stopped at the first.
        const char* value = *e + eq + 1;
        bool again = false;
        for (std::string_view n : seen) again = again || n == name;
        if (again) continue;
        // Noted before the value is looked at, so an empty or refused first entry still hides a
        // later one: ULVERIN_ROWS= followed by ULVERIN_ROWS=50 leaves 25 rows.
        seen.push_back(name);
        // This comes before the lookup, so an unknown name with an empty value is passed over
        // without a refusal.
        if (!*value) continue;
        const SettingInfo* known = nullptr;
        for (const SettingInfo& k : SETTINGS)
            if (name == k.name) known = &k;
        if (!known) {
            // The name comes from the environment here and goes through shown(); the refusal below
            // prints the table's own spelling. The loop goes on after either, so one run reports
            // every bad entry.
            refusals.push_back(shown(name) + " is not a setting; the settings are " +
                               known_names());
        } else if (!known->apply(value, s)) {
            refusals.push_back(std::string(known->name) + "=\"" + shown(value) +
                               "\" is refused: " + known->name + " takes " + known->values);
        }
    }
    return refusals;
}

std::string settings_help() {
    // Names start at column 2 and values at 21, which leaves 19 characters for a name and its gap.
    // ULVERIN_TRANSCRIPT has 18 and gets one blank.
    constexpr size_t NAME_COLUMN = 2, TEXT_COLUMN = 21;
    std::string out = "Settings (environment variables; man gives what each does):\n";
    for (const SettingInfo& k : SETTINGS) {
        out.append(NAME_COLUMN, ' ');
        out += k.name;
        // The subtraction is unsigned: a name over 19 characters would wrap to a huge count, so a
        // longer one needs TEXT_COLUMN raised first.
        out.append(TEXT_COLUMN - NAME_COLUMN - std::strlen(k.name), ' ');
        // The short form stands in where the full list would run past the line, as with the rates
        // of ULVERIN_BAUD.
        out += k.brief ? k.brief : k.values;
        out += '\n';
    }
    return out;
}

}  // namespace pc::host
