/*
 * Turns the arguments into an Args in one pass from left to right, and holds the help and version
 * texts. parse_args splits each option into its name and value, then checks the value itself or
 * through a small converter (to_int, formats_of, font_height) that tells whether it is acceptable.
 * The first bad option stops the pass with Parsed::Usage and a one-line reason and leaves Args
 * partly filled, so Args is complete only on Parsed::Run. The rules that need the whole command
 * line are checked after the pass.
 */
#include "seqrender/cli.h"

#include <cctype>
#include <charconv>

namespace sr {

namespace {

// The defaults and ranges are repeated here by hand: 28800 is the value in Args, 1 to 4096 the
// check in parse_args, so a change there needs one here. The text fills 22 of the 24 lines that
// cli.h allows.
const char HELP[] =
    "Usage: seqrender [OPTION]... FILE|FOLDER|PACK|-...\n"
    "Renders ANSI, AVATAR, PCBoard and BIN art and captures: pictures, pages, text.\n"
    "Folders are walked (hidden files left out), .zip packs read in place, - is stdin\n"
    "  -o, --output DIR   write into DIR (default: the current folder), keeping the\n"
    "                     folders below a folder or pack; -o - writes to stdout\n"
    "  -f, --format LIST  png,html,txt,ans,gif,json (default png); -o -: one text\n"
    "  -j, --jobs N       files at once (default: the machine's cores)\n"
    "  -q, --quiet        no progress line and no notices\n"
    "      --baud N       the line speed of the gif animation (default 28800)\n"
    "      --layout canvas|screen   a canvas as tall as the art, or a screen\n"
    "      --width N      columns of the canvas (1 to 4096)\n"
    "      --font NAME|16|14|8      a SAUCE font name (IBM VGA, ...) or a cell height\n"
    "      --dots 8|9     letter spacing\n"
    "      --ice 0|1      blinking cells drawn with bright backgrounds (iCE colours)\n"
    "      --lf 0|1       LF returns to the first column too\n"
    "      --format-in ansi|avatar|pcboard|bin   read every file as this kind\n"
    "      --help         this help\n"
    "      --version      the version\n"
    "An output is the input's name with the format's extension added: art.ans.png.\n"
    "A choice not made here is made by each file: its SAUCE record, name and content.\n"
    "Exit status: 0 every file rendered, 1 some not (each named), 2 a usage error.\n"
    "Read 'man seqrender' for the layouts and more.\n";

// The whole string must be a decimal number in lo..hi. from_chars stops at the first other
// character, so "12x" fails because p is not the end, and a number too big for long fails through
// ec. A leading blank or '+' is refused as well. After a failed range check v already holds the
// number, so it counts only on true.
bool to_int(const std::string& s, long lo, long hi, long& v) {
    if (s.empty()) return false;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    return ec == std::errc() && p == s.data() + s.size() && v >= lo && v <= hi;
}

std::string lower(std::string s) {
    // tolower is undefined for negative values other than EOF, and a char above 7Fh can be
    // negative, so the cast comes first.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// A font name as SAUCE gives it ("IBM VGA", "IBM EGA43 850", with or without "IBM "), or a
// cell height: the height, or 0.
int font_height(const std::string& value) {
    long h = 0;
    // The range lets 8 to 16 through, then three heights are picked out: "14" gives 14, "12" gives
    // 0. A number outside the range, such as "20", goes on to the names below and matches none.
    if (to_int(value, 8, 16, h)) return h == 8 || h == 14 || h == 16 ? static_cast<int>(h) : 0;
    std::string n = lower(value);
    if (n.compare(0, 4, "ibm ") == 0) n.erase(0, 4);
    // A code page after a blank: "vga 437".
    if (size_t sp = n.find(' '); sp != std::string::npos) {
        long cp = 0;
        // The code page only has to be a number from 1 to 99999. It is then cut off without any
        // effect on the height: "IBM EGA43 850" becomes "ega43" and gives 8.
        if (!to_int(n.substr(sp + 1), 1, 99999, cp)) return 0;
        n.erase(sp);
    }
    if (n == "vga") return 16;
    if (n == "vga50" || n == "ega43") return 8;
    if (n == "ega") return 14;
    return 0;
}

bool format_of(const std::string& name, Format& f) {
    // A format missing from this list cannot be chosen with -f, even if format_name has a name for
    // it.
    for (Format g :
         {Format::Png, Format::Html, Format::Txt, Format::Ans, Format::Gif, Format::Json})
        if (name == format_name(g)) {
            f = g;
            return true;
        }
    return false;
}

// -f LIST: known names, comma-separated, each once (a repeat is dropped).
bool formats_of(const std::string& list, std::vector<Format>& out) {
    // Clearing first makes a later -f replace an earlier one, and the default png too.
    out.clear();
    size_t start = 0;
    for (;;) {
        const size_t comma = list.find(',', start);
        // For the last item comma is npos, and npos - start is still a count past the end, which
        // substr cuts to what is left.
        const std::string item = list.substr(start, comma - start);
        Format f;
        if (!format_of(item, f)) return false;
        bool seen = false;
        for (Format g : out) seen = seen || g == f;
        if (!seen) out.push_back(f);
        if (comma == std::string::npos) return true;
        start = comma + 1;
    }
}

}  // namespace

const char* help_text() {
    return HELP;
}

std::string version_text() {
    // ULV_VERSION has to be a string literal, since it is joined to its neighbours at compile
    // time.
    return "seqrender " ULV_VERSION "\n";
}

bool is_text(Format f) {
    return f == Format::Html || f == Format::Txt || f == Format::Ans || f == Format::Json;
}

Parsed parse_args(const std::vector<std::string>& argv, Args& args, std::string& err) {
    args = Args{};
    bool options_end = false;
    for (size_t i = 0; i < argv.size(); i++) {
        std::string a = argv[i];
        // A lone "-" is standard input, and an empty argument counts as a name too. Past this test
        // the argument has at least two characters, so a[1] below exists.
        if (options_end || a == "-" || a.empty() || a[0] != '-') {
            args.inputs.push_back(a);
            continue;
        }
        if (a == "--") {
            options_end = true;
            continue;
        }
        // Returns at once: the arguments after it are not looked at, but a bad option before it
        // has already ended the pass.
        if (a == "--help" || a == "-h") return Parsed::Help;
        if (a == "--version") return Parsed::Version;
        // The option's name and its value: "-o DIR", "-oDIR", "--output DIR", "--output=DIR".
        std::string opt, value;
        bool has_value = false;
        if (a[1] == '-') {
            const size_t eq = a.find('=');
            // Without '=' eq is npos and substr takes the whole argument. With "--output=" the
            // value is empty but has_value is true, so the next argument is not taken in its
            // place.
            opt = a.substr(0, eq);
            if (eq != std::string::npos) {
                value = a.substr(eq + 1);
                has_value = true;
            }
        } else {
            // -q may be grouped before another option: -qj4.
            while (a.size() > 2 && a[1] == 'q') a.erase(1, 1), args.quiet = true;
            // By now "-qj4" has become "-j4", which splits into "-j" and "4", and "-qq" has become
            // a plain "-q".
            opt = a.substr(0, 2);
            if (a.size() > 2) {
                value = a.substr(2);
                has_value = true;
            }
        }
        if (opt == "-q" || opt == "--quiet") {
            if (has_value) {
                err = "option '" + opt + "' takes no value";
                return Parsed::Usage;
            }
            args.quiet = true;
            continue;
        }
        // Each name here needs its own branch in the chain below. The last else takes whatever is
        // left as --format-in, so a name added only to this table would be read as an input kind.
        static const char* const VALUED[] = {
            "-o",       "--output", "-f",     "--format", "-j",    "--jobs", "--baud",
            "--layout", "--width",  "--font", "--dots",   "--ice", "--lf",   "--format-in"};
        bool known = false;
        for (const char* v : VALUED) known = known || opt == v;
        if (!known) {
            err = "unknown option '" + a + "'";
            return Parsed::Usage;
        }
        if (!has_value) {
            if (i + 1 >= argv.size()) {
                err = "option '" + opt + "' needs a value";
                return Parsed::Usage;
            }
            // The next argument is taken whatever it looks like. That lets "-o -" work, and it
            // makes "-o --quiet" name a folder.
            value = argv[++i];
        }
        auto bad = [&](const std::string& takes) {
            err = "option '" + opt + "' takes " + takes + ", not '" + value + "'";
            return Parsed::Usage;
        };
        long n = 0;
        if (opt == "-o" || opt == "--output") {
            if (value.empty()) return bad("a folder, or - for standard output");
            args.out_dir = value;
        } else if (opt == "-f" || opt == "--format") {
            if (!formats_of(value, args.formats))
                return bad("a comma-separated list of png, html, txt, ans, gif and json");
        } else if (opt == "-j" || opt == "--jobs") {
            // The bounds keep n within an int, so the cast loses nothing. The 0 that stands for
            // the machine's cores is the default and cannot be given here.
            if (!to_int(value, 1, 1024, n)) return bad("a number from 1 to 1024");
            args.jobs = static_cast<int>(n);
        } else if (opt == "--baud") {
            if (!to_int(value, 100, 1000000, n)) return bad("a number from 100 to 1000000");
            args.baud = static_cast<std::uint32_t>(n);
        } else if (opt == "--layout") {
            if (value == "canvas")
                args.read.layout = Layout::Canvas;
            else if (value == "screen")
                args.read.layout = Layout::Screen;
            else
                return bad("canvas or screen");
        } else if (opt == "--width") {
            if (!to_int(value, 1, 4096, n)) return bad("a number from 1 to 4096");
            args.read.width = static_cast<int>(n);
        } else if (opt == "--font") {
            const int h = font_height(value);
            if (h == 0) return bad("IBM VGA, IBM VGA50, IBM EGA, IBM EGA43, 16, 14 or 8");
            args.read.font_height = h;
        } else if (opt == "--dots") {
            if (value != "8" && value != "9") return bad("8 or 9");
            args.read.dots = value == "8" ? 8 : 9;
        } else if (opt == "--ice" || opt == "--lf") {
            if (value != "0" && value != "1") return bad("0 or 1");
            (opt == "--ice" ? args.read.ice : args.read.lf_is_crlf) = value == "1";
        } else {  // --format-in
            if (value == "ansi")
                args.read.kind = Kind::Ansi;
            else if (value == "avatar")
                args.read.kind = Kind::Avatar;
            else if (value == "pcboard")
                args.read.kind = Kind::Pcboard;
            else if (value == "bin")
                args.read.kind = Kind::Bin;
            else
                return bad("ansi, avatar, pcboard or bin");
        }
    }
    if (args.inputs.empty()) {
        err = "no file, folder or pack named";
        return Parsed::Usage;
    }
    // Checked after the loop so that -o and -f may come in either order. The default format is
    // png, so "-o -" without -f ends here, and so does "-o - -f txt,html".
    if (args.out_dir == "-" && (args.formats.size() != 1 || !is_text(args.formats[0]))) {
        err = "-o - writes one text format (-f html, txt, ans or json) to standard output";
        return Parsed::Usage;
    }
    return Parsed::Run;
}

}  // namespace sr
