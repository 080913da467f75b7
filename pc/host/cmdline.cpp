// The command tail from the program's arguments: what the user typed, or where the tail
// cannot hold that, a DOS short form by which the kernel finds the same file.
#include "pc/host/cmdline.h"

#include <algorithm>
#include <cstdio>
#include <string_view>
#include <vector>

#include "pc/dos.h"

namespace pc::host {

namespace {

// Turns the arguments into one space-joined tail, or into a reason why that cannot be done.
// Arguments holding a blank or a carriage return take their short form first; others are shortened
// only when the total is still over the limit. A refusal returns early with the tail still empty,
// and the message is built from that result.
constexpr size_t TAIL_MAX = 127;

// What the tail cannot hold inside an argument: a blank splits it, a CR ends it.
const char* uncarried(std::string_view s) {
    for (char c : s) {
        if (c == ' ') return "a space";
        if (c == '\t') return "a tab";
        if (c == '\r') return "a carriage return";
    }
    return nullptr;
}

// Counts one separator between neighbours: "ab" and "c" give 1 + 2 + 1 = 4. An empty list is
// tested first because size() - 1 would wrap.
size_t tail_size(const std::vector<std::string>& args) {
    size_t n = args.empty() ? 0 : args.size() - 1;
    for (const std::string& a : args) n += a.size();
    return n;
}

std::string_view last_component(std::string_view s) {
    size_t i = s.rfind('/');
    return i == std::string_view::npos ? s : s.substr(i + 1);
}

}  // namespace

CommandLine command_line(int argc, char** argv) {
    CommandLine cl;
    std::vector<std::string> args;
    for (int i = 1; i < argc; i++) args.emplace_back(argv[i]);
    std::vector<bool> shortened(args.size(), false);
    // args leaves out argv[0], hence i + 1. Reading argv reports the argument as typed even when
    // args[i] already holds a short form.
    auto refuse = [&](size_t i, std::string reason) {
        cl.arg = argv[i + 1];
        cl.reason = std::move(reason);
        return cl;
    };

    for (size_t i = 0; i < args.size(); i++) {
        if (args[i].empty()) return refuse(i, "an empty argument cannot be passed");
        const char* blank = uncarried(args[i]);
        if (!blank) continue;
        dos::ShortForm f = dos::short_form(args[i]);
        // A file that does not exist yet passes when the blank is only in its directories: those
        // can take aliases, but the new last component has to stay as given.
        if (f.err == dos::Err::PathNotFound ||
            (f.err == dos::Err::FileNotFound && uncarried(last_component(args[i])))) {
            return refuse(i, std::string("no such file or directory, and a new file name may "
                                         "not contain ") +
                                 blank);
        }
        if (f.name.empty()) return refuse(i, "it has no short form of at most 127 characters");
        args[i] = f.name;
        shortened[i] = true;
    }

    if (tail_size(args) > TAIL_MAX) {
        struct Saving {
            size_t arg;
            std::string name;
        };
        std::vector<Saving> savings;
        for (size_t i = 0; i < args.size(); i++) {
            if (shortened[i]) continue;
            dos::ShortForm f = dos::short_form(args[i]);
            if (f.err != dos::Err::PathNotFound && !f.name.empty() &&
                f.name.size() < args[i].size())
                savings.push_back({i, f.name});
        }
        auto saved = [&](const Saving& s) { return args[s.arg].size() - s.name.size(); };
        // The sort must end before any replacement, since saved() reads the current lengths in
        // args. Equal savings keep argument order.
        std::stable_sort(savings.begin(), savings.end(),
                         [&](const Saving& a, const Saving& b) { return saved(a) > saved(b); });
        for (const Saving& s : savings) {
            if (tail_size(args) <= TAIL_MAX) break;
            args[s.arg] = s.name;
        }
    }
    if (tail_size(args) > TAIL_MAX) {
        // The argument that runs past the end is the one named.
        size_t end = 0, i = 0;
        // Stops before the last argument, which is the culprit if no earlier one crosses the
        // limit: with lengths 100 and 40, end stays at 100 and i ends at 1.
        for (; i + 1 < args.size(); i++) {
            end += (i ? 1 : 0) + args[i].size();
            if (end > TAIL_MAX) break;
        }
        return refuse(i, "the command line is longer than 127 characters");
    }

    for (size_t i = 0; i < args.size(); i++) {
        if (i) cl.tail += ' ';
        cl.tail += args[i];
    }
    return cl;
}

std::string refusal(const char* argv0, const CommandLine& cl) {
    std::string_view prog = argv0 && *argv0 ? argv0 : "program";
    prog = last_component(prog);
    std::string shown;
    for (char c : cl.arg) {
        if (c == '\t') {
            shown += "\\t";
        } else if (c == '\r') {
            shown += "\\r";
        } else if (c == '\n') {
            // The cast keeps bytes from 0x80 up out of this branch where char is signed, so UTF-8
            // names print unchanged.
            shown += "\\n";
        } else if (u8(c) < 0x20 || c == 0x7F) {
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02X", unsigned(u8(c)));
            shown += hex;
        } else {
            if (c == '"') shown += '\\';
            shown += c;
        }
    }
    return std::string(prog) + ": cannot pass \"" + shown + "\" to the program: " + cl.reason +
           "\n";
}

}  // namespace pc::host
