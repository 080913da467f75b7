// The usage of each program: the man page's synopsis and the program's behaviour in short.
#include "pc/host/usage.h"

#include "pc/host/settings.h"

#ifndef ULV_VERSION
#error "the build defines ULV_VERSION for the host layer"
#endif

namespace pc::host {

namespace {

struct Usage {
    // Matched exactly, case included, by program_help(), and printed there as the name and the man
    // page.
    const char* program;
    const char* purpose;  // after "NAME VERSION: "
    // Ends with a line end; program_help() adds a second, which leaves a blank line before the
    // settings.
    const char* text;     // the usage and the description
};

// Searched from the top, first match wins; a program added here gets settings_help() unless
// program_help() singles it out as it does vrk.
const Usage USAGES[] = {
    {"seqfilter", "show a captured terminal session and write its plain text",
     "Usage: seqfilter INFILE [OUTFILE]\n"
     "       seqfilter -h | --help | --version\n"
     "\n"
     "Shows INFILE, its ANSI and AVATAR codes carried out, and writes its plain text\n"
     "to OUTFILE, or asks \"View File? (Y/n)\" without one; - is stdin or stdout.\n"},
    {"vrk", "compile a key translation source into a translation table",
     "Usage: vrk NAME\n"
     "       vrk -h | --help | --version\n"
     "\n"
     "Compiles the key translation source NAME.ASC (.ASC is added when the name does\n"
     "not contain it) into the table NAME.BIN, its base name cut to 8 characters;\n"
     "rename the table NAME.VRK for the terminal program. A source line holds a key\n"
     "description (F1, SF10, CTRL+HOME, Keypad5, ...), spaces and the text the key\n"
     "sends; a ; begins a comment. Messages go to standard output; a last line\n"
     "without a line end, which is not compiled, is told on standard error.\n"},
};

// vrk runs on the same virtual PC: its settings are the filter's.
const char VRK_SETTINGS[] =
    "Settings: the ULVERIN_* environment variables that seqfilter --help lists.\n";

// The trailing space separates it from the "See man" sentence on the same line.
const char EXIT_STATUS[] = "Exit status 0, or 2 for a refused argument or setting. ";

}  // namespace

const char* program_version() {
    return ULV_VERSION;
}

std::string program_help(std::string_view program) {
    for (const Usage& u : USAGES) {
        if (program != u.program) continue;
        const std::string p = u.program;
        // p is a std::string so that each + joins text; two bare literals or pointers could not be
        // added.
        return p + " " + ULV_VERSION + ": " + u.purpose + "\n\n" + u.text + "\n" +
               (p == "vrk" ? VRK_SETTINGS : settings_help()) + EXIT_STATUS + "See man " + p + ".\n";
    }
    return {};
}

// Does not look the name up in USAGES, so an unknown program still gets a line, where
// program_help() returns an empty string.
std::string program_version_text(std::string_view program) {
    return std::string(program) + " " + ULV_VERSION + "\n";
}

}  // namespace pc::host
