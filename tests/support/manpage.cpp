/*
 * Turns the source of a manual page into plain running text, so that a test can ask whether the
 * page contains a given message. man_text reads the page line by line, drops comments, splits
 * macro lines into arguments and resolves the escapes. Both the page and the message pass through
 * collapse, so line breaks and fonts in the source do not affect the search.
 */
#include "support/manpage.h"

#include <sstream>
#include <vector>

#include "support/testutil.h"

namespace testutil {

namespace {

// Escapes inside a line of text.
std::string unescape(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        // A backslash at the very end of the line has nothing to escape and is kept as it is.
        if (s[i] != '\\' || i + 1 >= s.size()) {
            out += s[i];
            continue;
        }
        const char c = s[++i];
        if (c == 'f' && i + 1 < s.size()) {
            ++i;  // \fB \fI \fR \fP: a font change prints nothing
        } else if (c == '(' && i + 2 < s.size()) {
            const std::string name = s.substr(i + 1, 2);
            i += 2;
            // Names other than these four print nothing.
            if (name == "dq") out += '"';
            if (name == "aq") out += '\'';
            if (name == "em" || name == "en") out += '-';
        } else if (c == '-') {
            out += '-';
        } else if (c == 'e') {
            out += '\\';
        } else if (c == ' ' || c == '~') {
            out += ' ';
        } else if (c == '&' || c == '%' || c == 'c') {
            // print nothing
        } else {
            // An escape not handled above gives the character itself, so \. prints a dot.
            out += c;
        }
    }
    return out;
}

// The arguments of a macro line: blank-separated, "quoted" ones with "" for a quote.
std::vector<std::string> arguments(const std::string& s) {
    // For example "say ""hi""" now gives two arguments, say "hi" and now. A quote that is never
    // closed runs to the end of the line.
    std::vector<std::string> args;
    size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && s[i] == ' ') ++i;
        if (i >= s.size()) break;
        std::string a;
        if (s[i] == '"') {
            for (++i; i < s.size(); ++i) {
                if (s[i] == '"') {
                    if (i + 1 < s.size() && s[i + 1] == '"') {
                        a += '"';
                        ++i;
                        continue;
                    }
                    // The break skips the loop's own increment, so the closing quote must be
                    // stepped over here; otherwise it would open another argument.
                    ++i;
                    break;
                }
                a += s[i];
            }
        } else {
            while (i < s.size() && s[i] != ' ') a += s[i++];
        }
        args.push_back(a);
    }
    return args;
}

std::string collapse(const std::string& s) {
    std::string out;
    // Starting as if a blank had just been seen drops the leading white space.
    bool blank = true;
    for (char c : s) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            if (!blank) out += ' ';
            blank = true;
        } else {
            out += c;
            blank = false;
        }
    }
    if (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

}  // namespace

std::string man_text(const std::string& name) {
    std::istringstream in(read_file(source_path("man/" + name + ".1")));
    std::string line, text;
    while (std::getline(in, line)) {
        if (line.rfind(".\\\"", 0) == 0) continue;  // a comment
        if (line.empty() || line[0] != '.') {
            text += unescape(line) + "\n";
            continue;
        }
        const size_t sp = line.find(' ');
        // For ".B word" the blank is at 2, so one character is taken after the dot: B. With no
        // blank the rest of the line is the macro.
        const std::string macro = line.substr(1, sp == std::string::npos ? sp : sp - 1);
        const std::vector<std::string> args =
            arguments(sp == std::string::npos ? "" : line.substr(sp + 1));
        // B and I join their words with blanks; the alternating fonts (BR, IR, ...) join
        // theirs without.
        const bool alternating = macro.size() == 2 &&
                                 std::string("BIR").find(macro[0]) != std::string::npos &&
                                 std::string("BIR").find(macro[1]) != std::string::npos;
        if (macro == "B" || macro == "I" || macro == "SH" || macro == "SS" || alternating) {
            std::string joined;
            for (size_t k = 0; k < args.size(); ++k) {
                if (k && !alternating) joined += ' ';
                joined += args[k];
            }
            // Escapes are resolved only after the split, so a quote written as \(dq is never taken
            // for a delimiter.
            text += unescape(joined) + "\n";
        } else if (macro == "TH") {
            // the page's header line prints in the page's frame, not in its text
        } else {
            // Arguments of other macros do not reach the text; the line break just keeps the words
            // on either side apart.
            text += "\n";
        }
    }
    return collapse(text);
}

// page_text must come from man_text, already collapsed. Case matters, and a blank message is found
// in any page.
bool man_says(const std::string& page_text, const std::string& message) {
    return page_text.find(collapse(message)) != std::string::npos;
}

}  // namespace testutil
