// The usage of each program: the man page's synopsis and the program's behaviour in short.
#include "pc/host/usage.h"

#include "pc/host/settings.h"

#ifndef ULV_VERSION
#error "the build defines ULV_VERSION for the host layer"
#endif

namespace pc::host {

namespace {

// One entry of the table program_help searches. The pointers refer to string literals, so nothing
// here is owned or freed.
struct Usage {
    const char* program;
    const char* purpose;  // after "NAME VERSION: "
    // Ends with its own line end; program_help adds one more, which makes the blank line before
    // the options.
    const char* text;     // the usage and the description
};

// A program gets help only through an entry here; the options and the exit status are shared and
// stay out of its text.
const Usage USAGES[] = {
    {"seqfilter", "show a captured terminal session and write its plain text",
     "Usage: seqfilter INFILE [OUTFILE]\n"
     "       seqfilter --help | --version\n"
     "\n"
     "Shows INFILE, a session captured from a terminal connection, with its ANSI\n"
     "escape sequences and AVATAR codes carried out on a text window of the screen,\n"
     "and writes its plain text (every byte that belongs to no sequence or code,\n"
     "zero bytes aside) to OUTFILE. Without OUTFILE, or when it cannot be created,\n"
     "asks \"View File? (Y/n)\": Y, y or Enter shows the file without writing\n"
     "anything, any other key ends. Ctrl-C or Ctrl-Break stops.\n"
     "A file named --help is given as ./--help.\n"},
    {"vrk", "compile a key translation source into a translation table",
     "Usage: vrk NAME\n"
     "       vrk --help | --version\n"
     "\n"
     "Compiles the key translation source NAME.ASC (.ASC is added when the name does\n"
     "not contain it) into the table NAME.BIN, its base name cut to 8 characters;\n"
     "rename the table NAME.VRK for the terminal program. A source line holds a key\n"
     "description (F1, SF10, CTRL+HOME, Keypad5, ...), spaces and the text the key\n"
     "sends; a ; begins a comment. Messages go to standard output.\n"
     "A file named --help is given as ./--help.\n"},
};

const char OPTIONS[] =
    "  --help     show this help and exit\n"
    "  --version  show the version and exit\n";

// Closes the help text, so its last line end is also the end of the whole output.
const char EXIT_STATUS[] =
    "Exit status: 0, also when a file cannot be read or written; 2 when an argument\n"
    "or a setting is refused; 1 when the answer to --help or --version cannot be\n"
    "written.\n";

}  // namespace

const char* program_version() {
    // ULV_VERSION must expand to a string, not a bare number: it is returned as a pointer here and
    // joined to strings below.
    return ULV_VERSION;
}

// The name must match an entry exactly, case included: "vrk" finds its text, "VRK" or "vrk.exe"
// gives the empty string.
std::string program_help(std::string_view program) {
    for (const Usage& u : USAGES) {
        if (program != u.program) continue;
        // The leading std::string makes each + a string join; two plain char pointers cannot be
        // added.
        return std::string(u.program) + " " + ULV_VERSION + ": " + u.purpose + "\n\n" + u.text +
               "\n" + OPTIONS + "\n" + settings_help() + "\n" + EXIT_STATUS;
    }
    return {};
}

// Does not consult the table, so a name without a usage entry still gets its version line.
std::string program_version_text(std::string_view program) {
    return std::string(program) + " " + ULV_VERSION + "\n";
}

}  // namespace pc::host
