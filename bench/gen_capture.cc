// Writes a synthetic terminal capture of about N megabytes to standard output: ANSI colour
// art (block characters, colours, cursor movement, line clearing), prose with long lines,
// and AVATAR codes (attributes, repeats, positioning, patterns). The same N gives the same
// bytes every time.
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

unsigned long long g_state = 0x9E3779B97F4A7C15ull;
unsigned next(unsigned n) {
    g_state ^= g_state << 13;
    g_state ^= g_state >> 7;
    g_state ^= g_state << 17;
    return unsigned(g_state % n);
}

const char* const WORDS[] = {"the",      "session", "capture", "modem", "connect", "board",
                             "message",  "file",    "area",    "sysop", "door",    "upload",
                             "download", "baud",    "line",    "node",  "menu",    "welcome",
                             "user",     "logoff",  "mail",    "echo",  "net",     "zmodem"};
constexpr unsigned NWORDS = sizeof WORDS / sizeof WORDS[0];
const unsigned char BLOCKS[] = {0xDB, 0xDC, 0xDF, 0xB0, 0xB1, 0xB2, 0xFE, ' '};

void sgr(std::string& s) {
    s += "\x1b[";
    switch (next(4)) {
        case 0:
            s += "0;";
            break;
        case 1:
            s += "1;";
            break;
        default:
            break;
    }
    s += std::to_string(30 + next(8));
    if (next(2)) s += ";" + std::to_string(40 + next(8));
    s += 'm';
}

// One row of colour art, 80 columns, with movement and clearing now and then.
void art_line(std::string& s) {
    int col = 0;
    while (col < 80) {
        unsigned k = next(16);
        if (k < 5) {
            sgr(s);
        } else if (k == 5) {
            int n = 1 + int(next(6));
            s += "\x1b[" + std::to_string(n) + "C";
            col += n;
            continue;
        } else if (k == 6 && col > 70) {
            s += "\x1b[K";
            break;
        }
        int run = 1 + int(next(8));
        unsigned char b = BLOCKS[next(sizeof BLOCKS)];
        for (int i = 0; i < run && col < 80; i++, col++) s += char(b);
    }
    s += "\r\n";
}

// A paragraph of prose on one long line, with a colour word or two.
void prose_line(std::string& s) {
    int len = 200 + int(next(800));
    int n = 0;
    while (n < len) {
        if (next(20) == 0) {
            sgr(s);
        }
        const char* w = WORDS[next(NWORDS)];
        s += w;
        s += ' ';
        n += int(std::string(w).size()) + 1;
        if (next(30) == 0) s += "\x1b[0m";
    }
    s += "\r\n";
}

// AVATAR: attribute, repeat, positioning, clear to end of line, a small pattern.
void avatar_line(std::string& s) {
    s += "\x16\x01";
    s += char(1 + next(0x7E));
    s += "\x19";
    s += char(BLOCKS[next(sizeof BLOCKS)]);
    s += char(4 + next(40));
    s += "AVATAR ";
    s += WORDS[next(NWORDS)];
    if (next(3) == 0) {
        s += "\x16\x08";
        s += char(2 + next(20));
        s += char(1 + next(60));
    }
    if (next(4) == 0) s += "\x16\x07";
    if (next(5) == 0) s += "\x16\x19\x03-=-\x05";
    s += "\r\n";
}

}  // namespace

int main(int argc, char** argv) {
    const long mb = argc > 1 ? std::atol(argv[1]) : 100;
    const long want = mb * 1000 * 1000;
    long written = 0;
    std::string s;
    while (written < want) {
        s.clear();
        for (int i = 0; i < 200; i++) {
            unsigned k = next(10);
            if (k < 5)
                art_line(s);
            else if (k < 8)
                prose_line(s);
            else
                avatar_line(s);
        }
        if (written + long(s.size()) > want) s.resize(size_t(want - written));
        std::fwrite(s.data(), 1, s.size(), stdout);
        written += long(s.size());
    }
    return 0;
}
